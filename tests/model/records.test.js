'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadModel, keysOf } = require('./load-model.js');

const NOW = 1765843200123; // needs more than 32 bits, as every real clock value does

// Each type's record as the factory makes it without a source, written as the file does.
const fresh = {
  meta: '{"id":NOW,"summary":"","featured":"","author":"","categories":"","title":"","type":"meta"}',
  heading: '{"placeholder":"Type Heading","id":NOW,"text":"","level":3,"bold":true,"italic":false,"underline":false,"type":"heading"}',
  paragraph: '{"placeholder":"Type Paragraph Here","id":NOW,"text":"","fontSize":16,"bold":false,"italic":false,"underline":false,"isSelected":false,"type":"paragraph"}',
  code: '{"placeholder":"// Code Here","id":NOW,"text":"","type":"code"}',
  list: '{"placeholder":"Type Paragraph","list":[],"id":NOW,"selected":"","style":"none","type":"list"}',
  table: '{"placeholder":"Type Paragraph","columns":4,"id":NOW,"data":[],"type":"table","selected":"","row":""}',
  image: '{"placeholder":"Type Paragraph","url":"/assets/img/placeholder.png","id":NOW,"width":320,"height":320,"type":"image"}',
};

// A full source for every type, with each saved field set to something other than its
// default, plus every field that must never be copied.
const source = {
  meta: { id: 7, summary: 's', featured: 'data:image/png;base64,AA==', author: 'a', categories: 'x,y', title: 't', type: 'heading' },
  heading: { placeholder: 'P', id: 7, text: 'T', level: 1, bold: false, italic: true, underline: true, type: 'code' },
  paragraph: { placeholder: 'P', id: 7, text: '<b>T</b>', fontSize: 24, bold: true, italic: true, underline: true, isSelected: true, type: 'code' },
  code: { placeholder: 'P', id: 7, text: 'x &lt; y', type: 'paragraph' },
  list: { placeholder: 'P', list: [{ text: 'one', id: 1, extra: true }], id: 7, selected: { text: 'one', id: 1 }, style: 'disc', type: 'table' },
  table: { placeholder: 'P', columns: 2, id: 7, data: [{ row: [{ text: 'c' }], id: 1 }], type: 'list', selected: { text: 'c' }, row: { row: [], id: 1 } },
  image: { placeholder: 'P', url: 'data:image/png;base64,AA==', id: 7, width: 10, height: 20, type: 'meta' },
};

// What the factory makes of that source: saved fields copied, everything else default.
const fromSource = {
  meta: '{"id":7,"summary":"s","featured":"data:image/png;base64,AA==","author":"a","categories":"x,y","title":"t","type":"meta"}',
  heading: '{"placeholder":"Type Heading","id":7,"text":"T","level":1,"bold":false,"italic":true,"underline":true,"type":"heading"}',
  paragraph: '{"placeholder":"Type Paragraph Here","id":7,"text":"<b>T</b>","fontSize":24,"bold":true,"italic":true,"underline":true,"isSelected":false,"type":"paragraph"}',
  code: '{"placeholder":"// Code Here","id":7,"text":"x &lt; y","type":"code"}',
  list: '{"placeholder":"Type Paragraph","list":[{"text":"one","id":1,"extra":true}],"id":7,"selected":"","style":"disc","type":"list"}',
  table: '{"placeholder":"Type Paragraph","columns":2,"id":7,"data":[{"row":[{"text":"c"}],"id":1}],"type":"table","selected":"","row":""}',
  image: '{"placeholder":"Type Paragraph","url":"data:image/png;base64,AA==","id":7,"width":10,"height":20,"type":"image"}',
};

// What is left of a record made from an empty source: only the fields it never copies.
const fromEmpty = {
  meta: '{"type":"meta"}',
  heading: '{"placeholder":"Type Heading","type":"heading"}',
  paragraph: '{"placeholder":"Type Paragraph Here","isSelected":false,"type":"paragraph"}',
  code: '{"placeholder":"// Code Here","type":"code"}',
  list: '{"placeholder":"Type Paragraph","selected":"","type":"list"}',
  table: '{"placeholder":"Type Paragraph","type":"table","selected":"","row":""}',
  image: '{"placeholder":"Type Paragraph","type":"image"}',
};

test('the factory makes each type with its defaults in field order', () => {
  const { editor } = loadModel({ now: NOW });
  for (const [type, expected] of Object.entries(fresh)) {
    const text = expected.replace('NOW', String(NOW));
    assert.equal(JSON.stringify(editor.createBlock(type)), text, type);
    assert.equal(JSON.stringify(editor.createBlock(type, null)), text, `${type} with null`);
  }
});

