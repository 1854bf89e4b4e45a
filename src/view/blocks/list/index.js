import ListBlock from './ListBlock.vue';
import ListController from './ListController.vue';
import Icon from './Icon.vue';
import { itemTexts } from '../slots.js';
import './style.css';

export default {
  type: 'list',
  view: ListBlock,
  toolbar: ListController,
  picker: { label: 'List', group: 'Text' },
  icon: Icon,
  // Its text is markup: a paste keeps the editor's own formatting.
  pastesFormatting: true,
  textSlots: itemTexts,
};
