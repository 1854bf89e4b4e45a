import CodeBlock from './CodeBlock.vue';
import Icon from './Icon.vue';
import { ownText } from '../slots.js';
import './style.css';

export default {
  type: 'code',
  view: CodeBlock,
  toolbar: null,
  picker: { label: 'Code', group: 'Text' },
  icon: Icon,
  textSlots: ownText,
};
