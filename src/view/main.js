// The editor view's entry: every component of the page, published as page
// globals under the names the page has always given them. The start-up module in
// index.html mounts `App`; the model script (veltoEditor.js) supplies `editor`,
// the block classes and `_arrayBufferToBase64`, which the components only reach
// when their code runs.
import Home from './Home.vue';
import App from './App.vue';
import Page from './Page.vue';
import Blocks from './Blocks.vue';
import Block from './Block.vue';
import Controller from './Controller.vue';
import Drawer from './Drawer.vue';
import Options from './Options.vue';
import Notification from './Notification.vue';
import Icons from './Icons.vue';
import HeadingController from './blocks/heading/HeadingController.vue';
import ParagraphController from './blocks/paragraph/ParagraphController.vue';
import ListController from './blocks/list/ListController.vue';
import TableController from './blocks/table/TableController.vue';
import ImageController from './blocks/image/ImageController.vue';

const components = {
  Home, App, Page, Blocks, Block, Controller, HeadingController, ParagraphController,
  ListController, TableController, ImageController, Drawer, Options, Notification, Icons,
};
for (const [name, component] of Object.entries(components)) {
  Object.defineProperty(window, name, { value: component, enumerable: true });
}
