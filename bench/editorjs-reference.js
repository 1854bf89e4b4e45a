// Drives the reference editor for the open_5000 row. The article file's records are
// turned into the reference editor's block data one for one, so both editors show the
// same number of blocks with the same texts:
//
//   heading   -> header (text, level)
//   paragraph -> paragraph (markup as stored)
//   list      -> list, unordered, one item per item
//   code      -> paragraph holding the code markup
//   table     -> list with one item per row, the shown cells joined by " | "
//   picture   -> paragraph naming the picture (the reference set has no picture tool)
//
// The metadata record is not a block in either editor.
'use strict';

function escapeText(s) {
  return String(s).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
}

function toReferenceData(records) {
  const blocks = [];
  for (const r of records) {
    switch (r.type) {
      case 'heading':
        blocks.push({ id: String(r.id), type: 'header', data: { text: escapeText(r.text), level: r.level } });
        break;
      case 'paragraph':
        blocks.push({ id: String(r.id), type: 'paragraph', data: { text: r.text } });
        break;
      case 'code':
        blocks.push({ id: String(r.id), type: 'paragraph', data: { text: r.text } });
        break;
      case 'list':
        blocks.push({ id: String(r.id), type: 'list', data: { style: 'unordered', meta: {},
          items: r.list.map((i) => ({ content: i.text, meta: {}, items: [] })) } });
        break;
      case 'table':
        blocks.push({ id: String(r.id), type: 'list', data: { style: 'unordered', meta: {},
          items: r.data.map((row) => ({ content: row.row.slice(0, r.columns).map((c) => c.text).join(' | '), meta: {}, items: [] })) } });
        break;
      case 'image':
        blocks.push({ id: String(r.id), type: 'paragraph', data: { text: `Picture ${escapeText(r.url.slice(0, 40))}` } });
        break;
      default:
        break;
    }
  }
  return { time: 0, blocks, version: '2.31.7' };
}

const editor = new EditorJS({
  holder: 'editor',
  tools: { header: Header, list: EditorjsList },
  logLevel: 'ERROR',
  minHeight: 0,
});

function afterPaint() {
  return new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)));
}

// From the article's JSON text to every block shown: parse, convert, render, then wait
// until every block element is in the document and a frame has been painted.
window.benchOpen = async function benchOpen(text) {
  await editor.isReady;
  const t0 = performance.now();
  const records = JSON.parse(text);
  const data = toReferenceData(records);
  await editor.render(data);
  const holder = document.getElementById('editor');
  const want = data.blocks.length;
  while (holder.getElementsByClassName('ce-block').length < want) await new Promise((r) => setTimeout(r, 0));
  await afterPaint();
  return { ms: performance.now() - t0, blocks: holder.getElementsByClassName('ce-block').length };
};

window.benchReady = editor.isReady.then(() => true);
