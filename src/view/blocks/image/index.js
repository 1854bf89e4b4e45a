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
  // The picture as a file beside the Markdown; the default picture is left out.
  markdown: (record, md) => md.picture(record.url),
};
