// Text from outside the editor (a paste, a drop, the engine's own insertions of
// another program's data) goes into editable text as plain text.
import { elementOf } from './editing.js';

// Pasted text goes in as text, wherever the focus is, and counts as typing, so
// the record behind the element follows.
export function pastePlainText(e) {
  e.preventDefault();
  const text = e.clipboardData ? e.clipboardData.getData('text/plain') : '';
  const target = document.activeElement;
  if (!text || !target) return;
  const field = target.tagName === 'TEXTAREA' || (target.tagName === 'INPUT' && !target.readOnly);
  if (field || target.isContentEditable) document.execCommand('insertText', false, text);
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

