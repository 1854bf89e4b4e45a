// What the toolbars and block views share for editing in the page: the document
// selection, the editing commands, links and choosing a picture file.
import { isObject, isCancel, failureReason } from './values.js';
import { LINK_SCHEMES } from './markup.js';
import { store } from '../store/article.js';

export const IMAGE_FILTER = [{ name: 'Image', extensions: ['png', 'jpeg', 'jpg'] }];


// Only web and mail addresses become links; "javascript:" and friends are refused.
export function acceptedLink(answer) {
  if (typeof answer !== 'string') return null;
  const value = answer.trim();
  try {
    const url = new URL(value);
    if (!LINK_SCHEMES.includes(url.protocol)) return null;
    if (url.protocol !== 'mailto:' && !url.hostname) return null;
    if (url.protocol === 'mailto:' && !url.pathname) return null;
    return value;
  } catch (e) {
    return null;
  }
}

export function selectionText() {
  const selection = document.getSelection();
  return selection ? selection.toString() : '';
}

export function elementOf(node) {
  if (!node) return null;
  return node.nodeType === Node.ELEMENT_NODE ? node : node.parentElement;
}

// True when the whole selection lies inside `el`: formatting is then sure to
// change exactly the element whose markup is written back.
export function selectionWithin(el) {
  const selection = document.getSelection();
  return !!(el && selection && selection.rangeCount > 0 &&
    el.contains(selection.anchorNode) && el.contains(selection.focusNode));
}

// Runs one HTML editing command on the document's selection.
export function runEditingCommand(command, value) {
  document.designMode = 'on';
  try {
    document.execCommand(command, false, value);
  } finally {
    document.designMode = 'off';
  }
}

// The new link opens in a new window, and its markup says so, so the saved
// article carries the target too.
export function markNewLink(container, address) {
  const anchor = elementOf(document.getSelection().anchorNode);
  const link = anchor && anchor.closest('a');
  if (link && container.contains(link)) link.target = '_blank';
  container.querySelectorAll('a').forEach((a) => {
    if (a.getAttribute('href') === address && !a.getAttribute('target')) a.target = '_blank';
  });
}

export function askForLink() {
  const answer = window.prompt('Enter a URL:', 'http://');
  if (!answer) return null;
  return acceptedLink(answer);
}

function pickPicture() {
  return window.bridge.pickOpenPath({ multiple: false, filters: IMAGE_FILTER });
}

// The picture a new picture block shows until one is chosen (the model's default).
export const DEFAULT_PICTURE = '/assets/img/placeholder.png';
export const isDefaultPicture = (url) => url === DEFAULT_PICTURE;

// Asks for a picture file and embeds it in the picture block `block`: the record
// held when the choice began gets it, even if another block is selected meanwhile.
export function chooseBlockPicture(block) {
  return choosePicture((path) => store.embedPicture(block, path));
}

// Called when the element `img` has loaded what `record` holds (or failed to): once
// the picture is decoded, and so ready to be drawn, it no longer shows as loading.
export function decodedPicture(img, record) {
  if (!store.pictureState(record)) return;
  const decoded = typeof img.decode === 'function' ? img.decode() : Promise.resolve();
  decoded.catch(() => {}).then(() => store.pictureShown(record));
}

// Asks for a picture file and hands its path to `embed`. A closed dialog ends quietly;
// a failure to choose or to read the file is told once, the same way everywhere.
export async function choosePicture(embed) {
  try {
    const path = await pickPicture();
    if (path === null || path === undefined) return;
    await embed(path);
  } catch (err) {
    if (!isCancel(err)) store.notice(`Could not read the picture: ${failureReason(err)}`, 3);
  }
}


// Puts the caret in `el` where its text, which read `previous` before a change,
// now differs from it: after what the change put in (or where it took text out).
export function placeCaretAfterChange(el, previous) {
  const now = el.textContent;
  let start = 0;
  while (start < now.length && start < previous.length && now[start] === previous[start]) start++;
  let end = 0;
  while (end < now.length - start && end < previous.length - start &&
    now[now.length - 1 - end] === previous[previous.length - 1 - end]) end++;
  placeCaret(el, now.length - end);
}

// Puts the caret in `el` after `offset` characters of its text (clamped).
export function placeCaret(el, offset) {
  const selection = document.getSelection();
  if (!selection) return;
  const range = document.createRange();
  const walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
  let left = offset;
  let node = walker.nextNode();
  let placed = false;
  for (; node; node = walker.nextNode()) {
    if (left <= node.data.length) {
      range.setStart(node, left);
      placed = true;
      break;
    }
    left -= node.data.length;
  }
  if (!placed) {
    range.selectNodeContents(el);
    range.collapse(false);
  }
  range.collapse(true);
  el.focus({ preventScroll: true });
  selection.removeAllRanges();
  selection.addRange(range);
  el.scrollIntoView({ block: 'nearest' });
}
