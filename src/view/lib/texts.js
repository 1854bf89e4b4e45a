// Every text of the article, in order (the metadata's fields first, then each block's
// texts as its registry entry names them), with its plain form for finding and
// counting. A text's plain form is kept until the text changes, so searching or
// counting again after one keystroke reworks only the text that changed.
import { state } from '../store/article.js';
import { typeEntry } from '../blocks/registry.js';
import { rawOf, isObject } from './values.js';

// Texts that hold plain text rather than markup.
const PLAIN_TYPES = new Set(['meta', 'heading']);

const ENTITIES = { amp: '&', lt: '<', gt: '>', quot: '"', apos: "'", nbsp: '\u00a0' };

// The plain text of markup as the page shows it (its textContent), with, when `map`
// is asked for, where each plain character stands in the markup: [start, end).
export function plainOf(markup, map = null) {
  if (!markup.includes('<') && !markup.includes('&')) {
    if (map) for (let i = 0; i < markup.length; i++) map.push([i, i + 1]);
    return markup;
  }
  let out = '';
  for (let i = 0; i < markup.length;) {
    const c = markup[i];
    if (c === '<') {
      const close = markup.indexOf('>', i);
      i = close < 0 ? markup.length : close + 1;
      continue;
    }
    if (c === '&') {
      const m = /^&(#x[0-9a-f]+|#[0-9]+|[a-z]+);/i.exec(markup.slice(i, i + 12));
      if (m) {
        const name = m[1];
        let ch = ENTITIES[name.toLowerCase()];
        if (name[0] === '#') ch = String.fromCodePoint(name[1] === 'x' || name[1] === 'X' ? parseInt(name.slice(2), 16) : parseInt(name.slice(1), 10));
        if (ch !== undefined) {
          for (let k = 0; k < ch.length; k++) { out += ch[k]; if (map) map.push([i, i + m[0].length]); }
          i += m[0].length;
          continue;
        }
      }
    }
    out += c;
    if (map) map.push([i, i + 1]);
    i++;
  }
  return out;
}

const cache = new WeakMap();

// The plain and lower-case forms of one text, from the cache while it is the same.
export function formsOf(slot) {
  const holder = rawOf(slot.holder);
  const value = holder[slot.field];
  const text = typeof value === 'string' ? value : '';
  let fields = cache.get(holder);
  if (!fields) cache.set(holder, fields = new Map());
  let forms = fields.get(slot.field);
  if (!forms || forms.text !== text) {
    const plain = slot.plain ? text : plainOf(text);
    forms = { text, plain, lower: plain.toLowerCase(), words: null };
    fields.set(slot.field, forms);
  }
  return forms;
}

// The article's texts: { holder, field, block, plain } in reading order. Which texts
// there are changes only with a step of the history (typing changes a text, not the
// set of texts), so the list is kept until the next step or another article.
// (Kept apart for the lists with and without the metadata.)
const kept = new Map();

export function allSlots({ withMeta = true } = {}) {
  const blocks = state.blocks ? rawOf(state.blocks) : null;
  const last = kept.get(withMeta);
  if (last && last.blocks === blocks && last.position === state.position) return last.slots;
  const slots = collectSlots(withMeta);
  kept.set(withMeta, { blocks, position: state.position, slots });
  return slots;
}

function collectSlots(withMeta) {
  const slots = [];
  const blocks = state.blocks ? rawOf(state.blocks) : [];
  for (let i = 0; i < blocks.length; i++) {
    const block = blocks[i];
    if (!isObject(block)) continue;
    if (block.type === 'meta' && !withMeta) continue;
    const entry = typeEntry(block.type);
    if (!entry) continue;
    const plain = PLAIN_TYPES.has(block.type);
    for (const [holder, field] of entry.textSlots(block)) slots.push({ holder, field, block, index: i, plain });
  }
  return slots;
}
