// The editing keys in the sheet: Enter splits, Backspace and Delete join, the arrows
// cross from block to block, Ctrl+Shift+arrows move the block, Ctrl+B/I/U/K format,
// Markdown starts turn a paragraph into another type, and lists, tables and code
// have their own Enter, Tab and Escape. Each change is one step of the history.
import { store, state } from '../store/article.js';
import { rawOf, asArray, isObject } from './values.js';
import { caretIn, splitMarkup, textBefore, textAfter, onEdgeLine, placeIn, editableOf, frameOf, indexOfFrame } from './caret.js';
import { runEditingCommand, askForLink, markNewLink, selectionWithin, placeCaret } from './editing.js';
import { openSlashMenu } from './slash-menu.js';

const escapeText = (text) => text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');

// The record whose view holds `el`, with the piece (item or cell) it edits.
export function whereIs(el) {
  const at = indexOfFrame(el);
  if (at < 0 || !state.blocks) return null;
  const record = state.blocks[at];
  const frame = frameOf(record);
  if (!record || !frame) return null;
  const editable = el.closest('[contenteditable="true"]');
  let piece = null;
  if (record.type === 'list' && editable) {
    const li = editable.closest('li');
    const items = asArray(record.list).filter(isObject);
    piece = li ? items[[...li.parentElement.children].indexOf(li)] : null;
  } else if (record.type === 'table' && editable && editable.tagName === 'TD') {
    const rows = asArray(record.data).filter(isObject);
    const row = rows[editable.parentElement.sectionRowIndex];
    piece = row ? asArray(row.row)[editable.cellIndex] : null;
  }
  return { frame, record, piece, el: editable };
}

const isTextType = (record) => ['heading', 'paragraph', 'code'].includes(record.type);
// A record's text as markup, and markup as a heading's plain text.
const markupOf = (record) => (record.type === 'heading' ? escapeText(String(record.text ?? '')).replace(/\n/g, '<br>') : String(record.text ?? ''));
const plainOf = (markup) => {
  const box = document.createElement('div');
  box.innerHTML = markup;
  return box.textContent;
};

// The block right before `record`, when it is a text block.
function previousText(record) {
  const before = nextRecord(record, -1);
  return before && isTextType(before) ? before : null;
}

function nextRecord(record, step) {
  const blocks = rawOf(state.blocks);
  const i = blocks.indexOf(rawOf(record)) + step;
  return i > 0 && i < blocks.length ? state.blocks[i] : null;
}

// `into` followed by `record`: the joined text in `into`'s kind of text.
function joinedText(into, record) {
  if (into.type === 'heading') return `${into.text ?? ''}${plainOf(markupOf(record))}`;
  return `${into.text ?? ''}${markupOf(record)}`;
}

async function focusAfterRender(record, where) {
  await Promise.resolve();
  await new Promise((r) => requestAnimationFrame(r));
  store.select(record);
  placeIn(editableOf(record), where);
}

// Puts the caret `offset` characters into the text of `record`'s element.
async function caretAt(record, offset) {
  await focusAfterRender(record, 'start');
  const el = editableOf(record);
  if (el) placeCaret(el, offset);
}

function formatKey(where, command) {
  const { record, piece, el } = where;
  if (record.type === 'heading') {
    const field = { bold: 'bold', italic: 'italic', underline: 'underline' }[command];
    if (field) store.toggle(record, field);
    return;
  }
  if (record.type === 'code' || !el || !selectionWithin(el)) return;
  if (document.getSelection().isCollapsed) return;
  let value;
  if (command === 'createLink') {
    value = askForLink();
    if (!value) return;
  }
  runEditingCommand(command, value);
  if (command === 'createLink') markNewLink(el, value);
  if (piece) store.formatText(piece, 'text', el.innerHTML, record);
  else store.formatText(record, 'text', el.innerHTML);
}

