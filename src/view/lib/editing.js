// What the toolbars and block views share for editing in the page: the document
// selection, the editing commands, links and choosing a picture file.
import { isObject, isCancel, failureReason } from './values.js';
import { LINK_SCHEMES } from './markup.js';
import { store } from '../store/article.js';
import { showBytes } from '../blocks/image/shown-pictures.js';

export const IMAGE_FILTER = [{ name: 'Image', extensions: ['png', 'jpeg', 'jpg', 'gif', 'webp'] }];


// What an answer to the link prompt links to: `{ address }` for a web or mail
// address, `{ reason }` (a sentence for a notice) for anything else, which would be
// a link that cannot be followed or runs script when it is. Without a scheme,
// "example.org/page" is a web address (made https://) and "ann@example.org" a
// mail address (made mailto:); "example.org:8080" and "localhost:3000" name a
// host and port, not a scheme.
export function linkAddress(answer) {
  const value = String(answer).trim();
  const shown = value.length > 60 ? `${value.slice(0, 60)}…` : value;
  const notAddress = { reason: `"${shown}" is not a web or mail address` };
  // The engine would take blanks into the address (encoded); a typed address has none.
  if (/\s/.test(value)) return notAddress;
  const scheme = /^([a-z][a-z0-9+.-]*):/i.exec(value);
  const hasScheme = !!scheme && !scheme[1].includes('.') &&
    !/^[0-9]+(?:[/?#]|$)/.test(value.slice(scheme[0].length));
  let address = value;
  let guessed = false;
  if (hasScheme) {
    const name = `${scheme[1].toLowerCase()}:`;
    if (!LINK_SCHEMES.includes(name)) {
      return { reason: `a link can go to a web (http, https) or mail (mailto) address, not to "${shown}"` };
    }
  } else if (/^[^\s@/:]+@[^\s@/:]+$/.test(value)) {
    address = `mailto:${value}`;
  } else {
    address = `https://${value.replace(/^\/\//, '')}`;
    guessed = true;
  }
  let url;
  try {
    url = new URL(address);
  } catch (e) {
    return notAddress;
  }
  if (url.protocol === 'mailto:') return /^[^@]+@[^@]+\.[^@]+$/.test(url.pathname) ? { address } : notAddress;
  if (!url.hostname) return notAddress;
  // A bare word ("hello") is more likely text than a host of the local network.
  if (guessed && !url.hostname.includes('.') && url.hostname !== 'localhost') return notAddress;
  return { address };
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

// Asks for a link's address. `current` is the address of the link being changed,
// which the prompt shows, or null for a new link. Resolves with the address to
// link to, '' when the link is to go (an empty answer on an existing link), or
// null when nothing changes: the prompt was cancelled or left empty, or the
// answer was not a web or mail address, which a notice explains.
export function askForLink(current = null) {
  const answer = window.prompt('Enter a URL:', current === null ? 'http://' : current);
  if (answer === null) return null;
  if (answer.trim() === '') return current === null ? null : '';
  const { address, reason } = linkAddress(answer);
  if (reason) {
    store.notice(`Not linked: ${reason}`, 2);
    return null;
  }
  return address;
}

// The link that holds the whole selection, inside `container`; null when there is
// none (the selection is outside any link, or reaches beyond one).
export function linkAtSelection(container) {
  const selection = document.getSelection();
  if (!selection || selection.rangeCount === 0) return null;
  const around = elementOf(selection.getRangeAt(0).commonAncestorContainer);
  const link = around && around.closest('a');
  return link && container.contains(link) ? link : null;
}

// Takes the link element away and keeps its text where it was.
export function removeLink(link) {
  const selection = document.getSelection();
  const range = document.createRange();
  range.selectNodeContents(link);
  selection.removeAllRanges();
  selection.addRange(range);
  runEditingCommand('unlink');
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
  // The view shows the bytes read, not the data URL made of them.
  return choosePicture((path) => store.embedPicture(block, path, (url, bytes) => showBytes(block, url, bytes)));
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
