// The program's keys, taken on the whole page before the element with the focus
// sees them. Only Ctrl combinations are taken, so plain letters, Home and End and
// selection with Shift work as in any editor.
import { store } from '../store/article.js';
import { openFind, findState } from './find.js';
import { exportArticle, printArticle } from './export/index.js';

// Each entry: the key (lower case) and whether Shift is held, then what it does.
const SHORTCUTS = [
  ['z', false, () => store.undo()],
  ['z', true, () => store.redo()],
  ['y', false, () => store.redo()],
  ['s', false, () => store.hasArticle() && store.save()],
  ['s', true, () => store.hasArticle() && store.save({ asNew: true })],
  ['n', false, () => newArticle()],
  ['o', false, () => store.openFile()],
  ['e', true, () => exportArticle()],
  ['p', false, () => printArticle()],
  ['f', false, () => store.hasArticle() && openFind(false)],
  ['h', false, () => store.hasArticle() && openFind(true)],
  ['w', false, () => closeWindow()],
  ['q', false, () => closeWindow()],
];

export async function newArticle() {
  if (await store.confirmDiscard()) store.fresh();
}

// Closes the window once unsaved changes are dealt with.
export async function closeWindow() {
  if (!(await store.confirmDiscard())) return;
  const app = window.bridge && window.bridge.app;
  if (app && typeof app.closeWindow === 'function') await app.closeWindow();
}

export function onShortcut(e) {
  if (e.key === 'F1' || ((e.ctrlKey || e.metaKey) && e.key === '?')) {
    e.preventDefault();
    findState.help = true;
    return;
  }
  if (!(e.ctrlKey || e.metaKey) || e.altKey || e.isComposing) return;
  const key = e.key.length === 1 ? e.key.toLowerCase() : e.key;
  const entry = SHORTCUTS.find(([k, shift]) => k === key && shift === e.shiftKey);
  if (!entry) return;
  // The engine's own undo would change the element behind the store's back.
  e.preventDefault();
  e.stopPropagation();
  entry[2]();
}
