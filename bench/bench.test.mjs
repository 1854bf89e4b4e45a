// Checks of the bench's own machinery: that its inputs are what the program itself
// would write, that its pictures are sound JPEG files of the stated size, that its
// figures are computed as documented, and that it leaves no process behind.
//
//   node --test bench/
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { spawnSync } from 'node:child_process';
import { makeArticle, padJpeg } from './gen-article.mjs';
import { median, summarize } from './lib/stats.mjs';
import { spawnTracked, killTree, descendants } from './lib/procs.mjs';

const require = createRequire(import.meta.url);
const { loadModel } = require('../tests/model/load-model.js');

test('a generated article is exactly what the model writes back after opening it', () => {
  const article = makeArticle(400, 3);
  const { editor } = loadModel();
  // Opening rebuilds every record through the block factory; saving writes it with the
  // class's field order. Any key the generator misplaces, adds or forgets shows here.
  const reopened = article.map((element) => editor.createBlock(element.type, element));
  assert.equal(JSON.stringify(reopened), JSON.stringify(article));
  const types = new Set(article.map((r) => r.type));
  assert.deepEqual([...types].sort(), ['code', 'heading', 'image', 'list', 'meta', 'paragraph', 'table']);
  assert.equal(article[0].type, 'meta');
  assert.equal(article[2].type, 'paragraph', 'the typing row types into the block at index 2');
  assert.equal(new Set(article.map((r) => r.id)).size, article.length, 'ids are distinct');
  assert.equal(JSON.stringify(makeArticle(400, 3)), JSON.stringify(article), 'same seed, same article');
});

// Walks the JPEG segment chain up to the start of the scan, as a decoder does.
function jpegSegments(bytes) {
  assert.equal(bytes.readUInt16BE(0), 0xffd8, 'starts with SOI');
  const markers = [];
  let at = 2;
  for (;;) {
    assert.equal(bytes[at], 0xff, `a marker at ${at}`);
    const marker = bytes[at + 1];
    markers.push(marker);
    if (marker === 0xda) return markers; // start of scan: entropy-coded data follows
    at += 2 + bytes.readUInt16BE(at + 2);
  }
}

test('a padded JPEG has the exact size and an intact segment chain', { skip: !hasConvert() }, () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'bench-jpeg-'));
  let body;
  try {
    const base = path.join(dir, 'base.jpg');
    spawnSync('convert', ['-size', '32x32', 'xc:red', base]);
    body = fs.readFileSync(base);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
  // The edge cases of the padding: the smallest segment, one full segment, a remainder
  // under four bytes that must be folded into the segment before, several segments.
  for (const extra of [4, 65537, 65537 + 2, 3 * 65537 + 5]) {
    const data = padJpeg(body, body.length + extra);
    assert.equal(data.length, body.length + extra);
    const markers = jpegSegments(data);
    assert.ok(markers.includes(0xfe), 'padding is held in comment segments');
    assert.deepEqual(markers.filter((m) => m !== 0xfe), jpegSegments(body), 'the picture\'s own segments follow unchanged');
    assert.equal(data.readUInt16BE(data.length - 2), 0xffd9, 'ends with EOI');
  }
  assert.throws(() => padJpeg(body, body.length + 3), /more than/);
});

function hasConvert() {
  return spawnSync('convert', ['-version']).status === 0;
}

test('figures: medians and the ratio of paired runs', () => {
  for (const [values, want] of [[[3, 1, 2], 2], [[4, 1, 3, 2], 2.5], [[NaN, 5], 5], [[], NaN]]) {
    assert.ok(Object.is(median(values), want) || median(values) === want, `median of ${values}`);
  }
  // A slow drift that hits both sides of each pair alike leaves the ratio alone.
  const row = summarize('x', 1.1, { a: [10, 20, 30], b: [5, 10, 15] });
  assert.equal(row.ratio, 2);
  assert.equal(row.runs, 3);
  assert.equal(row.median, 20);
  assert.equal(row.reference_median, 10);
});

test('killTree ends a process together with everything it started', async () => {
  const child = spawnTracked('sh', ['-c', 'sleep 60 & setsid sleep 60 & wait']);
  const until = Date.now() + 5000;
  while (descendants(child.pid).length < 2 && Date.now() < until) await new Promise((r) => setTimeout(r, 20));
  const family = [child.pid, ...descendants(child.pid)];
  assert.ok(family.length >= 3, 'the shell started both sleeps');
  await killTree(child.pid);
  const alive = family.filter((pid) => {
    try {
      process.kill(pid, 0);
      // A zombie has ended; it only waits for its parent to collect it.
      return !/^\S+ \(.*\) Z/.test(fs.readFileSync(`/proc/${pid}/stat`, 'utf8'));
    } catch { return false; }
  });
  assert.deepEqual(alive, []);
});
