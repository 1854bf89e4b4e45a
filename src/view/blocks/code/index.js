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
  // A fence longer than any run of backticks inside the code.
  markdown: (record, md) => {
    const code = md.code(record.text);
    const fence = md.fence(code);
    return `${fence}\n${code}${code.endsWith('\n') ? '' : '\n'}${fence}`;
  },
};
