// The article store: the one owner of the article. It holds the records, the
// article's file, the selected block and the notices, and every change of the
// article is one of its named functions: each is one step of the history, so it
// can be undone and redone, and each marks the article modified. Views read the
// state and call these; nothing else writes the article. The window-level
// functions that the page publishes are thin calls into it.
import { reactive } from 'vue';
import { rawOf, isObject, isCancel, failureReason } from '../lib/values.js';
import { checkArticle, ArticleShapeError } from '../lib/article-checks.js';
import { textsOf } from '../blocks/registry.js';
import { createHistory } from './history.js';
import { recovery } from './recovery.js';

export const state = reactive({
  // The article: the records in order, the metadata record first; null before
  // one is started or opened.
  blocks: null,
  // The path of the article's own file: where Save writes without asking. None
  // for a fresh article.
  file: null,
  // The number of the last step done, and of the last step done when the article
  // was saved (or opened); the article is modified while they differ.
  position: 0,
  savedPosition: 0,
  // The selected record; `{}` until one is chosen, null while the picker adds.
  selected: {},
  notices: [],
});

const history = createHistory(state);
const NOTICE_TIME = 3000;

// Pictures on their way into a record (a picture block or the metadata), by
// record: 'reading' while the file is read and encoded, 'showing' once the record
// holds it and until the view has decoded it. How the page looks, not the article;
// weakly held, so a record that leaves the article takes its mark with it.
const pictureWork = reactive(new WeakMap());

// Views that fill an element from a record once (the text blocks) and must be
// told when undo or redo changes that record's text under them.
const refillers = new WeakMap();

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

const same = (a, b) => isObject(a) && rawOf(a) === rawOf(b);

function move(from, to) {
  state.blocks.splice(to, 0, state.blocks.splice(from, 1)[0]);
}

// The file's name, for the title and the question before discarding.
export function fileName(path) {
  if (typeof path !== 'string' || !path) return 'Untitled';
  return path.split(/[\\/]/).pop() || path;
}

// --- steps ------------------------------------------------------------------------

// Does `step`, records it and lets the rest of the page follow. `block` is the
// record whose view the change is in (selected again on undo and redo).
function commit(step) {
  step.time = Date.now();
  step.redo();
  history.push(step);
  refillAll(step);
  afterChange(step);
  return step;
}

// The text blocks whose records a step changed under their elements show them again.
function refillAll(step) {
  for (const record of step.refills || []) {
    const refill = refillers.get(rawOf(record));
    if (refill) refill(record.text);
  }
}

function indexOf(record) {
  return hasArticle() ? rawOf(state.blocks).indexOf(rawOf(record)) : -1;
}

// Puts `record` at `index` of the block list, or takes it out again.
function insertAt(index, record) {
  state.blocks.splice(index, 0, record);
  publishBlocks();
}

function takeOut(record) {
  const at = indexOf(record);
  if (at >= 0) state.blocks.splice(at, 1);
  publishBlocks();
}

function afterChange() {
  recovery.changed();
}

// A field of `holder` (a record, an item, a cell) takes `value`. Changes of the
// same field merge into one step while the user types (`merge`). `text` marks a
// text that a view shows from an element it filled once.
function assign(holder, field, value, { block = holder, merge = false, text = false } = {}) {
  if (holder[field] === value) return;
  const key = merge ? holder : null;
  const now = Date.now();
  const last = merge ? history.mergeable(key, now) : null;
  if (last && last.field === field) {
    last.after = value;
    last.time = now;
    holder[field] = value;
    afterChange(last);
    return;
  }
  commit({
    key, holder, field, block, before: holder[field], after: value, text,
    redo() { this.holder[this.field] = this.after; },
    undo() { this.holder[this.field] = this.before; },
  });
}

// Replaces the whole array (a fresh render of the block list) with `next`.
function replaceBlocks(next, block) {
  commit({
    block, before: state.blocks, after: next,
    redo() { state.blocks = this.after; publishBlocks(); },
    undo() { state.blocks = this.before; publishBlocks(); },
  });
}

// After undo or redo: the changed block is selected again, a text block's element
// shows the record's text again, with the caret where the change ends.
function revisit(step, forward) {
  refillAll(step);
  const block = step.block;
  if (isObject(block) && hasArticle() && rawOf(state.blocks).includes(rawOf(block))) state.selected = block;
  if (step.text) {
    const refill = refillers.get(rawOf(step.holder));
    if (refill) refill(forward ? step.after : step.before, forward ? step.before : step.after);
  }
  recovery.changed();
}

