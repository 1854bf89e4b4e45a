// The article store: the one owner of the article. It holds the records, the
// selected block and the notices, and every change of the article is one of its
// named functions; views read the state and call these, and nothing else writes
// the article. The window-level functions that the page publishes are thin calls
// into it.
import { reactive } from 'vue';
import { rawOf, isObject, isCancel, failureReason } from '../lib/values.js';
import { checkArticle, ArticleShapeError } from '../lib/article-checks.js';
import { textsOf } from '../blocks/registry.js';

export const state = reactive({
  // The article: the records in order, the metadata record first; null before
  // one is started or opened.
  blocks: null,
  // The selected record; `{}` until one is chosen, null while the picker adds.
  selected: {},
  notices: [],
});

const NOTICE_TIME = 3000;

function publishBlocks() {
  window.blocks = state.blocks;
}

function hasArticle() {
  return state.blocks !== null && state.blocks !== undefined;
}

function isPosition(index) {
  return Number.isInteger(index) && index >= 0 && index < state.blocks.length;
}

function isMeta(index) {
  return isObject(state.blocks[index]) && state.blocks[index].type === 'meta';
}

function move(from, to) {
  state.blocks.splice(to, 0, state.blocks.splice(from, 1)[0]);
}

export const store = {
  state,
  hasArticle,

  // --- whole articles -----------------------------------------------------------

  // A fresh article: only its metadata record.
  fresh() {
    state.blocks = [editor.createBlock('meta', null)];
  },

  // Rebuilds the article from parsed file data. The whole value is checked first,
  // so a file that is not an article changes nothing on screen. Blocks of an
  // unknown type are kept as they stand, so saving writes them back unchanged.
  // The metadata record goes first, where the drawer expects it. Returns how many
  // blocks are of an unknown type.
  open(parsed) {
    checkArticle(parsed, textsOf);
    let unsupported = 0;
    const records = parsed.map((element) => {
      const record = editor.createBlock(element.type, element);
      if (record) return record;
      unsupported++;
      return element;
    });
    const metaAt = records.findIndex((record) => record.type === 'meta');
    if (metaAt > 0) records.unshift(records.splice(metaAt, 1)[0]);
    else if (metaAt < 0) records.unshift(editor.createBlock('meta', null));
    state.blocks = records;
    return unsupported;
  },

  // Asks for a file and opens it; tells the outcome with a notice.
  async openFile() {
    let parsed;
    try {
      parsed = await editor.open();
    } catch (err) {
      if (!isCancel(err)) store.notice(`Could not open: ${failureReason(err)}`, 3);
      return;
    }
    let unsupported;
    try {
      unsupported = store.open(parsed);
    } catch (err) {
      if (!(err instanceof ArticleShapeError)) throw err;
      store.notice(`Could not open: ${err.message}`, 3);
      return;
    }
    store.notice('File Open', 1);
    if (unsupported > 0) {
      const what = unsupported === 1 ? '1 block of a type this editor does not know'
        : `${unsupported} blocks of a type this editor does not know`;
      store.notice(`The file holds ${what}; it is kept as it is`, 2);
    }
  },

  async save() {
    let path;
    try {
      // The records themselves, not their reactive wrappers: every level of
      // wrapping costs stack, and a deeply nested value from a file must save.
      path = await editor.save(rawOf(state.blocks));
    } catch (err) {
      if (!isCancel(err)) store.notice(`Could not save: ${failureReason(err)}`, 3);
      return;
    }
    store.notice('Saved To ' + path, 1);
  },

  // --- blocks -------------------------------------------------------------------

  // Appends a new block of `type` (only at the end: `index` -1).
  add(index, type, params) {
    if (index !== -1 || !hasArticle()) return null;
    const record = editor.createBlock(type, params);
    if (!record) return null;
    state.blocks.push(record);
    publishBlocks();
    return record;
  },

  remove(index) {
    state.blocks = rawOf(state.blocks).filter((_, i) => i !== index);
    publishBlocks();
  },

  // The metadata record keeps the first place: no block moves above it.
  moveUp(index) {
    if (!hasArticle() || !isPosition(index) || !(index - 1 > -1)) return;
    if (index - 1 === 0 && isMeta(0)) return;
    move(index, index - 1);
    publishBlocks();
  },

  moveDown(index) {
    if (!hasArticle() || !isPosition(index) || !(index + 1 < state.blocks.length)) return;
    if (index === 0 && isMeta(0)) return;
    move(index, index + 1);
    publishBlocks();
  },

  // --- the selection --------------------------------------------------------------

  select(record) { state.selected = record; },
  selectLast() { state.selected = state.blocks[state.blocks.length - 1]; },
  // No block is selected while the picker chooses a new one.
  clearSelection() { state.selected = null; },

  // The item, cell or row chosen inside a list or table (its `selected` or `row`).
  choosePiece(record, field, piece) { record[field] = piece; },

  // --- contents -------------------------------------------------------------------

  // A text as the user typed it: a block's `text`, or an item's or a cell's.
  setText(holder, field, value) { holder[field] = value; },

  // A new text block shows its placeholder as its text, as the file then saves it.
  fillPlaceholder(record) { if (record.text === '') record.text = record.placeholder; },

  // A formatting field of a record: bold, italic, underline, level, font size.
  setField(record, field, value) { record[field] = value; },
  toggle(record, field) { record[field] = !record[field]; },

  // A new column count renews the id, so the block list builds the table's view
  // afresh with the new number of columns.
  setColumns(table, count) {
    table.columns = count;
    table.id = Date.now();
  },

  addItem(list) { list.addItem(); },
  addRow(table) { table.addRow(); },

  // One field of the metadata record.
  setMeta(meta, field, value) { meta[field] = value; },

  // A picture embedded from the file at `path`: a picture block's `url` or the
  // metadata's `featured`. The record held when the choice began gets it.
  async embedPicture(record, path) {
    if (record.type === 'image') {
      await record.saveImage(null, path);
      return;
    }
    const bytes = await window.bridge.readBytes(path);
    record.featured = 'data:image/png;base64,' + _arrayBufferToBase64(bytes);
  },

  // --- notices --------------------------------------------------------------------

  notice(message, status) {
    const id = Date.now();
    state.notices.push({ id, message, status });
    setTimeout(() => { state.notices = state.notices.filter((notice) => notice.id !== id); }, NOTICE_TIME);
  },
};
