'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadModel } = require('./load-model.js');

const NOW = 1765843200456;

test('a new list: no items, no style of its own, an empty HTML form', () => {
  const { editor } = loadModel();
  const list = editor.createBlock('list');
  assert.equal(list.getStyle(), '');
  assert.equal(list.getListType(), 'list-style-type: none;');
  assert.equal(editor.createBlock('list', { style: 'disc' }).getListType(), 'list-style-type: disc;');
  assert.equal(list.render(), "<div class='block __list' ><ul></ul></div>");
});

test('addItem appends items in order and leaves the selection alone', () => {
  const { editor } = loadModel({ now: NOW });
  const list = editor.createBlock('list');
  list.addItem();
  list.selected = list.list[0];
  list.addItem();
  list.list[1].text = 'second <i>item</i>';
  assert.equal(JSON.stringify(list.list),
    `[{"text":"Type Here","id":${NOW}},{"text":"second <i>item</i>","id":${NOW}}]`);
  assert.equal(list.selected, list.list[0]);
  assert.equal(list.render(),
    "<div class='block __list' ><ul><li>Type Here</li><li>second <i>item</i></li></ul></div>");
});

test('a new table: four columns, no rows, an empty HTML form', () => {
  const { editor } = loadModel();
  const table = editor.createBlock('table');
  assert.equal(table.getStyle(), '');
  assert.equal(table.render(), "<div class='block __table' ><table></table></div>");
});

test('addRow appends rows of eight cells, whatever the column count', () => {
  const { editor } = loadModel({ now: NOW });
  const table = editor.createBlock('table');
  table.columns = 2;
  table.addRow();
  table.columns = 4;
  table.addRow();
  const cells = Array(8).fill('{"text":"Type Here"}').join(',');
  assert.equal(JSON.stringify(table.data),
    `[{"row":[${cells}],"id":${NOW}},{"row":[${cells}],"id":${NOW}}]`);
  assert.equal(table.selected, '');
  assert.equal(table.row, '');
});

test('render shows the first `columns` cells of each row and keeps the rest', () => {
  const { editor } = loadModel();
  const table = editor.createBlock('table');
  table.addRow();
  table.addRow();
  table.data[0].row.forEach((cell, i) => { cell.text = `a${i}`; });
  table.data[1].row.forEach((cell, i) => { cell.text = `b${i}`; });
  const tds = (prefix, n) => Array.from({ length: n }, (_, i) => `<td>${prefix}${i}</td>`).join('');
  const form = (n) => `<div class='block __table' ><table><tr>${tds('a', n)}</tr><tr>${tds('b', n)}</tr></table></div>`;
  for (const columns of [4, 2, 8, 3]) {
    table.columns = columns;
    assert.equal(table.render(), form(columns), `columns ${columns}`);
  }
  assert.equal(table.data[0].row.length, 8);
  assert.equal(table.data[1].row[7].text, 'b7');
});

test('rows from a file with fewer cells than `columns` are padded, never past the longest row', () => {
  const { editor } = loadModel();
  const cases = [
    [{ columns: 4, data: [{ row: [{ text: 'a' }, { text: 'b' }, { text: 'c' }], id: 1 }, { row: [{ text: 'd' }], id: 2 }] },
      '<tr><td>a</td><td>b</td><td>c</td></tr><tr><td>d</td><td></td><td></td></tr>'],
    // A huge column count shows no more columns than the widest row has.
    [{ columns: 1e9, data: [{ row: [{ text: 'a' }, { text: 'b' }], id: 1 }] }, '<tr><td>a</td><td>b</td></tr>'],
    // A row without cells, a cell without text and a column count held as text.
    [{ columns: '2', data: [{ id: 1 }, { row: [{}, { text: 'x' }], id: 2 }] },
      '<tr><td></td><td></td></tr><tr><td></td><td>x</td></tr>'],
    // No data and no column count: no rows, no cells.
    [{}, ''],
    [{ data: [{ row: [{ text: 'a' }], id: 1 }] }, '<tr></tr>'],
  ];
  for (const [fields, rows] of cases) {
    assert.equal(editor.createBlock('table', fields).render(),
      `<div class='block __table' ><table>${rows}</table></div>`, JSON.stringify(fields));
  }
});

test('a list or table opened without its array can still grow', () => {
  const { editor } = loadModel({ now: NOW });
  const list = editor.createBlock('list', { id: 1 });
  assert.equal(list.render(), "<div class='block __list' ><ul></ul></div>");
  list.addItem();
  assert.equal(JSON.stringify(list), `{"placeholder":"Type Paragraph","list":[{"text":"Type Here","id":${NOW}}],"id":1,"selected":"","type":"list"}`);
  const table = editor.createBlock('table', { id: 1, columns: 2 });
  table.addRow();
  assert.equal(table.data.length, 1);
  assert.deepEqual(Object.keys(table), ['placeholder', 'columns', 'id', 'data', 'type', 'selected', 'row']);
});

test('transient pieces are written as copies and reset on reading', () => {
  const { editor } = loadModel({ now: NOW });
  const list = editor.createBlock('list');
  list.addItem();
  list.addItem();
  list.list[1].text = 'two';
  list.selected = list.list[1];
  const table = editor.createBlock('table');
  table.addRow();
  table.data[0].row[2].text = 'clicked';
  table.row = table.data[0];
  table.selected = table.data[0].row[2];

  const listText = JSON.stringify(list);
  assert.equal(listText,
    `{"placeholder":"Type Paragraph","list":[{"text":"Type Here","id":${NOW}},{"text":"two","id":${NOW}}],` +
    `"id":${NOW},"selected":{"text":"two","id":${NOW}},"style":"none","type":"list"}`);
  const tableText = JSON.stringify(table);
  // The clicked cell appears three times: in its row, in the copy under `row`, under `selected`.
  assert.equal(tableText.split('"clicked"').length - 1, 3);
  assert.ok(tableText.endsWith(`"type":"table","selected":{"text":"clicked"},"row":${JSON.stringify(table.data[0])}}`));

  const reopenedList = editor.createBlock('list', JSON.parse(listText));
  assert.equal(reopenedList.selected, '');
  assert.equal(reopenedList.list.length, 2);
  const reopenedTable = editor.createBlock('table', JSON.parse(tableText));
  assert.equal(reopenedTable.selected, '');
  assert.equal(reopenedTable.row, '');
  assert.equal(JSON.stringify(reopenedTable.data), JSON.stringify(table.data));
});
