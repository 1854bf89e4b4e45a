// The base of the text blocks' views (heading, paragraph, code): the element they
// edit in is handed over by `v-fill` as it is made and filled from the record, and
// every input writes it back.
import Block from '../Block.vue';
import { fillMarkup } from '../lib/markup.js';
import { placeCaretAfterChange } from '../lib/editing.js';

export const TextBlock = {
  extends: Block,
  // The element is filled as it is made (`v-fill`), not when the view is created.
  fillsOnCreate: true,
  unmounted() {
    if (this.refilled) this.store.offRefill(this.refilled);
  },
  methods: {
    setUp() {
      const block = this.block;
      this.store.fillPlaceholder(block);
      // The element with id "editor" inside the `_<index>_` wrapper, handed over by
      // `v-fill` as it is made: ids repeat from block to block, and a document-wide
      // id lookup per block would make opening a long article slow.
      const el = this.editArea;
      if (!el) return;
      this.fill(el, block.text);
      // Undo and redo change the record under the element: it shows the text again,
      // with the caret where the change ends.
      if (this.refilled !== block) {
        if (this.refilled) this.store.offRefill(this.refilled);
        this.refilled = block;
        this.store.onRefill(block, (text) => {
          const shown = el.textContent;
          this.fill(el, text);
          placeCaretAfterChange(el, shown);
        });
      }
    },
    fill(el, text) { fillMarkup(el, text); },
    readText(el) { return el.innerHTML; },
    onTextInput(e) {
      const el = e.currentTarget || e.target;
      this.store.setText(this.block, 'text', this.readText(el));
    },
  },
};
