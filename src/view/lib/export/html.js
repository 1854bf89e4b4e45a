// An article as one self-contained HTML file: its metadata in the head, the featured
// picture, then each block's HTML form, inside <article>. Every piece of markup goes
// through the same cleaner as the view, pictures stay embedded, and the file's own
// content policy lets it run no script and load nothing, whatever the article held.
import { markupCleaner } from '../markup.js';
import { embedded, isEmbedded } from './pictures.js';
import { isObject } from '../values.js';
import { typeEntry } from '../../blocks/registry.js';

const escape = (value) => String(value ?? '').replace(/[&<>"']/g, (c) => ({
  '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;',
})[c]);
const text = (value) => (typeof value === 'string' ? value : typeof value === 'number' ? String(value) : '');

const STYLESHEET = `
body { margin: 0; background: #f4f6f8; color: #1d1d1f; font: 18px/1.6 Georgia, 'Times New Roman', serif; }
article { max-width: 42rem; margin: 2.5rem auto; padding: 2.5rem 3rem; background: #fff; box-shadow: 0 2px 10px rgba(0, 0, 0, 0.12); }
h1, h2, h3, h4, h5, h6 { font-family: 'Helvetica Neue', Arial, sans-serif; line-height: 1.25; margin: 1.6em 0 0.6em; }
p, ul, ol, table, pre { margin: 0 0 1em; }
img { max-width: 100%; height: auto; }
.featured { display: block; margin: 0 auto 2rem; }
table { border-collapse: collapse; width: 100%; }
td, th { border: 1px solid #c8ccd0; padding: 0.4rem 0.6rem; vertical-align: top; }
code { font-family: 'DejaVu Sans Mono', Menlo, monospace; font-size: 0.9em; white-space: pre-wrap; }
.__code code { display: block; background: #f5f7f9; padding: 0.8rem 1rem; }
a { color: #0b6fb8; }
@media print { body { background: #fff; } article { box-shadow: none; margin: 0; } img, tr { break-inside: avoid; } }
`.trim();

// What the cleaner lets the view keep because it stays inside the app (the app's own
// files, by paths without a host) means nothing beside an exported file, and would be
// fetched by whoever opens it: only embedded pictures and web or mail links stay.
const ADDRESSES = ['src', 'srcset', 'href', 'xlink:href', 'poster', 'action', 'formaction', 'background',
  'data', 'lowsrc', 'dynsrc'];

function keepNothingToLoad(html) {
  if (!/\s(?:src|srcset|href|xlink:href|poster|action|formaction|background|data|lowsrc|dynsrc)\s*=/i.test(html)) return html;
  const box = document.createElement('template');
  box.innerHTML = html;
  for (const el of box.content.querySelectorAll('*')) {
    for (const name of ADDRESSES) {
      if (!el.hasAttribute(name)) continue;
      const value = el.getAttribute(name);
      const link = name === 'href' && el.localName === 'a' && /^(https?:|mailto:)/i.test(value.trim());
      const picture = name === 'src' && el.localName === 'img' && embedded(value);
      if (!link && !picture) el.removeAttribute(name);
    }
    if (el.localName === 'img' && !el.hasAttribute('src')) el.remove();
  }
  return box.innerHTML;
}

// Embedded pictures are most of an article's bytes, and everything below reads each
// attribute value whole, several times over (the record's render, the cleaner, the
// address check). So a picture's base64 text leaves the markup before them, a short
// stand-in of base64 letters in its place, and comes back into the cleaned markup
// after them. The checks see the same kind of address, only shorter; a picture they
// would drop is dropped with its stand-in. The stand-ins carry a fresh random mark, so
// no text of the article can be mistaken for one.
const SHORTEST_HIDDEN = 64;
const DATA_PICTURE = new RegExp(`(data:image/(?:png|jpeg|gif|webp);base64,)([A-Za-z0-9+/=]{${SHORTEST_HIDDEN},})`, 'gi');

function pictureStandIns() {
  const mark = [...crypto.getRandomValues(new Uint32Array(2))].map((n) => n.toString(36)).join('x');
  const hidden = [];
  const standIn = (payload) => `VeltoPicture${mark}N${hidden.push(payload) - 1}E`;
  const token = new RegExp(`VeltoPicture${mark}N(\\d+)E`, 'g');
  return {
    // The block to render: a picture record whose file is embedded renders with the
    // stand-in instead of its data.
    block(block) {
      if (block.type !== 'image' || !embedded(block.url)) return block;
      const comma = block.url.indexOf(',');
      return Object.assign(Object.create(Object.getPrototypeOf(block)), block,
        { url: block.url.slice(0, comma + 1) + standIn(block.url.slice(comma + 1)) });
    },
    // Pictures inside other markup (a text that holds one).
    hide: (markup) => markup.replace(DATA_PICTURE, (whole, head, payload) => head + standIn(payload)),
    restore: (markup) => markup.replace(token, (whole, index) => hidden[Number(index)]),
  };
}

