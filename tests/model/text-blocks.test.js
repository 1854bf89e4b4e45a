'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadModel } = require('./load-model.js');

const { editor } = loadModel();
const heading = (fields) => Object.assign(editor.createBlock('heading'), fields);
const paragraph = (fields) => Object.assign(editor.createBlock('paragraph'), fields);

test('heading style: the level table, then bold, italic and underline', () => {
  const cases = [
    [{}, 'font-size: 28px;font-weight: bold;'],
    [{ level: 1, bold: false, italic: true }, 'font-size: 36px;font-style: italic;'],
    [{ level: 2 }, 'font-size: 32px;font-weight: bold;'],
    [{ level: 4, bold: false }, 'font-size: 24px;'],
    [{ level: 5, underline: true }, 'font-size: 18px;font-weight: bold;text-decoration-line: underline;'],
    [{ level: 6, italic: true, underline: true },
      'font-size: 16px;font-weight: bold;font-style: italic;text-decoration-line: underline;'],
    // Only the numbers 1 to 6 match; anything else takes the last row.
    [{ level: 7 }, 'color : red;font-weight: bold;'],
    [{ level: 0, bold: false }, 'color : red;'],
    [{ level: '3' }, 'color : red;font-weight: bold;'],
    [{ level: 3.5 }, 'color : red;font-weight: bold;'],
    [{ level: undefined, bold: undefined, italic: 1 }, 'color : red;font-style: italic;'],
  ];
  for (const [fields, style] of cases) {
    assert.equal(heading(fields).getStyle(), style, JSON.stringify(fields));
  }
});

test('heading parts of the style are operations of their own', () => {
  const h = heading({ level: 5, bold: false, italic: true, underline: true });
  assert.equal(h.getLevel(), 'font-size: 18px;');
  assert.equal(h.getBold(), '');
  assert.equal(h.getItalic(), 'font-style: italic;');
  assert.equal(h.getUnderline(), 'text-decoration-line: underline;');
});

test('paragraph style: the font size, then the flags', () => {
  const cases = [
    [{}, 'font-size: 16px;'],
    [{ fontSize: 24, italic: true, underline: true },
      'font-size: 24px;font-style: italic;text-decoration-line: underline;'],
    [{ fontSize: 12, bold: true }, 'font-size: 12px;font-weight: bold;'],
    // No value: a declaration that carries no valid size, so the browser ignores it.
    [{ fontSize: undefined }, 'font-size: px;'],
  ];
  for (const [fields, style] of cases) {
    assert.equal(paragraph(fields).getStyle(), style, JSON.stringify(fields));
  }
  assert.equal(paragraph({ fontSize: 28 }).getFont(), 'font-size: 28px;');
});

test('a code block has no style', () => {
  for (const text of ['', 'let a = 1;', '<b>x</b>']) {
    assert.equal(editor.createBlock('code', { text }).getStyle(), '');
  }
});

test('HTML forms of the text blocks', () => {
  const cases = [
    [heading({}), "<div class='block __heading' ><h3 style='font-size: 28px;font-weight: bold;' ></h3></div>"],
    [heading({ level: 7, text: 'Seven' }),
      "<div class='block __heading' ><h3 style='color : red;font-weight: bold;' >Seven</h3></div>"],
    [heading({ level: 1, bold: false, text: 'Title' }),
      "<div class='block __heading' ><h1 style='font-size: 36px;' >Title</h1></div>"],
    [paragraph({}), "<div class='block __paragraph' ><p style='font-size: 16px;' ></p></div>"],
    // Paragraph and code text is markup and stays markup.
    [paragraph({ text: 'a <b>bold</b> &amp; <a href="https://x.test/?a=1&b=2">link</a>' }),
      "<div class='block __paragraph' ><p style='font-size: 16px;' >a <b>bold</b> &amp; <a href=\"https://x.test/?a=1&b=2\">link</a></p></div>"],
    [editor.createBlock('code', { text: 'if (a &lt; b) {<br>}' }),
      "<div class='block __code' ><code>if (a &lt; b) {<br>}</code></div>"],
    [editor.createBlock('code'), "<div class='block __code' ><code></code></div>"],
  ];
  for (const [record, html] of cases) assert.equal(record.render(), html);
});

