'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadModel, fakeBridge } = require('./load-model.js');

const PREFIX = 'data:image/png;base64,';

test('base64 of the RFC 4648 test vectors', () => {
  const { encode } = loadModel();
  const vectors = [['', ''], ['f', 'Zg=='], ['fo', 'Zm8='], ['foo', 'Zm9v'], ['foob', 'Zm9vYg=='],
    ['fooba', 'Zm9vYmE='], ['foobar', 'Zm9vYmFy']];
  for (const [text, expected] of vectors) {
    assert.equal(encode(new TextEncoder().encode(text)), expected, JSON.stringify(text));
  }
});

test('base64 of every byte value, in each form the bytes can come in', () => {
  const { encode, run } = loadModel();
  const all = Uint8Array.from({ length: 256 }, (_, i) => i);
  const expected = Buffer.from(all).toString('base64');
  const shifted = new Uint8Array(300);
  shifted.set(all, 7);
  const forms = {
    'Uint8Array': all,
    'ArrayBuffer': all.buffer.slice(0),
    'a view into a larger buffer': shifted.subarray(7, 263),
    'DataView': new DataView(shifted.buffer, 7, 256),
    'plain array': Array.from(all),
    'Uint8Array of the page': run('Uint8Array.from({ length: 256 }, (_, i) => i)'),
  };
  for (const [name, bytes] of Object.entries(forms)) assert.equal(encode(bytes), expected, name);
  // The high bytes must not be taken as UTF-8 or as text.
  assert.equal(encode([0xff, 0xfe, 0x80]), '//6A');
});

test('base64 of a large picture in one piece', () => {
  // About 30 MB: too large for a single String.fromCharCode call, and large enough that
  // slices not cut at a multiple of three bytes would put padding inside the text.
  const { encode } = loadModel();
  const bytes = new Uint8Array(30 * 1024 * 1024 + 1);
  for (let i = 0; i < bytes.length; i += 4093) bytes[i] = i & 0xff;
  bytes[bytes.length - 1] = 0xab;
  const text = encode(bytes);
  assert.equal(text.length, Math.ceil(bytes.length / 3) * 4);
  assert.equal(text, Buffer.from(bytes.buffer).toString('base64'));
});

test('the engine\'s own encoder is used where the page has one', () => {
  // Newer engines give Uint8Array a toBase64 method; its standard form must be what
  // comes out, for the right bytes of a view into a larger buffer.
  const { encode, run } = loadModel();
  run(`Uint8Array.prototype.toBase64 = function () { return 'engine:' + this.length + ':' + this[0]; };`);
  const shifted = Uint8Array.from([9, 9, 5, 6, 7]);
  assert.equal(encode(shifted.subarray(2)), 'engine:3:5');
});

test('base64 refuses what is not a sequence of bytes', () => {
  const { encode } = loadModel();
  for (const bad of [null, undefined, 12, 'text', true]) {
    assert.throws(() => encode(bad), { name: 'TypeError', message: /sequence of bytes/ }, String(bad));
  }
});

test('a new picture record: default picture, size, style and HTML form', () => {
  const { editor } = loadModel();
  const image = editor.createBlock('image');
  assert.equal(image.getDim(), 'height: 320px; width: 320px');
  assert.equal(image.getStyle(), 'height: 320px; width: 320px');
  assert.equal(editor.createBlock('image', { width: 10, height: 20 }).getStyle(), 'height: 20px; width: 10px');
  assert.equal(image.render(), "<div class='block __img' ><img  src='/assets/img/placeholder.png' /></div>");
});

