import ParagraphBlock from './ParagraphBlock.vue';
import ParagraphController from './ParagraphController.vue';
import Icon from './Icon.vue';
import { ownText } from '../slots.js';

export default {
  type: 'paragraph',
  view: ParagraphBlock,
  toolbar: ParagraphController,
  picker: { label: 'Paragraph', group: 'Text' },
  icon: Icon,
  // Its text is markup: a paste keeps the editor's own formatting.
  pastesFormatting: true,
  textSlots: ownText,
  markdown: (record, md) => md.inline(record.text).split('\n').map(md.lineStart).join('\n'),
};
