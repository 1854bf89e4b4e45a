import ImageBlock from './ImageBlock.vue';
import ImageController from './ImageController.vue';
import Icon from './Icon.vue';

export default {
  type: 'image',
  view: ImageBlock,
  toolbar: ImageController,
  picker: { label: 'Image', group: 'Media' },
  icon: Icon,
  textSlots: () => [],
};