test('the picture url is escaped inside its attribute', () => {
  const { editor } = loadModel();
  const cases = [
    [PREFIX + 'iVBORw0KGgo=', PREFIX + 'iVBORw0KGgo='],
    ["x.png' onerror='alert(1)", 'x.png&#39; onerror=&#39;alert(1)'],
    ['a.png?x=1&y="2"<>', 'a.png?x=1&amp;y=&quot;2&quot;&lt;&gt;'],
    // Only embedded pictures and the app's own files, as the view shows them.
    ['http://203.0.113.7/p.png', ''],
    ['//203.0.113.7/p.png', ''],
    ['/\\203.0.113.7/p.png', ''],
    [' java\tscript:alert(1)', ''],
    ['data:text/html,<script>alert(1)</script>', ''],
    [{ toString: () => 'x' }, ''],
  ];
  for (const [url, shown] of cases) {
    assert.equal(editor.createBlock('image', { url }).render(),
      `<div class='block __img' ><img  src='${shown}' /></div>`);
  }
});

test('saveImage embeds the file as a data URL of the type its bytes tell', async () => {
  const png = Uint8Array.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13]);
  const jpeg = Uint8Array.from([0xff, 0xd8, 0xff, 0xe0, 0x00, 0x10, 0x4a, 0x46]);
  const gif = Uint8Array.from([...Buffer.from('GIF89a'), 1, 0, 1, 0]);
  const webp = Uint8Array.from([...Buffer.from('RIFF'), 20, 0, 0, 0, ...Buffer.from('WEBPVP8 ')]);
  const cases = [
    ['/pics/photo.png', png, 'image/png'],
    // A JPEG named .png is still a JPEG.
    ['/pics/photo.png', jpeg, 'image/jpeg'],
    ['/pics/anim.gif', gif, 'image/gif'],
    ['/pics/small.webp', webp, 'image/webp'],
  ];
  for (const [path, bytes, type] of cases) {
    const bridge = fakeBridge({ files: { [path]: bytes } });
    const { editor } = loadModel({ bridge });
    const image = editor.createBlock('image', { id: 5, url: '/assets/img/placeholder.png', width: 100, height: 50 });
    const base64 = Buffer.from(bytes).toString('base64');
    const result = await image.saveImage(null, path);
    assert.equal(result, base64, path);
    assert.equal(JSON.stringify(image),
      `{"placeholder":"Type Paragraph","url":"data:${type};base64,${base64}","id":5,"width":100,"height":50,"type":"image"}`);
    assert.deepEqual(bridge.calls.map((c) => [c.op, ...c.args.map(String)]), [['readBytes', path]]);
  }
});

test('saveImage refuses a file that is no picture it knows, and keeps the record', async () => {
  for (const bytes of [new Uint8Array(0), Uint8Array.of(1, 2, 3), Uint8Array.from(Buffer.from('<svg xmlns="http://www.w3.org/2000/svg"/>')), Uint8Array.from(Buffer.from('GIF87'))]) {
    const bridge = fakeBridge({ files: { '/pics/x': bytes } });
    const { editor } = loadModel({ bridge });
    const image = editor.createBlock('image', { url: '/assets/img/placeholder.png' });
    await assert.rejects(image.saveImage(null, '/pics/x'), /not a PNG, JPEG, GIF or WebP picture/);
    assert.equal(image.url, '/assets/img/placeholder.png');
  }
});

test('saveImage that fails or is cancelled leaves the record as it was', async () => {
  const cases = [
    ['an unreadable file', '/pics/locked.png', (e) => e === '/pics/locked.png: permission denied', ['readBytes']],
    ['a missing file', '/pics/gone.png', (e) => /no such file/.test(e), ['readBytes']],
    ['a closed dialog', null, (e) => e.name === 'AbortError' && /closed without a choice/.test(e.message), []],
  ];
  for (const [name, path, isReason, ops] of cases) {
    const bridge = fakeBridge({ failures: { '/pics/locked.png': '/pics/locked.png: permission denied' } });
    const { editor } = loadModel({ bridge });
    const image = editor.createBlock('image');
    image.url = PREFIX + 'AQID';
    const before = JSON.stringify(image);
    await assert.rejects(image.saveImage(null, path), (e) => isReason(e), name);
    assert.equal(JSON.stringify(image), before, name);
    assert.deepEqual(bridge.calls.map((c) => c.op), ops, name);
  }
});
