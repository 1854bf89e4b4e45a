// Generates the benchmark inputs into bench/inputs/ (git-ignored):
//
//   article-5000.article   5,000 blocks of mixed types with ordinary texts, no embedded pictures
//   article-10.article     the first 10 of those blocks, for the keystroke reference
//   big-5000.article       the same 5,000 blocks, five of whose pictures are embedded
//                          5 MB JPEG files as picture data URLs
//   picture-5mb-<n>.jpg    the five embedded pictures
//   picture-20mb.jpg       a 20 MB JPEG for the picture-embedding row
//
//   node bench/gen-article.mjs [--force]
//
// Everything is derived from fixed seeds, so two machines generate the same bytes
// (the JPEG files come from ImageMagick and match for the same ImageMagick version).
// Files that already exist with the expected size are kept; --force makes them anew.
import fs from 'node:fs';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';

const benchDir = path.dirname(fileURLToPath(import.meta.url));
export const inputsDir = path.join(benchDir, 'inputs');

// Ids follow the program's own scheme (clock milliseconds), counted up from a fixed
// moment so that every record has a distinct key in the block list.
const BASE_ID = 1733000000000;

// A small deterministic generator (mulberry32) keeps the article the same on every run.
export function random(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const WORDS = (
  'the of and to in is that for it as was with be by on not he this are or his from at which ' +
  'but have an they you were their one all we can her has there been if more when will would who ' +
  'so no garden river morning market letter window harbour season village council station bridge ' +
  'history weather kitchen journey evening summer winter autumn spring distance country mountain ' +
  'reader writer editor article chapter paragraph heading picture table column version release ' +
  'people travel family school library museum theatre concert festival coffee bread recipe butter ' +
  'quietly slowly quickly carefully early later often rarely always almost nearly simply clearly ' +
  'open close build carry follow measure notice gather answer return arrive describe remember ' +
  'bright narrow ancient modern gentle heavy silver golden northern southern local public private'
).split(' ');

const LANGS = ['const total = items.reduce((sum, item) => sum + item.price, 0);',
  'for (let i = 0; i < rows.length; i++) {', '  console.log(rows[i].name);', '}',
  'function greet(name) {', '  return `Hello, ${name}!`;', 'if (ready && !busy) start();',
  'let cache = new Map();', 'return cache.get(key) ?? fallback;'];

function words(rnd, count) {
  const out = [];
  for (let i = 0; i < count; i++) out.push(WORDS[Math.floor(rnd() * WORDS.length)]);
  return out;
}

function sentence(rnd, min = 6, max = 18) {
  const w = words(rnd, min + Math.floor(rnd() * (max - min + 1)));
  w[0] = w[0][0].toUpperCase() + w[0].slice(1);
  return w.join(' ') + (rnd() < 0.1 ? '?' : '.');
}

// Paragraph markup as the editing surface stores it: plain sentences with, now and
// then, a bold, italic, underlined or linked phrase.
function paragraphMarkup(rnd) {
  const parts = [];
  const n = 1 + Math.floor(rnd() * 5);
  for (let i = 0; i < n; i++) {
    let s = sentence(rnd);
    const r = rnd();
    if (r < 0.12) s = s.replace(/^(\S+ \S+)/, '<b>$1</b>');
    else if (r < 0.2) s = s.replace(/^(\S+)/, '<i>$1</i>');
    else if (r < 0.25) s = s.replace(/^(\S+ \S+)/, '<u>$1</u>');
    else if (r < 0.3) s = s.replace(/(\S+)\.$/, '<a href="https://example.org/notes" target="_blank">$1</a>.');
    parts.push(s);
  }
  return parts.join(' ');
}

// Share of each block type, in percent, close to what a long written article holds.
const MIX = [['paragraph', 52], ['heading', 14], ['list', 12], ['image', 8], ['code', 7], ['table', 7]];

function pickType(rnd) {
  let r = rnd() * 100;
  for (const [type, share] of MIX) {
    if (r < share) return type;
    r -= share;
  }
  return 'paragraph';
}

// One record of each type, with its keys in the order the article file uses.
function makeBlock(type, id, rnd) {
  switch (type) {
    case 'heading':
      return { placeholder: 'Type Heading', id, text: words(rnd, 3 + Math.floor(rnd() * 6)).join(' '),
        level: 1 + Math.floor(rnd() * 4), bold: true, italic: false, underline: false, type };
    case 'paragraph':
      return { placeholder: 'Type Paragraph Here', id, text: paragraphMarkup(rnd),
        fontSize: [14, 16, 16, 16, 18][Math.floor(rnd() * 5)], bold: false, italic: false,
        underline: false, isSelected: false, type };
    case 'code': {
      const lines = [];
      const n = 2 + Math.floor(rnd() * 5);
      for (let i = 0; i < n; i++) lines.push(LANGS[Math.floor(rnd() * LANGS.length)]);
      // Code is stored as the markup of its editable element: lines become <div>s.
      const esc = (s) => s.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
      return { placeholder: '// Code Here', id, text: esc(lines[0]) + lines.slice(1).map((l) => `<div>${esc(l)}</div>`).join(''), type };
    }
    case 'list': {
      const list = [];
      const n = 3 + Math.floor(rnd() * 4);
      for (let i = 0; i < n; i++) list.push({ text: sentence(rnd, 3, 10), id: id * 10 + i });
      return { placeholder: 'Type Paragraph', list, id, selected: '', style: 'none', type };
    }
    case 'table': {
      const data = [];
      const rows = 2 + Math.floor(rnd() * 4);
      for (let r = 0; r < rows; r++) {
        const row = [];
        for (let c = 0; c < 8; c++) row.push({ text: c < 4 ? words(rnd, 1 + Math.floor(rnd() * 3)).join(' ') : 'Type Here' });
        data.push({ row, id: id * 10 + r });
      }
      return { placeholder: 'Type Paragraph', columns: 4, id, data, type, selected: '', row: '' };
    }
    case 'image':
      return { placeholder: 'Type Paragraph', url: '/assets/img/placeholder.png', id, width: 320, height: 320, type };
    default:
      throw new Error(`unknown block type ${type}`);
  }
}

// The article array: the metadata record, then `count` blocks. The first two blocks are
// a heading and a paragraph, so that even a 10-block article has a paragraph to type in.
export function makeArticle(count, seed = 1) {
  const rnd = random(seed);
  const meta = { id: BASE_ID, summary: sentence(rnd, 12, 24), featured: '', author: 'Bench Writer',
    categories: 'travel,food,history', title: 'A long article for measuring', type: 'meta' };
  const blocks = [meta];
  for (let i = 0; i < count; i++) {
    const type = i === 0 ? 'heading' : i === 1 ? 'paragraph' : pickType(rnd);
    blocks.push(makeBlock(type, BASE_ID + 1 + i, rnd));
  }
  return blocks;
}

// A JPEG of exactly `bytes` bytes: an ImageMagick picture (a plasma with grain, which
// compresses like a photograph) made a little smaller than wanted, then padded with
// comment segments right after the start-of-image marker. The result is still a valid
// JPEG that every decoder shows.
export function makeJpeg(file, bytes, { width, height, quality, seed }) {
  if (!force && fs.existsSync(file) && fs.statSync(file).size === bytes) return false;
  const tmp = `${file}.tmp.jpg`;
  execFileSync('convert', ['-seed', String(seed), '-size', `${width}x${height}`, 'plasma:fractal',
    '-attenuate', '0.3', '+noise', 'Gaussian', '-quality', String(quality), tmp]);
  const body = fs.readFileSync(tmp);
  fs.rmSync(tmp);
  fs.writeFileSync(file, padJpeg(body, bytes, path.basename(file)));
  return true;
}

// Pads a JPEG to exactly `bytes` bytes with comment segments right after its
// start-of-image marker.
export function padJpeg(body, bytes, name = 'picture') {
  if (body.length > bytes - 4) throw new Error(`${name}: the picture has ${body.length} bytes, more than ${bytes - 4}`);
  let missing = bytes - body.length;
  const segments = [];
  while (missing > 0) {
    // A segment is its marker (2 bytes), its length field (2 bytes) and at most 65533
    // bytes of payload; a remainder below 4 bytes is folded into the previous segment.
    let size = Math.min(missing, 65537);
    if (missing - size > 0 && missing - size < 4) size -= 4;
    const seg = Buffer.alloc(size, 0x20);
    seg[0] = 0xff; seg[1] = 0xfe; seg.writeUInt16BE(size - 2, 2);
    segments.push(seg);
    missing -= size;
  }
  return Buffer.concat([body.subarray(0, 2), ...segments, body.subarray(2)]);
}

let force = false;

export function generate({ quiet = false } = {}) {
  fs.mkdirSync(inputsDir, { recursive: true });
  const say = (s) => { if (!quiet) console.log(`gen-article: ${s}`); };
  const out = (name) => path.join(inputsDir, name);

  const article = makeArticle(5000);
  const text = JSON.stringify(article);
  fs.writeFileSync(out('article-5000.article'), text);
  fs.writeFileSync(out('article-10.article'), JSON.stringify(article.slice(0, 11)));
  say(`article-5000.article: ${article.length - 1} blocks, ${(text.length / 1e6).toFixed(2)} MB`);

  const pictures = [];
  for (let n = 1; n <= 5; n++) {
    const file = out(`picture-5mb-${n}.jpg`);
    if (makeJpeg(file, 5_000_000, { width: 3400, height: 2550, quality: 92, seed: n })) say(`made ${path.basename(file)}`);
    pictures.push(file);
  }
  if (makeJpeg(out('picture-20mb.jpg'), 20_000_000, { width: 5600, height: 4200, quality: 95, seed: 20 })) say('made picture-20mb.jpg');

  // The big article embeds the five pictures in five picture blocks spread over the article.
  const big = structuredClone(article);
  const images = big.filter((b) => b.type === 'image');
  for (let n = 0; n < 5; n++) {
    const block = images[Math.floor((n + 0.5) * images.length / 5)];
    block.url = 'data:image/png;base64,' + fs.readFileSync(pictures[n]).toString('base64');
  }
  const bigText = JSON.stringify(big);
  fs.writeFileSync(out('big-5000.article'), bigText);
  say(`big-5000.article: ${(bigText.length / 1e6).toFixed(1)} MB`);
  return { dir: inputsDir };
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  force = process.argv.includes('--force');
  generate();
}
