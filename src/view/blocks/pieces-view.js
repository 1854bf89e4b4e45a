// The base of the views whose text lies in pieces (a list's items, a table's
// cells). They take their pieces' input with one listener (not one per piece):
// the element that raised an input is the piece being edited, the one chosen.
import Block from '../Block.vue';
import { isObject } from '../lib/values.js';

export const PiecesBlock = {
  extends: Block,
  methods: {
    onInput(e) {
      const piece = this.block.selected;
      const el = e.target;
      if (isObject(piece) && el && el !== e.currentTarget) this.store.setText(piece, 'text', el.innerHTML, this.block);
    },
  },
};
