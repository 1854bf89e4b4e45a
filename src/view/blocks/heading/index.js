import HeadingBlock from './HeadingBlock.vue';
import HeadingController from './HeadingController.vue';
import Icon from './Icon.vue';
import { ownText } from '../slots.js';

export default {
  type: 'heading',
  view: HeadingBlock,
  toolbar: HeadingController,
  picker: { label: 'Heading', group: 'Text' },
  icon: Icon,
  textSlots: ownText,
  // "#" as many times as the level (1 to 6; the default level otherwise).
  markdown: (record, md) => {
    const level = [1, 2, 3, 4, 5, 6].includes(record.level) ? record.level : 3;
    return `${'#'.repeat(level)} ${md.plain(String(record.text ?? '').replace(/\s*\n\s*/g, ' ').trim())}`;
  },
};