// Takes `piece` out of the array `record[field]`, as one step. `letGo(record)`
// gives the record's choice fields ('selected', 'row') as they are to be once the
// piece is gone; undo gives them back as they were.
function removePiece(record, field, piece, letGo) {
  const pieces = record[field];
  if (!Array.isArray(pieces) || !isObject(piece)) return false;
  const at = rawOf(pieces).indexOf(rawOf(piece));
  if (at < 0) return false;
  const after = letGo(record);
  const before = {};
  for (const name of Object.keys(after)) before[name] = record[name];
  commit({
    block: record,
    redo() { record[field].splice(at, 1); Object.assign(record, after); },
    undo() { record[field].splice(at, 0, piece); Object.assign(record, before); },
  });
  return true;
}

export const store = {
  state,
  hasArticle,

  get modified() { return state.position !== state.savedPosition; },
  get canUndo() { return history.canUndo; },
  get canRedo() { return history.canRedo; },

  // --- whole articles -----------------------------------------------------------

  // A fresh article: only its metadata record, no file, no history.
  fresh() {
    store.replace([editor.createBlock('meta', null)], null);
  },

  // Puts a whole article in place, as saved at `file`: the history starts anew.
  replace(records, file, { modified = false } = {}) {
    state.blocks = records;
    state.file = file;
    history.clear();
    state.savedPosition = modified ? -1 : state.position;
    // A recovered article keeps the copy it came from until it is saved or discarded.
    if (modified) recovery.changed();
    else recovery.reset();
  },

  // Rebuilds the article from parsed file data. The whole value is checked first,
  // so a file that is not an article changes nothing on screen. Blocks of an
  // unknown type are kept as they stand, so saving writes them back unchanged.
  // The metadata record goes first, where the drawer expects it. Returns how many
  // blocks are of an unknown type.
  open(parsed, file = null, options = {}) {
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
    store.replace(records, file, options);
    return unsupported;
  },

  // Opens parsed file data and tells the outcome with a notice; false when the
  // file is not an article.
  show(parsed, file, options) {
    let unsupported;
    try {
      unsupported = store.open(parsed, file, options);
    } catch (err) {
      if (!(err instanceof ArticleShapeError)) throw err;
      store.notice(`Could not open: ${err.message}`, 3);
      return false;
    }
    store.notice('File Open', 1);
    if (unsupported > 0) {
      const what = unsupported === 1 ? '1 block of a type this editor does not know'
        : `${unsupported} blocks of a type this editor does not know`;
      store.notice(`The file holds ${what}; it is kept as it is`, 2);
    }
    return true;
  },

  // Asks for a file and opens it, once unsaved changes are dealt with.
  async openFile() {
    if (!(await store.confirmDiscard())) return;
    let opened;
    try {
      opened = await editor.openFile();
    } catch (err) {
      if (!isCancel(err)) store.notice(`Could not open: ${failureReason(err)}`, 3);
      return;
    }
    store.show(opened.data, opened.path);
  },

  // Opens the article file at `path` (given from outside: the command line, a drop,
  // the recent list), once unsaved changes are dealt with.
  async openPath(path) {
    if (!(await store.confirmDiscard())) return;
    let parsed;
    try {
      parsed = await editor.readFile(path);
    } catch (err) {
      store.notice(`Could not open: ${failureReason(err)}`, 3);
      return;
    }
    store.show(parsed, path);
  },

  // A picture file dropped on the sheet: a new picture block at the end, embedding it.
  async addPictureFile(path) {
    if (!hasArticle()) store.fresh();
    const record = store.add(-1, 'image');
    if (!record) return;
    state.selected = record;
    try {
      await store.embedPicture(state.blocks[state.blocks.length - 1], path);
    } catch (err) {
      store.notice(`Could not read the picture: ${failureReason(err)}`, 3);
    }
  },

  // Saves to the article's file, or asks for one when it has none (or `asNew`).
  // Resolves true once the article is saved; a cancelled or failed save changes
  // nothing and resolves false.
  async save({ asNew = false } = {}) {
    let path;
    const position = state.position;
    try {
      // The records themselves, not their reactive wrappers: every level of
      // wrapping costs stack, and a deeply nested value from a file must save.
      const data = rawOf(state.blocks);
      path = state.file && !asNew ? await editor.saveTo(state.file, data) : await editor.save(data);
    } catch (err) {
      if (!isCancel(err)) store.notice(`Could not save: ${failureReason(err)}`, 3);
      return false;
    }
    state.file = path;
    // What was saved is the article as it stood when the save began.
    state.savedPosition = position;
    history.seal();
    // Awaited: a save before the window closes must take the copy with it, or the next
    // start would offer back work that is safe in its file.
    if (!store.modified) await recovery.discard();
    store.notice('Saved To ' + path, 1);
    return true;
  },

  // Before the article is replaced or the window closes: true when it may go. An
  // unmodified article may; otherwise the user chooses to save it (and it goes only
  // if the save succeeded), to discard it, or to cancel.
  async confirmDiscard() {
    if (!hasArticle() || !store.modified) return true;
    let answer;
    try {
      answer = await window.bridge.askToSave(fileName(state.file));
    } catch (err) {
      store.notice(`Could not ask about the unsaved changes: ${failureReason(err)}`, 3);
      return false;
    }
    if (answer === 'discard') {
      await recovery.discard();
      return true;
    }
    if (answer === 'save') return store.save();
    return false;
  },

  // The article as it stood in a recovery copy: modified, with its original file.
  recover(parsed, file) {
    return store.show(parsed, file, { modified: true });
  },

  // --- undo and redo --------------------------------------------------------------

  undo() {
    const step = history.undo();
    if (step) revisit(step, false);
    return !!step;
  },
  redo() {
    const step = history.redo();
    if (step) revisit(step, true);
    return !!step;
  },
  // The next typing starts a step of its own.
  sealTyping() { history.seal(); },

  // A text block's view fills its element from the record once; `refill(text,
  // previous)` lets undo and redo show the record's text again.
  onRefill(record, refill) { refillers.set(rawOf(record), refill); },
  offRefill(record) { refillers.delete(rawOf(record)); },

  // --- blocks -------------------------------------------------------------------

  // Appends a new block of `type` (only at the end: `index` -1).
  add(index, type, params) {
    if (index !== -1 || !hasArticle()) return null;
    const record = editor.createBlock(type, params);
    if (!record) return null;
    commit({
      block: record,
      redo() { state.blocks.push(record); publishBlocks(); },
      undo() {
        const at = rawOf(state.blocks).lastIndexOf(rawOf(record));
        if (at >= 0) state.blocks.splice(at, 1);
        publishBlocks();
      },
    });
    return record;
  },

  // Puts a new block of `type` right after the block `after`, or at the end when
  // `after` is no block of the article (none is selected). Redo puts the same
  // record back at the same place.
  insert(after, type, params) {
    if (!hasArticle()) return null;
    const record = editor.createBlock(type, params);
    if (!record) return null;
    const anchor = isObject(after) ? rawOf(state.blocks).indexOf(rawOf(after)) : -1;
    const at = anchor >= 0 ? anchor + 1 : state.blocks.length;
    commit({
      block: record,
      redo() { state.blocks.splice(at, 0, record); publishBlocks(); },
      undo() {
        const now = rawOf(state.blocks).indexOf(rawOf(record));
        if (now >= 0) state.blocks.splice(now, 1);
        publishBlocks();
      },
    });
    return record;
  },

  remove(index) {
    if (!hasArticle() || !isPosition(index)) return;
    const before = rawOf(state.blocks);
    replaceBlocks(before.filter((_, i) => i !== index), before[index]);
  },

  // The metadata record keeps the first place: no block moves above it.
  moveUp(index) {
    if (!hasArticle() || !isPosition(index) || !(index - 1 > -1)) return;
    if (index - 1 === 0 && isMeta(0)) return;
    store.moveBlock(index, index - 1);
  },

  moveDown(index) {
    if (!hasArticle() || !isPosition(index) || !(index + 1 < state.blocks.length)) return;
    if (index === 0 && isMeta(0)) return;
    store.moveBlock(index, index + 1);
  },

  moveBlock(from, to) {
    commit({
      block: state.blocks[from],
      redo() { move(from, to); publishBlocks(); },
      undo() { move(to, from); publishBlocks(); },
    });
  },

  // Texts changed together (Replace All): one step. Each change is { holder, field,
  // value, block }.
  replaceTexts(changes) {
    if (!changes.length) return;
    const befores = changes.map((c) => c.holder[c.field]);
    const holders = changes.map((c) => c.holder);
    commit({
      block: changes[0].block,
      refills: holders.filter((h) => h && h.type && ['heading', 'paragraph', 'code'].includes(h.type)),
      redo() { changes.forEach((c) => { c.holder[c.field] = c.value; }); },
      undo() { changes.forEach((c, i) => { c.holder[c.field] = befores[i]; }); },
    });
  },

  // --- editing from the keyboard ----------------------------------------------------

  // Enter in a heading or paragraph: `record` keeps `head`, and a new paragraph with
  // `tail` follows it. Resolves with the new paragraph.
  splitBlock(record, head, tail) {
    const at = indexOf(record);
    if (at < 0) return null;
    const next = editor.createBlock('paragraph');
    next.text = tail;
    const before = record.text;
    commit({
      block: next, refills: [record],
      redo() { record.text = head; insertAt(at + 1, next); },
      undo() { takeOut(next); record.text = before; },
    });
    return next;
  },

  // Backspace at the start of `record` (or Delete at the end of the one before):
  // its text joins the text of `into`, and it goes.
  joinBlocks(into, record, joined) {
    const at = indexOf(record);
    if (at < 0 || indexOf(into) < 0) return;
    const before = into.text;
    commit({
      block: into, refills: [into],
      redo() { into.text = joined; takeOut(record); },
      undo() { insertAt(at, record); into.text = before; },
    });
  },

  // A record of another type takes the place of `record` (a Markdown start, a choice
  // of the block picker typed after "/"). Resolves with the new record.
  convertBlock(record, type, fields) {
    const at = indexOf(record);
    if (at < 0) return null;
    const next = editor.createBlock(type);
    if (!next) return null;
    Object.assign(next, fields);
    commit({
      block: next,
      redo() { state.blocks.splice(at, 1, next); publishBlocks(); },
      undo() { state.blocks.splice(at, 1, record); publishBlocks(); },
    });
    return next;
  },

  // A new block of `type` right after `record`, in one step with whatever `also`
  // does and undoes (leaving a list takes its empty last item out).
  insertAfter(record, type, fields = {}, also = null) {
    const at = indexOf(record);
    if (at < 0) return null;
    const next = editor.createBlock(type);
    if (!next) return null;
    Object.assign(next, fields);
    commit({
      block: next,
      redo() { if (also) also.redo(); insertAt(at + 1, next); },
      undo() { takeOut(next); if (also) also.undo(); },
    });
    return next;
  },

  // Enter in a list item: the item keeps `head`, and a new item with `tail` follows.
  splitItem(list, item, head, tail) {
    const items = list.list;
    const at = items.indexOf(item);
    if (at < 0) return null;
    const next = { text: tail, id: Date.now() };
    const before = item.text;
    commit({
      block: list,
      redo() { item.text = head; items.splice(at + 1, 0, next); },
      undo() { const i = items.indexOf(next); if (i >= 0) items.splice(i, 1); item.text = before; },
    });
    return items[at + 1];
  },

  // Enter on an empty last item: the item goes, and a paragraph follows the list.
  leaveList(list, item) {
    const items = list.list;
    const at = items.indexOf(item);
    if (at < 0) return null;
    return store.insertAfter(list, 'paragraph', {}, {
      redo() { items.splice(at, 1); },
      undo() { items.splice(at, 0, item); },
    });
  },

  // --- the selection --------------------------------------------------------------

  select(record) { state.selected = record; },
  selectLast() { state.selected = state.blocks[state.blocks.length - 1]; },
  // No block is selected while the picker chooses a new one.
  clearSelection() { state.selected = null; },

  // The item, cell or row chosen inside a list or table (its `selected` or `row`):
  // where the user is, not a change of the article.
  choosePiece(record, field, piece) { record[field] = piece; },

  // --- contents -------------------------------------------------------------------

  // A text as the user typed it: a block's `text`, or an item's or a cell's. Typing
  // into one text merges into one step until a pause.
  setText(holder, field, value, block = holder) { assign(holder, field, value, { block, merge: true, text: true }); },

  // A text changed by a toolbar command (bold, a link, ...): a step of its own.
  formatText(holder, field, value, block = holder) {
    history.seal();
    assign(holder, field, value, { block, text: true });
    history.seal();
  },

  // A new text block shows its placeholder as its text, as the file then saves it.
  // This is how a new block looks, not a change of its own.
  fillPlaceholder(record) { if (record.text === '') record.text = record.placeholder; },

  // A formatting field of a record: bold, italic, underline, level, font size.
  setField(record, field, value) { assign(record, field, value); },
  toggle(record, field) { assign(record, field, !record[field]); },

  // A new column count renews the id, so the block list builds the table's view
  // afresh with the new number of columns.
  setColumns(table, count) {
    const before = { columns: table.columns, id: table.id };
    const after = { columns: count, id: Date.now() };
    commit({
      block: table,
      redo() { Object.assign(table, after); },
      undo() { Object.assign(table, before); },
    });
  },

  addItem(list) { store.addPiece(list, 'list', () => list.addItem()); },
  addRow(table) { store.addPiece(table, 'data', () => table.addRow()); },

  // Adds an item or row through the record's own method; undo takes that piece
  // out again and redo puts the same piece back.
  addPiece(record, field, make) {
    let piece;
    commit({
      block: record,
      redo() {
        if (piece) record[field].push(piece);
        else { make(); piece = record[field][record[field].length - 1]; }
      },
      undo() {
        const at = record[field].lastIndexOf(piece);
        if (at >= 0) record[field].splice(at, 1);
      },
    });
  },

  // Takes an item out of a list (the chosen one unless another is named), as one
  // step; undo puts it back at its place, chosen as it was. False when there is no
  // such item.
  removeItem(list, item = list.selected) {
    return removePiece(list, 'list', item, (chosen) => ({ selected: same(chosen.selected, item) ? '' : chosen.selected }));
  },

  // Takes a row out of a table (the chosen one unless another is named), as one
  // step; a chosen cell of that row is let go with it.
  removeRow(table, row = table.row) {
    const cells = isObject(row) && Array.isArray(row.row) ? rawOf(row.row) : [];
    return removePiece(table, 'data', row, (chosen) => ({
      row: same(chosen.row, row) ? '' : chosen.row,
      selected: cells.includes(rawOf(chosen.selected)) ? '' : chosen.selected,
    }));
  },

  // One field of the metadata record. Typing into one field merges into one step.
  setMeta(meta, field, value) { assign(meta, field, value, { merge: true }); },

  // A picture embedded from the file at `path`: a picture block's `url` or the
  // metadata's `featured`. The record held when the choice began gets it, as one step.
  // While the file is read and encoded, and until the view has shown the new
  // picture, the record's picture is marked as on its way (`pictureState`).
  // `shown(url, bytes)`, when given, hears the new data URL and the bytes it was
  // made of just before the record takes it (a view may show the bytes). Nothing
  // changes unless the whole file was read and encoded, and is a picture.
  async embedPicture(record, path, shown = null) {
    const field = record.type === 'image' ? 'url' : 'featured';
    const before = record[field];
    const key = rawOf(record);
    pictureWork.set(key, 'reading');
    let after;
    try {
      const bytes = await window.bridge.readBytes(path);
      after = `data:${Editor.pictureType(bytes)};base64,` + _arrayBufferToBase64(bytes);
      if (shown) shown(after, bytes);
      record[field] = after;
    } catch (err) {
      pictureWork.delete(key);
      throw err;
    }
    // The same picture again: the element has nothing new to decode.
    if (after === before) pictureWork.delete(key);
    else pictureWork.set(key, 'showing');
    commit({
      block: record,
      redo() { record[field] = after; },
      undo() { record[field] = before; },
    });
  },

  // 'reading', 'showing' or null: where a picture on its way into `record` is.
  pictureState(record) { return pictureWork.get(rawOf(record)) || null; },
  // The view has decoded what the record holds now.
  pictureShown(record) {
    const key = rawOf(record);
    if (pictureWork.get(key) === 'showing') pictureWork.delete(key);
  },

  // --- notices --------------------------------------------------------------------

  notice(message, status) {
    const id = Date.now();
    state.notices.push({ id, message, status });
    setTimeout(() => { state.notices = state.notices.filter((notice) => notice.id !== id); }, NOTICE_TIME);
  },
};

recovery.attach(store, state);
