// Recovery copies of unsaved work. While the article is modified, a copy of it (and
// the path of its file) is handed to the host soon after each change; the host keeps
// it in the program's own folder, one copy per window, and offers it at the next
// start if the program ended without saving. A save that brings the article back to
// its file, a discard and a new article remove the copy.
import { rawOf } from '../lib/values.js';

// A copy is written this long after the last change, and at the latest this long
// after the first change that has not been copied yet, so typing without a pause is
// copied too.
const QUIET = 1000;
const LATEST = 4000;

const host = () => (window.bridge && window.bridge.recovery) || null;

export const recovery = {
  store: null,
  state: null,
  timer: null,
  writing: null,
  firstChange: 0,
  hasCopy: false,

  attach(store, state) {
    this.store = store;
    this.state = state;
  },

  // After every change, undo and redo.
  changed() {
    if (!this.store.modified) {
      this.discard();
      return;
    }
    const now = Date.now();
    if (!this.timer) this.firstChange = now;
    clearTimeout(this.timer);
    const wait = Math.max(0, Math.min(QUIET, this.firstChange + LATEST - now));
    this.timer = setTimeout(() => this.write(), wait);
  },

  async write() {
    this.timer = null;
    const bridge = host();
    if (!bridge || !this.store.modified || !this.state.blocks) return;
    // Counted as there before the host answers, so that a discard meanwhile removes it.
    this.hasCopy = true;
    this.writing = bridge.save(JSON.stringify(rawOf(this.state.blocks)), this.state.file).catch((err) => {
      // A copy that could not be written leaves the article as it is; the next
      // change tries again.
      console.warn('the recovery copy could not be written', err);
    });
    await this.writing;
    this.writing = null;
  },

  // The article was saved or discarded: its copy goes.
  // Resolves once the host has removed it.
  async discard() {
    clearTimeout(this.timer);
    this.timer = null;
    if (this.writing) await this.writing;
    const bridge = host();
    if (!bridge || !this.hasCopy) return;
    this.hasCopy = false;
    try {
      await bridge.clear();
    } catch (err) {
      console.warn('the recovery copy could not be removed', err);
    }
  },

  // A new article took the place of the old one.
  reset() { this.discard(); },

  // The copies that programs which ended without saving left: [{ id, path, name, time }].
  async list() {
    const bridge = host();
    if (!bridge) return [];
    try {
      return await bridge.list();
    } catch (err) {
      return [];
    }
  },

  // Takes over the copy `id`: resolves with { path, text }; it becomes this window's copy.
  async open(id) {
    const copy = await host().open(id);
    this.hasCopy = true;
    return copy;
  },
};