// The types whose HTML form is the editor's own wrapper, with its attributes escaped,
// around texts that are markup (or, for a heading, escaped plain text). Their texts are
// cleaned one by one, as the view cleans them; most of them are plain text or the
// editor's own formatting, which the cleaner passes without parsing, so a long article
// exports in about the time it saves. Any other type's whole form goes through the
// cleaner.
const MARKUP_TEXTS = new Set(['paragraph', 'list', 'code', 'table']);

// The wrapper as the model writes it (single quotes, a blank before ">") in the
// export's own spelling. Its attribute values are escaped, so they hold no quote.
const tidy = (wrapper) => wrapper
  .replace(/(\s[a-z-]+)='([^'<>]*)'/g, '$1="$2"')
  .replace(/<([a-z0-9]+) {2,}/g, '<$1 ')
  .replace(/ *\/?>/g, '>');

function blockHtml(block, pictures, cleanText, mark, token) {
  if (block.type === 'image') {
    // Only an embedded picture means anything beside the exported file. Its form is
    // written here rather than tidied from the record's: a picture is megabytes long,
    // and every pass over it counts.
    return isEmbedded(block.url) ? `<div class="block __img"><img src="${block.url}"></div>` : '<div class="block __img"></div>';
  }
  if (block.type === 'heading') return tidy(block.render());
  if (MARKUP_TEXTS.has(block.type)) {
    // The form is made with stand-ins in place of the texts, and the cleaned texts go
    // in after the wrapper is tidied. The stand-ins sit in the records only while the
    // form is made, synchronously, and the records get their texts back whatever happens.
    const slots = typeEntry(block.type).textSlots(block);
    const texts = slots.map(([holder, field]) => holder[field]);
    const owned = slots.map(([holder, field]) => Object.prototype.hasOwnProperty.call(holder, field));
    let form;
    try {
      slots.forEach(([holder, field], i) => { holder[field] = `${mark}${i}E`; });
      form = block.render();
    } finally {
      slots.forEach(([holder, field], i) => {
        if (owned[i]) holder[field] = texts[i];
        else delete holder[field];
      });
    }
    return tidy(form).replace(token, (whole, index) => cleanText(texts[Number(index)]));
  }
  const markup = pictures.hide(pictures.block(block).render());
  return pictures.restore(keepNothingToLoad(markupCleaner.clean(markup)));
}

export function articleHtml(blocks) {
  const meta = blocks.find((b) => isObject(b) && b.type === 'meta') || {};
  const title = text(meta.title);
  const heads = [
    '<meta charset="utf-8">',
    `<meta http-equiv="Content-Security-Policy" content="default-src 'none'; img-src data:; style-src 'unsafe-inline'">`,
    '<meta name="viewport" content="width=device-width, initial-scale=1">',
    // No icon, so that a browser asks for none.
    '<link rel="icon" href="data:,">',
    `<title>${escape(title)}</title>`,
  ];
  if (text(meta.summary)) heads.push(`<meta name="description" content="${escape(text(meta.summary))}">`);
  if (text(meta.author)) heads.push(`<meta name="author" content="${escape(text(meta.author))}">`);
  const keywords = text(meta.categories).split(',').map((k) => k.trim()).filter(Boolean);
  if (keywords.length) heads.push(`<meta name="keywords" content="${escape(keywords.join(', '))}">`);
  heads.push(`<style>\n${STYLESHEET}\n</style>`);

  const body = [];
  const featured = embedded(meta.featured);
  if (featured) body.push(`<img class="featured" src="${escape(meta.featured)}" alt="">`);
  const pictures = pictureStandIns();
  const textMark = `VeltoText${[...crypto.getRandomValues(new Uint32Array(2))].map((n) => n.toString(36)).join('x')}N`;
  const textToken = new RegExp(`${textMark}(\\d+)E`, 'g');
  const cleanText = (value) => pictures.restore(keepNothingToLoad(markupCleaner.clean(pictures.hide(text(value)))));
  for (const block of blocks) {
    if (!isObject(block) || block.type === 'meta' || typeof block.render !== 'function') continue;
    body.push(blockHtml(block, pictures, cleanText, textMark, textToken));
  }
  return `<!doctype html>\n<html lang="en">\n<head>\n${heads.join('\n')}\n</head>\n<body>\n<article>\n${body.join('\n')}\n</article>\n</body>\n</html>\n`;
}
