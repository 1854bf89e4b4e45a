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
};
