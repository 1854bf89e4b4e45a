// The checks an opened file passes before anything on screen changes. They know
// nothing of the page: which texts a record shows comes from the block registry.
import { isObject } from './values.js';

// Why an opened file is refused before anything on screen changes.
export class ArticleShapeError extends Error {}

// Limits beyond which an opened file is refused rather than shown. The web view
// takes seconds to lay out a text of a few megabytes and crashes on a hundred,
// and the page's JSON writer runs out of stack on values nested some thousands
// deep, so such a file could be neither edited nor saved again.
export const TEXT_LIMIT = 1000000;
export const DEPTH_LIMIT = 1000;

// Vue reads objects with these keys as its own (a ref is unwrapped into its
// `value`, a raw marker hides the object), so a file's text could slip past the
// checks below in that shape. No record of the editor has such a key.
const isReservedKey = (key) => key.startsWith('__v_');
const RESERVED = -1;

// How deeply a parsed value nests, walked without recursion; RESERVED when an
// object in it has a key that the framework reserves.
export function nestingOf(value) {
  let deepest = 0;
  const values = [value];
  const depths = [1];
  while (values.length) {
    const current = values.pop();
    const depth = depths.pop();
    if (depth > deepest) deepest = depth;
    if (deepest > DEPTH_LIMIT) break;
    if (!Array.isArray(current) && Object.keys(current).some(isReservedKey)) return RESERVED;
    const children = Array.isArray(current) ? current : Object.values(current);
    for (let i = 0; i < children.length; i++) {
      if (isObject(children[i])) { values.push(children[i]); depths.push(depth + 1); }
    }
  }
  return deepest;
}

// Refuses parsed file content that is not an article the page can show and save.
// `textsOf(record)` gives the texts that a record's view or the drawer puts on the page.
export function checkArticle(parsed, textsOf) {
  if (!Array.isArray(parsed)) throw new ArticleShapeError('the file does not hold a list of blocks');
  parsed.forEach((element, i) => {
    if (!isObject(element) || Array.isArray(element)) {
      throw new ArticleShapeError(`block ${i + 1} of the file is not an object`);
    }
  });
  parsed.forEach((element, i) => {
    const depth = nestingOf(element);
    if (depth === RESERVED) {
      throw new ArticleShapeError(`block ${i + 1} of the file holds a key that starts with "__v_", which the editor reserves`);
    }
    // The list around the blocks is one more level.
    if (depth + 1 > DEPTH_LIMIT) throw new ArticleShapeError('the file nests its values too deeply');
  });
  parsed.forEach((element, i) => {
    if (textsOf(element).some((text) => typeof text === 'string' && text.length > TEXT_LIMIT)) {
      throw new ArticleShapeError(`block ${i + 1} of the file holds a text too long to edit`);
    }
  });
}
