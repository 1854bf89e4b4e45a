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
      "<div class='block __heading' ><h7 style='color : red;font-weight: bold;' >Seven</h7></div>"],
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

test('a style value read from a file as text cannot leave its attribute', () => {
  // A font size held as text lands in the style attribute; it must not close it.
  const html = paragraph({ fontSize: "1px;' onmouseover='alert(1)" }).render();
  assert.equal(html,
    "<div class='block __paragraph' ><p style='font-size: 1px;&#39; onmouseover=&#39;alert(1)px;' ></p></div>");
});

test('a paragraph opened with isSelected true has it false again', () => {
  const p = editor.createBlock('paragraph', { id: 1, text: 'x', isSelected: true });
  assert.equal(p.isSelected, false);
});
