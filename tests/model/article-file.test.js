'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadModel, fakeBridge } = require('./load-model.js');

const FILTERS = [{ name: 'Article', extensions: ['article', 'page'] }];
const NOW = 1765843200789;

// Rebuilds an article from parsed file content the way the view does.
const rebuild = (editor, parsed) => parsed.map((element) => editor.createBlock(element.type, element));

// An article as the view leaves it after some editing: every block type, non-ASCII text,
// a line break in a heading, markup in a paragraph, and the transient fields set.
function editedArticle(editor) {
  const meta = editor.createBlock('meta', null);
  Object.assign(meta, { title: 'Über «Blöcke»', summary: 'a "quoted" \\ summary', author: 'Zoë', categories: 'a,b' });
  const heading = editor.createBlock('heading');
  heading.text = 'First line\nsecond <line>';
  const paragraph = editor.createBlock('paragraph');
  paragraph.text = 'Some <b>bold</b> and <a href="https://example.test/a/b">a link</a> 😀';
  const code = editor.createBlock('code');
  code.text = 'const a = 1;<br>\tindented';
  const list = editor.createBlock('list');
  list.addItem();
  list.addItem();
  list.selected = list.list[1];
  const table = editor.createBlock('table');
  table.addRow();
  table.columns = 2;
  table.row = table.data[0];
  table.selected = table.data[0].row[1];
  const image = editor.createBlock('image');
  image.url = 'data:image/png;base64,AQID';
  return [meta, heading, paragraph, code, list, table, image];
}

test('open asks for one article file and gives back its parsed content', async () => {
  const content = '[{"id":1,"summary":"","featured":"","author":"","categories":"","title":"T","type":"meta"}]';
  for (const path of ['/home/u/a.article', '/home/u/a.page']) {
    const bridge = fakeBridge({ openAnswers: [path], files: { [path]: content } });
    const { editor } = loadModel({ bridge });
    const parsed = await editor.open();
    assert.equal(JSON.stringify(parsed), content);
    assert.equal(JSON.stringify(bridge.calls),
      JSON.stringify([{ op: 'pickOpenPath', args: [{ multiple: false, filters: FILTERS }] }, { op: 'readText', args: [path] }]));
  }
});

test('open gives back content of any shape unchecked', async () => {
  for (const content of ['{"a":1}', '42', '[1,"x",null]', '[{"type":"video"}]']) {
    const bridge = fakeBridge({ openAnswers: ['/f.article'], files: { '/f.article': content } });
    const { editor } = loadModel({ bridge });
    assert.equal(JSON.stringify(await editor.open()), content);
  }
});

test('save asks for a path with the filter alone and writes compact JSON there', async () => {
  const bridge = fakeBridge({ saveAnswers: ['/home/u/notes'] });
  const { editor } = loadModel({ bridge, now: NOW });
  const article = [editor.createBlock('meta', null)];
  const path = await editor.save(article);
  // The path comes back exactly as the dialog gave it: no extension is added.
  assert.equal(path, '/home/u/notes');
  assert.equal(JSON.stringify(bridge.calls[0]), JSON.stringify({ op: 'pickSavePath', args: [{ filters: FILTERS }] }));
  assert.equal(JSON.stringify(bridge.writes), JSON.stringify([{ path: '/home/u/notes',
    text: `[{"id":${NOW},"summary":"","featured":"","author":"","categories":"","title":"","type":"meta"}]` }]));
});

test('save writes the records as they stand when the dialog answers', async () => {
  let answer;
  const bridge = fakeBridge();
  bridge.pickSavePath = () => new Promise((resolve) => { answer = resolve; });
  const { editor } = loadModel({ bridge, now: NOW });
  const article = [editor.createBlock('code')];
  const saving = editor.save(article);
  await new Promise((resolve) => setImmediate(resolve));
  article[0].text = 'typed while the dialog was open';
  article.push(editor.createBlock('code'));
  answer('/a.article');
  await saving;
  const written = JSON.parse(bridge.writes[0].text);
  assert.equal(written.length, 2);
  assert.equal(written[0].text, 'typed while the dialog was open');
});

test('a closed dialog rejects with an AbortError and reads or writes nothing', async () => {
  for (const op of ['open', 'save']) {
    const bridge = fakeBridge({ files: { '/x': '[]' } });
    const { editor } = loadModel({ bridge });
    await assert.rejects(op === 'open' ? editor.open() : editor.save([editor.createBlock('meta')]),
      (e) => e.name === 'AbortError' && e.message === 'the dialog was closed without a choice', op);
    assert.deepEqual(bridge.calls.map((c) => c.op), [op === 'open' ? 'pickOpenPath' : 'pickSavePath'], op);
    assert.equal(bridge.writes.length, 0);
  }
});

test('open rejects unreadable files and text that is not JSON', async () => {
  const cases = [
    ['a file that cannot be read', '/locked.article', (e) => e === '/locked.article: permission denied'],
    ['a file that is gone', '/gone.article', (e) => /no such file/.test(e)],
    ['a byte-order mark before valid JSON', '/bom.article', (e) => e.name === 'SyntaxError'],
    ['invalid JSON', '/broken.article', (e) => e.name === 'SyntaxError'],
    ['an empty file', '/empty.article', (e) => e.name === 'SyntaxError'],
    ['several values', '/two.article', (e) => e.name === 'SyntaxError'],
  ];
  const files = { '/bom.article': '\uFEFF[]', '/broken.article': '[{"type":"meta",}]', '/empty.article': '', '/two.article': '[] []' };
  for (const [name, path, isReason] of cases) {
    const bridge = fakeBridge({ openAnswers: [path], files: { ...files }, failures: { '/locked.article': '/locked.article: permission denied' } });
    const { editor } = loadModel({ bridge });
    await assert.rejects(editor.open(), isReason, name);
  }
});

