// Text from outside the editor (a drop, the engine's own insertions of another
// program's data) goes into editable text as plain text. A paste keeps the
// editor's own formatting where the block holds markup, and only that.
import { elementOf } from './editing.js';
import { pastedMarkup } from './markup.js';
import { blockTypes } from '../blocks/registry.js';

// A paste goes in wherever the focus is, and counts as typing, so the record
// behind the element follows. Where the block holds markup (its registry entry
// says `pastesFormatting`), markup on the clipboard keeps the bold, italic,
// underline, strike-through, highlight and web and mail links it has, through the
// article cleaner, and loses everything else; plain text stays plain. Fields, a
// heading and code take the plain text.
export function pastePlainText(e) {
  e.preventDefault();
  const data = e.clipboardData;
  const text = data ? data.getData('text/plain') : '';
  const target = document.activeElement;
  if (!target) return;
  const field = target.tagName === 'TEXTAREA' || (target.tagName === 'INPUT' && !target.readOnly);
  if (!field && !target.isContentEditable) return;
  const html = !field && data && data.types.includes('text/html') && takesFormatting(target)
    ? pastedMarkup(data.getData('text/html')) : '';
  if (html) document.execCommand('insertHTML', false, html);
  else if (text) document.execCommand('insertText', false, text);
}

// Whether the editable element `el` lies in a block whose text is markup.
function takesFormatting(el) {
  const frame = el.closest('.__block');
  return !!frame && blockTypes.some((entry) => entry.pastesFormatting && frame.classList.contains(`__${entry.type}`));
}

// Dropped text goes in as text too: markup dragged from another program (frames,
// forms, remote pictures, covers) is not the article's. The text lands where it was
// dropped, and the input it makes writes the record as typing does.
export function dropPlainText(e) {
  const host = editingHost(e.target);
  if (!host) return;
  e.preventDefault();
  const text = e.dataTransfer ? e.dataTransfer.getData('text/plain') : '';
  if (!text) return;
  const at = document.caretRangeFromPoint ? document.caretRangeFromPoint(e.clientX, e.clientY) : null;
  insertTextAt(host, at && host.contains(at.startContainer) ? at : null, text);
}

// The engine's own insertions of another program's data (a drop, a paste that got
// past the paste handler) bring its markup; they too become plain text.
export function plainInsertion(e) {
  if (e.inputType !== 'insertFromDrop' && e.inputType !== 'insertFromPaste') return;
  const host = editingHost(e.target);
  if (!host) return;
  const data = e.dataTransfer;
  if (data && !data.types.includes('text/html')) return;
  e.preventDefault();
  const text = data ? data.getData('text/plain') : '';
  const ranges = e.getTargetRanges ? e.getTargetRanges() : [];
  let at = null;
  if (ranges.length) {
    at = document.createRange();
    at.setStart(ranges[0].startContainer, ranges[0].startOffset);
    at.setEnd(ranges[0].endContainer, ranges[0].endOffset);
  }
  if (text) insertTextAt(host, at, text);
}

// The outermost editable element around `node`, or null outside editable text.
function editingHost(node) {
  let el = elementOf(node);
  if (!el || !el.isContentEditable) return null;
  while (el.parentElement && el.parentElement.isContentEditable) el = el.parentElement;
  return el;
}

function insertTextAt(host, range, text) {
  host.focus();
  if (range) {
    const selection = document.getSelection();
    selection.removeAllRanges();
    selection.addRange(range);
  }
  document.execCommand('insertText', false, text);
}