test('a heading\'s text is plain text: its HTML form escapes it', () => {
  const cases = [
    ['a < b', 'a &lt; b'],
    ['<script>alert(1)</script>', '&lt;script&gt;alert(1)&lt;/script&gt;'],
    ['Tom & Jerry', 'Tom &amp; Jerry'],
    ['"quoted" and \'single\'', '&quot;quoted&quot; and &#39;single&#39;'],
    ['&amp; stays visible as typed', '&amp;amp; stays visible as typed'],
    ['line\nbreak', 'line\nbreak'],
  ];
  for (const [text, inner] of cases) {
    assert.equal(heading({ text }).render(),
      `<div class='block __heading' ><h3 style='font-size: 28px;font-weight: bold;' >${inner}</h3></div>`);
  }
});

test('style-making fields from a file make only their own declaration', () => {
  // Each field lands in a style string or a tag; a value from a file that is not what
  // the toolbars make must neither add declarations nor leave its attribute, and the
  // record keeps the value it was given.
  const image = (fields) => Object.assign(editor.createBlock('image'), fields);
  const list = (fields) => Object.assign(editor.createBlock('list'), fields);
  const cases = [
    [paragraph({ fontSize: "1px;' onmouseover='alert(1)" }), (r) => r.getFont(), 'font-size: 16px;'],
    [paragraph({ fontSize: '16px; background-image: url(http://203.0.113.7/a.png)' }), (r) => r.getFont(), 'font-size: 16px;'],
    [paragraph({ fontSize: '24' }), (r) => r.getFont(), 'font-size: 24px;'],
    [paragraph({ fontSize: 20 }), (r) => r.getFont(), 'font-size: 20px;'],
    [paragraph({ fontSize: 500 }), (r) => r.getFont(), 'font-size: 16px;'],
    [paragraph({ fontSize: Infinity }), (r) => r.getFont(), 'font-size: 16px;'],
    [paragraph({ fontSize: { toString: () => '12px;position:fixed' } }), (r) => r.getFont(), 'font-size: 16px;'],
    [list({ style: 'disc; background: url(http://203.0.113.7/l.png)' }), (r) => r.getListType(), 'list-style-type: none;'],
    [list({ style: 'lower-roman' }), (r) => r.getListType(), 'list-style-type: lower-roman;'],
    [image({ width: '10px; position: fixed; inset: 0', height: 40 }), (r) => r.getDim(), 'height: 40px; width: 320px'],
    [image({ width: NaN, height: -5 }), (r) => r.getDim(), 'height: 320px; width: 320px'],
    [heading({ level: '1 onmouseover=alert(1)' }), (r) => r.render(), "<div class='block __heading' ><h3 style='color : red;font-weight: bold;' ></h3></div>"],
    [heading({ level: '1><img src=x onerror=alert(1)><h1' }), (r) => r.render(), "<div class='block __heading' ><h3 style='color : red;font-weight: bold;' ></h3></div>"],
    [heading({ level: 7 }), (r) => r.render(), "<div class='block __heading' ><h3 style='color : red;font-weight: bold;' ></h3></div>"],
    [heading({ level: 6 }), (r) => r.render(), "<div class='block __heading' ><h6 style='font-size: 16px;font-weight: bold;' ></h6></div>"],
  ];
  for (const [record, make, expected] of cases) assert.equal(make(record), expected, JSON.stringify(record));
  assert.equal(paragraph({ fontSize: '16px; x' }).fontSize, '16px; x');
});

test('a paragraph opened with isSelected true has it false again', () => {
  const p = editor.createBlock('paragraph', { id: 1, text: 'x', isSelected: true });
  assert.equal(p.isSelected, false);
});
