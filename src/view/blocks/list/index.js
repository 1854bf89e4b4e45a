import ListBlock from './ListBlock.vue';
import ListController from './ListController.vue';
import Icon from './Icon.vue';
import { asArray, isObject } from '../../lib/values.js';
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
  // "-" items, or "1." items for a numbered style.
  markdown: (record, md) => {
    const numbered = /^(decimal|decimal-leading-zero|lower-roman|upper-roman|lower-alpha|upper-alpha)$/.test(String(record.style));
    return asArray(record.list).filter(isObject)
      .map((item, i) => `${numbered ? `${i + 1}.` : '-'} ${md.inline(item.text).replace(/\n/g, '\n   ')}`)
      .join('\n');
  },
};