test('setData copies the saved fields and never type, placeholder or transient fields', () => {
  const { editor } = loadModel({ now: NOW });
  for (const type of Object.keys(fresh)) {
    assert.equal(JSON.stringify(editor.createBlock(type, source[type])), fromSource[type], type);
  }
});

test('a saved field that the source lacks is left without a value and out of the file', () => {
  const { editor } = loadModel({ now: NOW });
  for (const type of Object.keys(fresh)) {
    const record = editor.createBlock(type, {});
    assert.equal(JSON.stringify(record), fromEmpty[type], type);
    // The key still exists, in its place: nothing is added later.
    assert.deepEqual(Object.keys(record), keysOf(editor.createBlock(type)), `${type} key order`);
  }
});

test('falsy sources mean no source; a source is taken whole, not merged', () => {
  const { editor } = loadModel({ now: NOW });
  for (const none of [undefined, null, false, 0, '']) {
    assert.equal(JSON.stringify(editor.createBlock('heading', none)),
      fresh.heading.replace('NOW', String(NOW)), `source ${JSON.stringify(none)}`);
  }
  // A partial source does not keep the defaults of the fields it lacks.
  assert.equal(JSON.stringify(editor.createBlock('paragraph', { text: 'x' })),
    '{"placeholder":"Type Paragraph Here","text":"x","isSelected":false,"type":"paragraph"}');
});

test('values are copied as they are, without checks or conversions', () => {
  const { editor } = loadModel();
  const odd = { id: '12', level: '2', bold: 'yes', italic: null, underline: 0, text: 5 };
  const record = editor.createBlock('heading', odd);
  assert.equal(JSON.stringify(record),
    '{"placeholder":"Type Heading","id":"12","text":5,"level":"2","bold":"yes","italic":null,"underline":0,"type":"heading"}');
  // The arrays of a list or table are the source's own, not copies.
  const items = [{ text: 'a', id: 1 }];
  assert.equal(editor.createBlock('list', { list: items }).list, items);
});

test('only the seven exact type names make a record', () => {
  const { editor } = loadModel();
  for (const type of ['Heading', 'HEADING', '', ' heading', 'img', 'block', null, undefined, 3, {}, ['heading']]) {
    assert.equal(editor.createBlock(type), undefined, `type ${String(type)}`);
    assert.equal(editor.createBlock(type, { id: 1, type: 'heading' }), undefined);
  }
});

test('isBlock is true for heading and paragraph only', () => {
  const { editor } = loadModel();
  const cases = [['heading', true], ['paragraph', true], ['code', false], ['meta', false],
    ['list', false], ['table', false], ['image', false], ['Heading', false], [undefined, false]];
  for (const [type, expected] of cases) assert.equal(editor.isBlock(type), expected, String(type));
});

test('ids come from the clock; records of the same millisecond share it', () => {
  const fixed = loadModel({ now: NOW }).editor;
  const a = fixed.createBlock('paragraph');
  const b = fixed.createBlock('code');
  assert.equal(a.id, NOW);
  assert.equal(a.id, b.id);
  // Without a fixed clock the id is the real time in whole milliseconds.
  const before = Date.now();
  const id = loadModel().editor.createBlock('meta').id;
  assert.ok(Number.isInteger(id) && id >= before && id <= Date.now() && id > 2 ** 32);
});

test('the script loads as a classic script beside the browser\'s own Image', () => {
  // In a page, window.Image is the browser's configurable element constructor. The
  // model's class must still load, and bare `Image` must name the picture block class.
  function BrowserImage() {}
  const { run, Image, context } = loadModel({
    globals: { Image: { value: BrowserImage, writable: true, configurable: true, enumerable: false } },
  });
  assert.equal(run('new Image().type'), 'image');
  assert.equal(run('typeof Image.prototype.saveImage'), 'function');
  assert.notEqual(Image, BrowserImage);
  // The class is a lexical global only; window.Image is left to the browser.
  assert.equal(context.Image, BrowserImage);
  assert.equal(typeof context._arrayBufferToBase64, 'function');
  for (const name of ['Meta', 'Heading', 'Paragraph', 'Code', 'List', 'Table', 'Editor']) {
    assert.equal(run(`typeof ${name}`), 'function', name);
  }
});

test('the model touches no DOM', () => {
  // The context has no document at all; making and rendering every type must still work.
  const { editor, run } = loadModel();
  assert.equal(run('typeof document'), 'undefined');
  for (const type of Object.keys(fresh)) {
    const record = editor.createBlock(type);
    assert.equal(typeof record.render(), 'string');
    assert.equal(typeof record.getStyle(), 'string');
  }
});

test('the metadata record has no style and no HTML form', () => {
  const { editor } = loadModel();
  const meta = editor.createBlock('meta', { title: '<b>t</b>' });
  assert.equal(meta.getStyle(), '');
  assert.equal(meta.render(), '');
});
