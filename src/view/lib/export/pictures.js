// Embedded pictures of an article, as exports carry them.
const EXTENSIONS = { 'image/png': 'png', 'image/jpeg': 'jpg', 'image/gif': 'gif', 'image/webp': 'webp' };

const DATA_URL = /^data:(image\/(?:png|jpeg|gif|webp));base64,([A-Za-z0-9+/=\s]*)$/i;

// { type, extension, base64 } of an embedded picture's data URL, or null for anything
// else (the default picture, an address, a broken value).
export function embedded(url) {
  if (typeof url !== 'string') return null;
  const m = DATA_URL.exec(url);
  if (!m) return null;
  const type = m[1].toLowerCase();
  return { type, extension: EXTENSIONS[type], base64: m[2].replace(/\s+/g, '') };
}

// Whether `url` is such a data URL: one pass over it, nothing copied. Its characters
// are then base64 letters, white space and "data:image/…;base64,", none of which needs
// escaping inside a quoted attribute.
export const isEmbedded = (url) => typeof url === 'string' && DATA_URL.test(url);

export function bytesOf(base64) {
  const text = atob(base64);
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
  return bytes;
}
