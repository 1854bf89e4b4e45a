// Makes docs/export-example.png (a sample article exported as HTML, opened in Chromium)
// and prints the same article's Markdown export:
//
//   node tools/export-example.mjs > /tmp/example.md
import fs from 'node:fs';
import { startServer, launchBrowser, openEditor } from '../tests/page/harness.mjs';
const server = await startServer(); const browser = await launchBrowser();
const { page, context } = await openEditor(browser, server);
const pic = fs.readFileSync(new URL('../src/assets/img/placeholder.png', import.meta.url)).toString('base64');
const article = [
  { id: 1, summary: 'How harbour seals spend a winter day.', featured: '', author: 'Ann Lee', categories: 'nature, coast', title: 'Seals in Winter', type: 'meta' },
  { placeholder: 'Type Heading', id: 2, text: 'Seals in Winter', level: 1, bold: true, italic: false, underline: false, type: 'heading' },
  { placeholder: 'Type Paragraph Here', id: 3, text: 'Harbour seals haul out on the <b>sandbanks</b> at low tide and rest for hours. Read more at <a href="https://seals.example.org/" target="_blank">seals.example.org</a>.', fontSize: 16, bold: false, italic: false, underline: false, isSelected: false, type: 'paragraph' },
  { placeholder: 'Type Paragraph', list: [{ text: 'Count them at <i>low</i> tide', id: 4 }, { text: 'Keep 100 m away', id: 5 }], id: 6, selected: '', style: 'none', type: 'list' },
  { placeholder: 'Type Paragraph', columns: 2, id: 7, data: [{ row: [{ text: 'Month' }, { text: 'Seals seen' }, ...Array(6).fill({ text: '' })], id: 8 }, { row: [{ text: 'December' }, { text: '42' }, ...Array(6).fill({ text: '' })], id: 9 }], type: 'table', selected: '', row: '' },
  { placeholder: '// Code Here', id: 10, text: 'count = sum(day.seals for day in winter)', type: 'code' },
  { placeholder: 'Type Paragraph', url: `data:image/png;base64,${pic}`, id: 11, width: 320, height: 320, type: 'image' },
];
const exportTo = (path) => page.evaluate(async ([path, text]) => {
  window.__fake.files['/s.article'] = text; window.__fake.openAnswers.push('/s.article');
  window.openBlocks();
  while (!document.querySelector('.__page')) await new Promise((r) => setTimeout(r, 20));
  window.__fake.saveAnswers.push(path);
  document.dispatchEvent(new KeyboardEvent('keydown', { key: 'E', ctrlKey: true, shiftKey: true }));
  for (;;) { const e = window.__fake.exports.find((x) => x.path === path); if (e) return e.text; if (window.__fake.files[path] && typeof window.__fake.files[path] === 'string' && window.__fake.writes.some((w) => w.path === path)) return window.__fake.files[path]; await new Promise((r) => setTimeout(r, 20)); }
}, [path, JSON.stringify(article)]);
const html = await exportTo('/out/seals.html');
const md = await exportTo('/out/seals.md');
process.stdout.write(md);
const view = await context.newPage();
await view.setViewportSize({ width: 1000, height: 900 });
await view.setContent(html);
await view.screenshot({ path: new URL('../docs/export-example.png', import.meta.url).pathname, fullPage: false });
await context.close(); await browser.close(); await server.close();
