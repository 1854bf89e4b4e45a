// What a picture block's <img> shows. The record keeps a picture as a data URL
// (that is the file format), but showing one makes the engine parse the whole
// text, tens of megabytes for a large picture, before it can start decoding. A
// picture just embedded from a file is shown from the bytes that were read,
// through an object URL standing for those bytes; the URL is revoked when the
// block's view goes. Any other value is shown as the sanitised address, worked
// out once per value rather than on every drawing of the view.
import { markupCleaner } from '../../lib/markup.js';
import { rawOf } from '../../lib/values.js';

const fromBytes = new WeakMap(); // record -> { url: the data URL, objectUrl }
const checked = new WeakMap(); // record -> { url, source }

// The media type the bytes announce by their first bytes, or none.
function typeOf(bytes) {
  const starts = (...sig) => sig.every((b, i) => bytes[i] === b);
  if (starts(0xff, 0xd8, 0xff)) return 'image/jpeg';
  if (starts(0x89, 0x50, 0x4e, 0x47)) return 'image/png';
  if (starts(0x47, 0x49, 0x46, 0x38)) return 'image/gif';
  if (starts(0x52, 0x49, 0x46, 0x46) && bytes[8] === 0x57 && bytes[9] === 0x45) return 'image/webp';
  return '';
}

// `record` shows `bytes` for as long as its `url` is `url` (the data URL made of
// those bytes).
export function showBytes(record, url, bytes) {
  forgetBytes(record);
  if (typeof URL === 'undefined' || typeof URL.createObjectURL !== 'function') return;
  const objectUrl = URL.createObjectURL(new Blob([bytes], { type: typeOf(bytes) }));
  fromBytes.set(rawOf(record), { url, objectUrl });
}

export function forgetBytes(record) {
  const key = rawOf(record);
  const entry = fromBytes.get(key);
  if (!entry) return;
  fromBytes.delete(key);
  URL.revokeObjectURL(entry.objectUrl);
}

// The address the <img> of `record` shows for `url`, its current value.
export function pictureOf(record, url) {
  const key = rawOf(record);
  const bytes = fromBytes.get(key);
  if (bytes && bytes.url === url) return bytes.objectUrl;
  const known = checked.get(key);
  if (known && known.url === url) return known.source;
  const source = markupCleaner.picture(url);
  checked.set(key, { url, source });
  return source;
}
