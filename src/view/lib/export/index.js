// Export and print: the article leaves the editor as one HTML file, or as Markdown
// with its pictures in a folder beside it, or on paper (or a PDF) through the
// desktop's print dialog. An export writes atomically, as a save does.
import { state, store } from '../../store/article.js';
import { rawOf, isCancel, failureReason } from '../values.js';
import { articleHtml } from './html.js';
import { articleMarkdown } from './markdown.js';

export const EXPORT_FILTERS = [
  { name: 'HTML', extensions: ['html', 'htm'] },
  { name: 'Markdown', extensions: ['md', 'markdown'] },
];

const isMarkdown = (path) => /\.(md|markdown)$/i.test(path);

// The file's name without its extension, for the pictures' folder beside it.
function stemOf(path) {
  const name = path.split(/[\\/]/).pop();
  const dot = name.lastIndexOf('.');
  return dot > 0 ? name.slice(0, dot) : name;
}

// The text and pictures of an export to `path`, chosen by its extension.
export function exportOf(blocks, path) {
  if (isMarkdown(path)) return articleMarkdown(blocks, `${stemOf(path)}.assets`);
  return { text: articleHtml(blocks), pictures: [] };
}

export async function exportArticle() {
  if (!store.hasArticle()) return false;
  try {
    const path = await window.bridge.pickSavePath({ filters: EXPORT_FILTERS });
    if (path === null || path === undefined) return false;
    const { text, pictures } = exportOf(rawOf(state.blocks), path);
    if (pictures.length) await window.bridge.writeExport(path, text, pictures);
    else await window.bridge.writeText(path, text);
    store.notice(`Exported To ${path}`, 1);
    return true;
  } catch (err) {
    if (!isCancel(err)) store.notice(`Could not export: ${failureReason(err)}`, 3);
    return false;
  }
}

export async function printArticle() {
  if (!store.hasArticle()) return;
  try {
    await window.bridge.print();
  } catch (err) {
    store.notice(`Could not print: ${failureReason(err)}`, 3);
  }
}
