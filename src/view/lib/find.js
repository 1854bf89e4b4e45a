// Finding and replacing across every text of the article. Matches are found in the
// texts as the user reads them (tags left out, character references read), and a
// replacement changes only those characters, never the markup's tags.
import { allSlots, formsOf, plainOf } from './texts.js';
import { store } from '../store/article.js';
import { reactive } from 'vue';
import { rawOf } from './values.js';

const escapeMarkup = (text) => text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');

// All texts in their lower-case forms, joined with a character no query holds, so
// that a search is one pass of indexOf over one string. Kept while the list of texts
// and every text stay the same: a keystroke makes it anew, a search after a search
// does not.
const SEPARATOR = '\u0000';
let joined = null;

function joinedTexts(slots) {
  if (joined && joined.slots === slots) {
    let same = true;
    for (let i = 0; i < slots.length; i++) {
      if (rawOf(slots[i].holder)[slots[i].field] !== joined.values[i]) { same = false; break; }
    }
    if (same) return joined;
  }
  const values = new Array(slots.length);
  const lowers = new Array(slots.length);
  const starts = new Int32Array(slots.length + 1);
  let at = 0;
  for (let i = 0; i < slots.length; i++) {
    const forms = formsOf(slots[i]);
    values[i] = rawOf(slots[i].holder)[slots[i].field];
    lowers[i] = forms.lower;
    starts[i] = at;
    at += forms.lower.length + 1;
  }
  starts[slots.length] = at;
  joined = { slots, values, starts, text: lowers.join(SEPARATOR) };
  return joined;
}

// Every match of `query` (case-insensitive): { slot, start, end } in reading order.
export function findAll(query, slots = allSlots()) {
  const matches = [];
  if (!query || query.includes(SEPARATOR)) return matches;
  const needle = query.toLowerCase();
  const { text, starts } = joinedTexts(slots);
  let k = 0;
  for (let at = text.indexOf(needle); at !== -1; at = text.indexOf(needle, at + needle.length)) {
    while (starts[k + 1] <= at) k++;
    matches.push({ slot: slots[k], start: at - starts[k], end: at - starts[k] + needle.length });
  }
  return matches;
}

// The text of `slot` with the characters [start, end) of its plain form replaced.
// In markup, tags inside the span stay (after the replacement), so the formatting
// around a match is never broken.
export function replacedText(slot, ranges, replacement) {
  const text = String(rawOf(slot.holder)[slot.field] ?? '');
  if (slot.plain) {
    let out = text;
    for (const { start, end } of [...ranges].sort((a, b) => b.start - a.start)) out = out.slice(0, start) + replacement + out.slice(end);
    return out;
  }
  const map = [];
  plainOf(text, map);
  let out = text;
  for (const { start, end } of [...ranges].sort((a, b) => b.start - a.start)) {
    const from = map[start][0];
    const to = map[end - 1][1];
    const tags = out.slice(from, to).match(/<[^>]*>/g) || [];
    out = out.slice(0, from) + escapeMarkup(replacement) + tags.join('') + out.slice(to);
  }
  return out;
}

// Replaces the given matches (of one or many texts) as one step of the history.
export function replaceMatches(matches, replacement) {
  const bySlot = new Map();
  for (const match of matches) {
    const key = match.slot;
    if (!bySlot.has(key)) bySlot.set(key, []);
    bySlot.get(key).push(match);
  }
  // Through the reactive records, so that every view showing them follows.
  const changes = [...bySlot].map(([slot, ranges]) => ({
    holder: reactive(slot.holder), field: slot.field, block: reactive(slot.block), value: replacedText(slot, ranges, replacement),
  }));
  store.replaceTexts(changes);
  return changes.length;
}

// Whether the find bar shows, and with the replace row.
// Whether the shortcuts window shows rides along (`help`).
export const findState = reactive({ open: false, replacing: false, asked: 0, help: false });

export function openFind(replacing) {
  findState.open = true;
  findState.replacing = replacing;
  findState.asked++;
}
