// An article as CommonMark with GFM tables and strike-through: YAML front matter for
// the metadata, then each block. Formatting Markdown lacks (underline, highlight)
// stays as <u> and <mark>; pictures become files beside the Markdown, linked
// relatively. Returns { text, pictures: [{ name, bytes }] }.
import { embedded, bytesOf } from './pictures.js';
import { markupCleaner } from '../markup.js';
import { isObject } from '../values.js';
import { typeEntry } from '../../blocks/registry.js';

const yaml = (value) => JSON.stringify(typeof value === 'string' ? value : value == null ? '' : String(value));

// Characters that would start Markdown of their own, backslashed.
function escapeInline(text) {
  return text.replace(/([\\`*_[\]<>~#!|])/g, '\\$1').replace(/&/g, '&amp;');
}
// A line that would read as a list item, a heading, a quote or a break otherwise.
function escapeLineStart(line) {
  return line.replace(/^(\s*)(\d+)([.)])(\s)/, '$1$2\\$3$4').replace(/^(\s*)([-+=])(\s|$)/, '$1\\$2$3');
}

const isHighlight = (el) => /background(-color)?\s*:/i.test(el.getAttribute('style') || '');

// The inline Markdown of an element's children.
function inline(node, ctx) {
  let out = '';
  for (const child of node.childNodes) {
    if (child.nodeType === Node.TEXT_NODE) {
      out += escapeInline(child.data.replace(/\s*\n\s*/g, ' '));
      continue;
    }
    if (child.nodeType !== Node.ELEMENT_NODE) continue;
    const tag = child.localName;
    const inner = inline(child, ctx);
    if (tag === 'br') { out += ctx.table ? '<br>' : '\\\n'; continue; }
    if (tag === 'img') {
      const picture = embedded(child.getAttribute('src') || '');
      if (picture) out += `![](${ctx.addPicture(picture)})`;
      continue;
    }
    if (!inner.trim()) { out += inner; continue; }
    if (tag === 'b' || tag === 'strong') out += `**${inner}**`;
    else if (tag === 'i' || tag === 'em') out += `*${inner}*`;
    else if (tag === 's' || tag === 'strike' || tag === 'del') out += `~~${inner}~~`;
    else if (tag === 'u') out += `<u>${inner}</u>`;
    else if (tag === 'mark' || (tag === 'span' && isHighlight(child))) out += `<mark>${inner}</mark>`;
    else if (tag === 'a' && /^(https?:|mailto:)/i.test(child.getAttribute('href') || '')) {
      out += `[${inner}](<${child.getAttribute('href').replace(/[<>\s]/g, encodeURIComponent)}>)`;
    } else if (tag === 'div' || tag === 'p') out += (out && !out.endsWith('\n') ? (ctx.table ? '<br>' : '\\\n') : '') + inner;
    else out += inner;
  }
  return out;
}

function markupToInline(markup, ctx) {
  const box = document.createElement('template');
  box.innerHTML = markupCleaner.clean(typeof markup === 'string' ? markup : '');
  return inline(box.content, ctx).trim();
}

// The text of code as typed: line breaks from <br> and <div>, characters read.
function codeText(markup) {
  const box = document.createElement('template');
  box.innerHTML = markupCleaner.clean(typeof markup === 'string' ? markup : '');
  let out = '';
  const walk = (node) => {
    for (const child of node.childNodes) {
      if (child.nodeType === Node.TEXT_NODE) out += child.data;
      else if (child.nodeType === Node.ELEMENT_NODE) {
        if (child.localName === 'br') { out += '\n'; continue; }
        if (child.localName === 'div' && out && !out.endsWith('\n')) out += '\n';
        walk(child);
      }
    }
  };
  walk(box.content);
  return out;
}

function fenceFor(code) {
  const longest = Math.max(0, ...(code.match(/`+/g) || []).map((run) => run.length));
  return '`'.repeat(Math.max(3, longest + 1));
}


export function articleMarkdown(blocks, assetsFolder) {
  const pictures = [];
  const ctx = {
    table: false,
    addPicture(picture) {
      const name = `${pictures.length + 1}.${picture.extension}`;
      pictures.push({ name, bytes: bytesOf(picture.base64) });
      return `${encodeURI(assetsFolder)}/${name}`;
    },
  };
  const meta = blocks.find((b) => isObject(b) && b.type === 'meta') || {};
  const categories = (typeof meta.categories === 'string' ? meta.categories : '').split(',').map((c) => c.trim()).filter(Boolean);
  const parts = [[
    '---',
    `title: ${yaml(meta.title)}`,
    `summary: ${yaml(meta.summary)}`,
    `author: ${yaml(meta.author)}`,
    `categories: [${categories.map(yaml).join(', ')}]`,
    '---',
  ].join('\n')];
  const featured = embedded(meta.featured);
  if (featured) parts.push(`![](${ctx.addPicture(featured)})`);

  // Each block type says how it reads in Markdown (its registry entry's `markdown`);
  // a type without one, or unknown to this editor, is left out.
  const helpers = {
    inline: (markup) => markupToInline(markup, ctx),
    plain: escapeInline,
    lineStart: escapeLineStart,
    code: codeText,
    fence: fenceFor,
    picture: (url) => {
      const picture = embedded(url);
      return picture ? `![](${ctx.addPicture(picture)})` : '';
    },
    // Table cells: line breaks stay as <br>, since a pipe table row is one line.
    inTable: (fn) => {
      ctx.table = true;
      try { return fn(); } finally { ctx.table = false; }
    },
  };
  for (const block of blocks) {
    if (!isObject(block) || block.type === 'meta') continue;
    const entry = typeEntry(block.type);
    const out = entry && entry.markdown ? entry.markdown(block, helpers) : '';
    if (out) parts.push(out);
  }
  return { text: `${parts.join('\n\n')}\n`, pictures };
}