// Markdown starts at the beginning of a paragraph, as the user types them.
const STARTS = [
  [/^(#{1,3})\u00a0?\s$|^(#{1,3}) $/, (m) => ['heading', { level: (m[1] || m[2]).length, bold: true }]],
  [/^[-*][\s\u00a0]$/, () => ['list', { style: 'disc' }]],
  [/^1\.[\s\u00a0]$/, () => ['list', { style: 'decimal' }]],
  [/^```$/, () => ['code', {}]],
];

// After each input in a paragraph: a Markdown start typed at its beginning turns it
// into another type, keeping what follows the start.
export function onBlockInput(e) {
  const where = whereIs(e.target);
  if (!where || where.record.type !== 'paragraph' || !where.el) return;
  const range = caretIn(where.el);
  if (!range) return;
  const head = textBefore(where.el, range);
  if (head === '/' && where.el.textContent === '/') {
    openSlashMenu(where.record, where.el);
    return;
  }
  for (const [pattern, make] of STARTS) {
    const m = pattern.exec(head);
    if (!m) continue;
    const rest = textAfter(where.el, range);
    const [type, fields] = make(m);
    let next;
    if (type === 'list') next = store.convertBlock(where.record, 'list', { ...fields, list: [{ text: escapeText(rest), id: Date.now() }] });
    else if (type === 'heading') next = store.convertBlock(where.record, 'heading', { ...fields, text: rest });
    else next = store.convertBlock(where.record, type, { ...fields, text: escapeText(rest) });
    if (next) focusAfterRender(next, 'start');
    return;
  }
}

export function onBlockKey(e) {
  if (e.defaultPrevented || e.isComposing || e.altKey) return;
  const where = whereIs(e.target);
  if (!where || !where.el) return;
  const { record, piece, el } = where;
  const ctrl = e.ctrlKey || e.metaKey;
  const key = e.key;

  if (ctrl && !e.shiftKey) {
    const command = { b: 'bold', i: 'italic', u: 'underline', k: 'createLink' }[key.toLowerCase()];
    if (command) {
      e.preventDefault();
      formatKey(where, command);
    }
    return;
  }
  if (ctrl && e.shiftKey && (key === 'ArrowUp' || key === 'ArrowDown')) {
    e.preventDefault();
    const at = rawOf(state.blocks).indexOf(rawOf(record));
    if (key === 'ArrowUp') store.moveUp(at); else store.moveDown(at);
    focusAfterRender(record, 'end');
    return;
  }
  if (ctrl) return;

  const range = caretIn(el);
  if (record.type === 'code') return codeKey(e, where, range);
  if (record.type === 'list') return listKey(e, where, range);
  if (record.type === 'table') return tableKey(e, where);
  if (!isTextType(record)) return;

  if (key === 'Enter') {
    // Shift+Enter is the engine's line break, in a heading as in a paragraph.
    if (e.shiftKey) return;
    e.preventDefault();
    if (!range) return;
    let head;
    let tail;
    if (record.type === 'heading') {
      head = textBefore(el, range);
      tail = escapeText(textAfter(el, range));
    } else {
      [head, tail] = splitMarkup(el, range);
    }
    const next = store.splitBlock(record, head, tail);
    if (next) focusAfterRender(next, 'start');
    return;
  }
  if (key === 'Backspace' && range && textBefore(el, range) === '' && !e.shiftKey) {
    const into = previousText(record);
    if (el.textContent === '' ) {
      e.preventDefault();
      const before = nextRecord(record, -1);
      store.remove(rawOf(state.blocks).indexOf(rawOf(record)));
      if (before && before.type !== 'meta') focusAfterRender(before, 'end');
      return;
    }
    if (!into) return;
    e.preventDefault();
    const offset = plainOf(markupOf(into)).length;
    store.joinBlocks(into, record, joinedText(into, record));
    caretAt(into, offset);
    return;
  }
  if (key === 'Delete' && range && textAfter(el, range) === '') {
    const next = nextRecord(record, 1);
    if (!next || !isTextType(next)) return;
    e.preventDefault();
    const offset = plainOf(markupOf(record)).length;
    store.joinBlocks(record, next, joinedText(record, next));
    caretAt(record, offset);
    return;
  }
  if ((key === 'ArrowUp' || key === 'ArrowDown') && range && !e.shiftKey) {
    const up = key === 'ArrowUp';
    if (!onEdgeLine(el, range, !up)) return;
    const other = nextRecord(record, up ? -1 : 1);
    const target = other && other.type !== 'meta' ? editableOf(other, up) : null;
    if (!target) return;
    e.preventDefault();
    store.select(other);
    placeIn(target, up ? 'end' : 'start');
  }
}

function codeKey(e, where, range) {
  const { record, el } = where;
  if (e.key === 'Enter' && !e.shiftKey) {
    e.preventDefault();
    document.execCommand('insertText', false, '\n');
  } else if (e.key === 'Tab' && !e.shiftKey) {
    e.preventDefault();
    document.execCommand('insertText', false, '  ');
  } else if (e.key === 'Escape') {
    e.preventDefault();
    const next = nextRecord(record, 1);
    const target = next ? editableOf(next) : null;
    if (target) { store.select(next); placeIn(target, 'start'); } else el.blur();
  } else if (e.key === 'Backspace' && range && el.textContent === '') {
    e.preventDefault();
    const before = nextRecord(record, -1);
    store.remove(rawOf(state.blocks).indexOf(rawOf(record)));
    if (before && before.type !== 'meta') focusAfterRender(before, 'end');
  }
}

function listKey(e, where, range) {
  const { record, piece, el } = where;
  // Backspace in an empty item takes it out; the caret goes to the end of the one before.
  if (e.key === 'Backspace' && piece && range && el.textContent === '' && !e.shiftKey) {
    e.preventDefault();
    const items = asArray(record.list).filter(isObject);
    const before = items[items.indexOf(piece) - 1];
    store.removeItem(record, piece);
    if (before) {
      (async () => {
        await Promise.resolve();
        await new Promise((r) => requestAnimationFrame(r));
        const target = frameOf(record)?.querySelector(`.list_${CSS.escape(String(before.id))}`);
        if (target) { store.choosePiece(record, 'selected', before); placeIn(target, 'end'); }
      })();
    }
    return;
  }
  if (e.key !== 'Enter' || e.shiftKey || !piece || !range) return;
  e.preventDefault();
  const items = asArray(record.list).filter(isObject);
  if (el.textContent === '' && items[items.length - 1] === piece) {
    const next = store.leaveList(record, piece);
    if (next) focusAfterRender(next, 'start');
    return;
  }
  const [head, tail] = splitMarkup(el, range);
  const next = store.splitItem(record, piece, head, tail);
  if (!next) return;
  (async () => {
    await Promise.resolve();
    await new Promise((r) => requestAnimationFrame(r));
    const target = frameOf(record)?.querySelector(`.list_${CSS.escape(String(next.id))}`);
    if (target) { store.choosePiece(record, 'selected', next); placeIn(target, 'start'); }
  })();
}

function tableKey(e, where) {
  const { record, el } = where;
  // Backspace in the last row, when every cell of it is empty, takes the row out.
  if (e.key === 'Backspace' && el.tagName === 'TD' && !e.shiftKey) {
    const tr = el.parentElement;
    const rows = asArray(record.data).filter(isObject);
    const row = rows[tr.sectionRowIndex];
    const last = row && rows[rows.length - 1] === row;
    const empty = [...tr.children].every((td) => td.textContent === '');
    if (!last || !empty) return;
    e.preventDefault();
    store.removeRow(record, row);
    return;
  }
  if (e.key !== 'Tab' || el.tagName !== 'TD') return;
  e.preventDefault();
  const frame = frameOf(record);
  const cells = [...frame.querySelectorAll('td[contenteditable="true"]')];
  const at = cells.indexOf(el);
  const target = cells[at + (e.shiftKey ? -1 : 1)];
  if (target) { placeIn(target, 'all'); return; }
  if (e.shiftKey) return;
  store.addRow(record);
  (async () => {
    await Promise.resolve();
    await new Promise((r) => requestAnimationFrame(r));
    const now = [...frame.querySelectorAll('td[contenteditable="true"]')];
    const first = now[cells.length];
    if (first) placeIn(first, 'all');
  })();
}

// A new item or cell, and a new text block, hold their placeholder as real text (the
// file saves it so); when the caret enters one, the placeholder is selected, so that
// typing replaces it. Entered with the pointer, the selection is made once the click
// has put its caret (a drag that selects something is left alone); entered from the
// keyboard, at once.
let pointerDown = false;
document.addEventListener('pointerdown', () => { pointerDown = true; }, true);
document.addEventListener('click', () => { pointerDown = false; }, true);

export function onBlockFocus(e) {
  const where = whereIs(e.target);
  if (!where || !where.el) return;
  const { record, piece, el } = where;
  const text = piece ? piece.text : record.text;
  const placeholder = piece ? 'Type Here' : record.placeholder;
  if (typeof text !== 'string' || text !== placeholder || !text) return;
  // A key pressed before the selection is made (End, an arrow, a letter) has said
  // where the caret goes; the placeholder is then left as it stands.
  let keyed = false;
  const onKey = () => { keyed = true; };
  el.addEventListener('keydown', onKey, { capture: true, once: true });
  const select = () => {
    el.removeEventListener('keydown', onKey, { capture: true });
    const selection = document.getSelection();
    if (!keyed && document.activeElement === el && el.textContent === placeholder && selection && selection.isCollapsed) {
      placeIn(el, 'all');
    }
  };
  if (pointerDown) el.addEventListener('click', select, { once: true });
  else setTimeout(select, 0);
}
