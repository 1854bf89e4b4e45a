import TableBlock from './TableBlock.vue';
import TableController from './TableController.vue';
import Icon from './Icon.vue';
import { cellTexts } from '../slots.js';
import './style.css';

export default {
  type: 'table',
  view: TableBlock,
  toolbar: TableController,
  picker: { label: 'Table', group: 'Text' },
  icon: Icon,
  // Its text is markup: a paste keeps the editor's own formatting.
  pastesFormatting: true,
  textSlots: cellTexts,
};