test('a failed write or an article without JSON form rejects, and nothing is written', async () => {
  const cases = [
    ['a failed write', '/ro/a.article', () => [], (e) => e === '/ro/a.article: read-only file system'],
    ['no article at all', '/a.article', () => undefined, (e) => e.name === 'TypeError' && /nothing to save/.test(e.message)],
    ['a value JSON cannot hold', '/a.article', () => [{ id: 1n }], (e) => e.name === 'TypeError'],
  ];
  for (const [name, path, data, isReason] of cases) {
    const bridge = fakeBridge({ saveAnswers: [path], failures: { '/ro/a.article': '/ro/a.article: read-only file system' } });
    const { editor } = loadModel({ bridge });
    await assert.rejects(editor.save(data()), isReason, name);
    assert.equal(bridge.writes.length, 0, name);
  }
});

test('a written article rebuilds through the factory to the same text', async () => {
  const bridge = fakeBridge({ saveAnswers: ['/a.article', '/b.article'] });
  const { editor } = loadModel({ bridge, now: NOW });
  const article = editedArticle(editor);
  await editor.save(article);
  const first = bridge.writes[0].text;

  const reader = loadModel({ bridge: fakeBridge({ openAnswers: ['/a.article'], files: { '/a.article': first } }) });
  const reopened = rebuild(editor, await reader.editor.open());
  // The transient fields are back to their defaults after reading ...
  assert.equal(reopened[4].selected, '');
  assert.equal(reopened[5].selected, '');
  assert.equal(reopened[5].row, '');
  // ... and once the view has set them again as they were, the text is the same.
  reopened[4].selected = reopened[4].list[1];
  reopened[5].row = reopened[5].data[0];
  reopened[5].selected = reopened[5].data[0].row[1];
  await editor.save(reopened);
  assert.equal(bridge.writes[1].text, first);
});

test('the file text: escapes only where JSON needs them, every cell kept, keys in order', async () => {
  const bridge = fakeBridge({ saveAnswers: ['/a.article'] });
  const { editor } = loadModel({ bridge, now: NOW });
  await editor.save(editedArticle(editor));
  const text = bridge.writes[0].text;
  assert.doesNotMatch(text.replace(/"(?:[^"\\]|\\.)*"/g, '""'), /\s/, 'no whitespace outside strings');
  // Non-ASCII text is written as itself; a line break as \n; quote and backslash escaped.
  assert.ok(text.includes('"title":"Über «Blöcke»"'));
  assert.ok(text.includes('😀'));
  assert.ok(text.includes('"text":"First line\\nsecond <line>"'));
  assert.ok(text.includes('"summary":"a \\"quoted\\" \\\\ summary"'));
  assert.ok(text.includes('"text":"const a = 1;<br>\\tindented"'));
  assert.ok(text.includes('href=\\"https://example.test/a/b\\"'));
  // A table showing two columns is written with all eight cells of its row.
  const table = JSON.parse(text)[5];
  assert.equal(table.columns, 2);
  assert.equal(table.data[0].row.length, 8);
  assert.deepEqual(Object.keys(table), ['placeholder', 'columns', 'id', 'data', 'type', 'selected', 'row']);
});

test('unknown keys: dropped from records, kept inside items, rows and cells', async () => {
  const content = JSON.stringify([
    { placeholder: 'old', id: 1, text: 'p', bold: false, italic: false, underline: false, isSelected: true, type: 'paragraph', extra: 'gone' },
    { placeholder: 'old', list: [{ text: 'i', id: 2, note: 'kept' }], id: 3, selected: { text: 'i', id: 2 }, style: 'disc', type: 'list' },
    { columns: 3, id: 4, data: [{ row: [{ text: 'c', align: 'left' }], id: 5, height: 9 }], type: 'table', selected: '', row: '', width: 1 },
  ]);
  const openBridge = fakeBridge({ openAnswers: ['/a.page'], files: { '/a.page': content } });
  const saveBridge = fakeBridge({ saveAnswers: ['/b.page'] });
  const reader = loadModel({ bridge: openBridge }).editor;
  const records = rebuild(reader, await reader.open());
  await loadModel({ bridge: saveBridge }).editor.save(records);
  assert.equal(saveBridge.writes[0].text, JSON.stringify([
    // The paragraph had no fontSize in the file, so it is written without one.
    { placeholder: 'Type Paragraph Here', id: 1, text: 'p', bold: false, italic: false, underline: false, isSelected: false, type: 'paragraph' },
    { placeholder: 'Type Paragraph', list: [{ text: 'i', id: 2, note: 'kept' }], id: 3, selected: '', style: 'disc', type: 'list' },
    { placeholder: 'Type Paragraph', columns: 3, id: 4, data: [{ row: [{ text: 'c', align: 'left' }], id: 5, height: 9 }], type: 'table', selected: '', row: '' },
  ]));
});

test('the model reaches the host only through window.bridge, at the moment of the call', async () => {
  const { editor, context } = loadModel();
  const replacement = fakeBridge({ openAnswers: ['/late.article'], files: { '/late.article': '[]' } });
  context.bridge = replacement;
  assert.equal(JSON.stringify(await editor.open()), '[]');
  delete context.bridge;
  await assert.rejects(editor.open(), /bridge is not available/);
});
