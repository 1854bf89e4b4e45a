// Where the caret is, and putting it somewhere: in a block's editable element, at
// its start or end, or over all of its text.
import { state } from '../store/article.js';
import { rawOf } from './values.js';
import { buildViewAt } from './view-building.js';

// The block list lays its views out in sections of a fixed size, each view inside a
// wrapper of its own (the metadata record's wrapper stays empty), so a record's frame
// is found by its index: section, then wrapper.
export const SECTION_SIZE = 100;

function sectionsElement() {
  return document.querySelector('.__page > div');
}

// The frame of a record's view, or null when it has none in the document. A long
// article's views are built a few at a time; the section of one asked for here is
// built at once.
export function frameOf(record) {
  if (!state.blocks) return null;
  const at = rawOf(state.blocks).indexOf(rawOf(record));
  const list = sectionsElement();
  if (at < 0 || !list) return null;
  buildViewAt(at);
  const section = list.children[Math.floor(at / SECTION_SIZE)];
  const wrapper = section && section.children[at % SECTION_SIZE];
  const frame = wrapper && wrapper.firstElementChild;
  return frame && frame.classList.contains('__block') ? frame : null;
}

// The index in the article of the record whose frame holds `el`, or -1.
export function indexOfFrame(el) {
  const list = sectionsElement();
  const frame = el && el.closest ? el.closest('.__page .__block:not(.__button)') : null;
  if (!list || !frame) return -1;
  const wrapper = frame.parentElement;
  const section = wrapper && wrapper.parentElement;
  if (!section || section.parentElement !== list) return -1;
  const s = Array.prototype.indexOf.call(list.children, section);
  const w = Array.prototype.indexOf.call(section.children, wrapper);
  return s * SECTION_SIZE + w;
}

// The first (or last) element that the user types into inside a record's view.
export function editableOf(record, last = false) {
  const frame = frameOf(record);
  if (!frame) return null;
  const all = frame.querySelectorAll('[contenteditable="true"]');
  return all.length ? all[last ? all.length - 1 : 0] : null;
}

// Puts the caret into `el`: 'start', 'end' or 'all' (its whole text selected).
export function placeIn(el, where = 'end') {
  if (!el) return;
  el.focus({ preventScroll: true });
  const range = document.createRange();
  range.selectNodeContents(el);
  if (where === 'start') range.collapse(true);
  else if (where === 'end') range.collapse(false);
  const selection = document.getSelection();
  selection.removeAllRanges();
  selection.addRange(range);
  el.scrollIntoView({ block: 'nearest' });
}

export function focusBlock(record, where = 'end') {
  placeIn(editableOf(record), where);
}

// The collapsed caret's range inside `el`, or null.
export function caretIn(el) {
  const selection = document.getSelection();
  if (!selection || !selection.rangeCount || !selection.isCollapsed) return null;
  const range = selection.getRangeAt(0);
  return el.contains(range.startContainer) ? range : null;
}

// The text of `el` before (or after) the caret.
export function textBefore(el, range) {
  const r = document.createRange();
  r.selectNodeContents(el);
  r.setEnd(range.startContainer, range.startOffset);
  return r.toString();
}

export function textAfter(el, range) {
  const r = document.createRange();
  r.selectNodeContents(el);
  r.setStart(range.endContainer, range.endOffset);
  return r.toString();
}

// The markup of `el` before and after the caret, each a whole fragment: splitting
// "<b>bo|ld</b>" gives "<b>bo</b>" and "<b>ld</b>", so formatting stays on both sides.
export function splitMarkup(el, range) {
  const head = document.createRange();
  head.selectNodeContents(el);
  head.setEnd(range.startContainer, range.startOffset);
  const tail = document.createRange();
  tail.selectNodeContents(el);
  tail.setStart(range.endContainer, range.endOffset);
  const html = (r) => {
    const box = document.createElement('div');
    box.appendChild(r.cloneContents());
    return box.innerHTML;
  };
  return [html(head), html(tail)];
}

// Whether the caret stands on the first (or last) line of `el`: no line box of the
// element lies above (below) the caret's.
export function onEdgeLine(el, range, last) {
  const rects = range.getClientRects();
  const caret = rects.length ? rects[0] : null;
  if (!caret || (caret.top === 0 && caret.bottom === 0)) {
    // An empty line has no box of its own: judge by the text around the caret.
    return last ? !textAfter(el, range).includes('\n') && textAfter(el, range).length === 0
      : textBefore(el, range).length === 0;
  }
  const box = el.getBoundingClientRect();
  const lineHeight = caret.height || 16;
  return last ? caret.bottom + lineHeight / 2 > box.bottom : caret.top - lineHeight / 2 < box.top;
}
