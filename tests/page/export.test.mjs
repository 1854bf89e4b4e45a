// Publishing: an article exported as one HTML file that runs nothing and loads nothing
// whatever the article held, as Markdown whose structure matches the article, and the
// export's place in the file menu.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import MarkdownIt from 'markdown-it';
import { useEditor, openArticle, sampleArticle, createArticle, article } from './editor-steps.mjs';
import { blockArticle, metaArticles } from '../fixtures/hostile/articles.mjs';
import { launchBrowser, screenshot } from './harness.mjs';

const editor = useEditor();
const dot = 'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';
const jpeg = Buffer.from([0xff, 0xd8, 0xff, 0xe0, 0, 16, 74, 70, 73, 70, 0]).toString('base64');

// The text an export to `path` writes, through the page's own export code.
async function exported(page, path) {
  return page.evaluate(async (path) => {
    const before = window.__fake.writes.length + window.__fake.exports.length;
    window.__fake.saveAnswers.push(path);
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'E', ctrlKey: true, shiftKey: true, cancelable: true }));
    const deadline = Date.now() + 20000;
    while (window.__fake.writes.length + window.__fake.exports.length === before) {
      if (Date.now() > deadline) throw new Error('the export wrote nothing');
      await new Promise((r) => setTimeout(r, 20));
    }
    const e = window.__fake.exports.find((x) => x.path === path);
    return e ? { text: e.text, pictures: e.pictures } : { text: window.__fake.writes.at(-1).text, pictures: [] };
  }, path);
}

function articleWithPictures() {
  const a = sampleArticle();
  a[0].featured = `data:image/png;base64,${dot}`;
  a[6].url = `data:image/jpeg;base64,${jpeg}`;
  return a;
}

describe('export as HTML', { timeout: 240_000 }, () => {
  test('one UTF-8 document: metadata in the head, featured picture first, blocks in order, stable', async () => {
    const { page } = await editor();
    await openArticle(page, '/a.article', articleWithPictures());
    const { text } = await exported(page, '/out/a.html');
    assert.ok(text.startsWith('<!doctype html>\n'));
    assert.match(text, /<meta charset="utf-8">/);
    assert.match(text, /<title>Sample<\/title>/);
    assert.match(text, /<meta name="description" content="A summary">/);
    assert.match(text, /<meta name="author" content="Ann">/);
    assert.match(text, /<meta name="keywords" content="news, tech">/);
    const order = ['class="featured" src="data:image/png', 'The heading', 'Some <b>bold</b> words', 'first', '<td>a</td>', 'let x = 1;', 'src="data:image/jpeg'];
    const at = order.map((piece) => text.indexOf(piece));
    assert.ok(at.every((n, i) => n > 0 && (i === 0 || n > at[i - 1])), JSON.stringify(at));
    assert.ok(text.indexOf('<article>') < at[0]);
    assert.equal((await exported(page, '/out/b.html')).text, text, 'the same bytes every time');
  });

  // A long picture leaves the markup for the checks and comes back after them (the
  // export would crawl otherwise); what comes back must be the article's own bytes, and
  // a picture the checks drop must stay dropped.
  test('long embedded pictures come out byte for byte, in records and in text, and bad ones stay out', async () => {
    const { page } = await editor();
    const long = (seed) => Buffer.from(Array.from({ length: 3000 }, (_, i) => (i * seed) % 256)).toString('base64');
    const [record, inText, asText, bad, svg] = [long(7), long(11), long(13), long(17), long(19)];
    const a = sampleArticle();
    a[6].url = `data:image/png;base64,${record.slice(0, 2000)}\n${record.slice(2000)}`;
    a[2].text = `Look <img src="data:image/jpeg;base64,${inText}"> at data:image/gif;base64,${asText} ` +
      `and <img src="data:image/png;name=x;base64,${bad}"> <img src="data:image/svg+xml;base64,${svg}"> VeltoPicture0N0E`;
    await openArticle(page, '/long.article', a);
    const { text } = await exported(page, '/out/long.html');
    assert.ok(text.includes(`src="${a[6].url}"`), 'the picture record');
    assert.ok(text.includes(`<img src="data:image/jpeg;base64,${inText}">`), 'the picture in a text');
    assert.ok(text.includes(` at data:image/gif;base64,${asText} and `), 'the address as text');
    assert.ok(!text.includes(bad) && !text.includes(svg), 'a picture the checks drop');
    assert.ok(text.includes('VeltoPicture0N0E'), 'a text that looks like a stand-in');
    assert.equal((await exported(page, '/out/long2.html')).text, text, 'the same bytes every time');
  });

  test('a fresh article exports the same bytes every time', async () => {
    const { page } = await editor();
    await createArticle(page);
    const first = await exported(page, '/out/fresh.html');
    assert.equal((await exported(page, '/out/fresh2.html')).text, first.text);
    assert.match(first.text, /<article>\n\n<\/article>/);
  });

  // The texts are cleaned apart from the block's form, which is made from the record
  // itself; the article must come out of an export exactly as it went in.
  test('the article is left as it was, texts and missing fields alike', async () => {
    const { page } = await editor();
    const a = sampleArticle();
    a[3].list = [{ id: 41, text: 'kept <b>bold</b>' }, { id: 42 }];
    a[4].data = [{ row: [{ text: 'a' }, { id: 7 }] }];
    await openArticle(page, '/same.article', a);
    const before = await article(page);
    const { text } = await exported(page, '/out/same.html');
    assert.ok(text.includes('<li>kept <b>bold</b></li><li></li>'), 'the items');
    assert.deepEqual(await article(page), before);
    assert.deepEqual(await page.evaluate(() => Object.keys(document.querySelector('#app')._vnode.component.proxy.blocks[3].list[1])), ['id']);
  });
});

describe('exports of hostile articles run nothing and load nothing', { timeout: 600_000 }, () => {
  let browser;
  let tracker;
  let requests = [];
  before(async () => {
    browser = await launchBrowser();
    // A loopback server that every export is opened from and that records every request.
    tracker = http.createServer((req, res) => {
      requests.push(req.url);
      if (req.url.startsWith('/export')) { res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' }); res.end(tracker.page); return; }
      res.writeHead(404); res.end();
    });
    await new Promise((r) => tracker.listen(0, '127.0.0.1', r));
  });
  after(async () => { await browser?.close(); await new Promise((r) => tracker.close(r)); });

  // Opens `html` as a page of its own and reports what ran and what it asked for.
  async function openExport(html, name) {
    tracker.page = html;
    requests = [];
    const context = await browser.newContext();
    const page = await context.newPage();
    const outside = [];
    const dialogs = [];
    page.on('request', (r) => { if (!r.url().startsWith('data:')) outside.push(r.url()); });
    page.on('dialog', (d) => { dialogs.push(d.message()); d.dismiss(); });
    await page.addInitScript(() => {
      window.__ran = [];
      Object.defineProperty(window, '__pwned', { value: (id) => window.__ran.push(String(id)) });
      addEventListener('message', (e) => window.__ran.push(String(e.data)));
    });
    await page.goto(`http://127.0.0.1:${tracker.address().port}/export/${name}`);
    await page.waitForLoadState('networkidle');
    // Touch what a handler could wait for.
    await page.mouse.move(100, 100);
    await page.mouse.move(300, 300);
    const ran = await page.evaluate(() => window.__ran);
    await context.close();
    return { ran, dialogs, requests: [...requests], outside: outside.filter((u) => !u.includes(`/export/${name}`)) };
  }

  test('every hostile block and metadata vector, with the file policy and without it', async () => {
    const { page, errors } = await editor();
    const articles = [{ name: 'blocks', records: blockArticle() }, ...metaArticles()];
    let exports = 0;
    for (const { name, records } of articles) {
      // Open as the Open button does; an article the editor refuses is not exported.
      const opened = await page.evaluate(async ({ name, text }) => {
        const { proxy } = document.querySelector('#app')._vnode.component;
        proxy.notices = [];
        window.__fake.files[`/${name}.article`] = text;
        window.__fake.openAnswers.push(`/${name}.article`);
        window.openBlocks();
        for (;;) {
          if (proxy.notices.some((n) => n.message === 'File Open')) return true;
          if (proxy.notices.some((n) => n.status === 3)) return false;
          await new Promise((r) => setTimeout(r, 20));
        }
      }, { name, text: JSON.stringify(records) });
      if (!opened) continue;
      exports++;
      const { text } = await exported(page, `/out/${name}.html`);
      for (const [variant, html] of [['as exported', text], ['without its policy', text.replace(/<meta http-equiv="Content-Security-Policy"[^>]*>/, '')]]) {
        assert.notEqual(variant === 'without its policy' && html === text, true, 'the policy line is there to take out');
        const seen = await openExport(html, encodeURIComponent(`${name}-${variant}`));
        assert.deepEqual({ ran: seen.ran, dialogs: seen.dialogs, requests: seen.requests.filter((u) => !u.startsWith('/export/')), outside: seen.outside },
          { ran: [], dialogs: [], requests: [], outside: [] }, `${name}, ${variant}`);
      }
    }
    assert.ok(exports > 10, `only ${exports} hostile articles opened`);
    // The editor's own view asked for the app paths that vectors name (and got 404s);
    // that is the view's business, tested elsewhere. Anything else counts.
    const others = errors.filter((e) => !e.startsWith('Failed to load resource'));
    errors.splice(0, errors.length, ...others);
  });
});

describe('export as Markdown', { timeout: 240_000 }, () => {
  const md = new MarkdownIt({ html: true });
  // The structure a CommonMark parser reads back: block tokens with their inline text.
  const structure = (text) => {
    const body = text.replace(/^---\n[\s\S]*?\n---\n/, '');
    const tokens = md.parse(body, {});
    return tokens.filter((t) => t.type.endsWith('_open') || t.type === 'inline' || t.type === 'fence')
      .map((t) => (t.type === 'inline' ? `text:${t.content}` : t.type === 'fence' ? `fence:${t.content}` : t.tag));
  };
  const render = (text) => md.renderInline(text);

  const meta = { id: 1, summary: 'Short: a "test"', featured: '', author: 'Ann', categories: 'news, tech', title: 'Title: #1', type: 'meta' };
  const p = (text) => ({ placeholder: 'Type Paragraph Here', id: 2, text, fontSize: 16, bold: false, italic: false, underline: false, isSelected: false, type: 'paragraph' });
  const cases = [
    ['heading', { placeholder: 'Type Heading', id: 3, text: 'A # heading with *stars* and [brackets]', level: 2, bold: true, italic: false, underline: false, type: 'heading' },
      (s) => assert.deepEqual(s, ['h2', 'text:A # heading with *stars* and [brackets]'.replace(/([#*[\]])/g, '\\$1')])],
    ['formatting', p('<b>bold</b> <i>it</i> <strike>gone</strike> <u>under</u> <span style="background-color: yellow;">lit</span> <a href="https://x.example/a?b=1">link</a>'),
      (s, text) => {
        assert.deepEqual(s.slice(0, 1), ['p']);
        assert.equal(render(s[1].slice(5)), '<strong>bold</strong> <em>it</em> <s>gone</s> <u>under</u> <mark>lit</mark> <a href="https://x.example/a?b=1">link</a>');
      }],
    ['list', { placeholder: 'Type Paragraph', list: [{ text: 'one', id: 1 }, { text: '<b>two</b>', id: 2 }], id: 4, selected: '', style: 'none', type: 'list' },
      (s) => assert.deepEqual(s, ['ul', 'li', 'p', 'text:one', 'li', 'p', 'text:**two**'])],
    ['numbered list', { placeholder: 'Type Paragraph', list: [{ text: 'one', id: 1 }, { text: 'two', id: 2 }], id: 4, selected: '', style: 'decimal', type: 'list' },
      (s) => assert.deepEqual(s, ['ol', 'li', 'p', 'text:one', 'li', 'p', 'text:two'])],
    ['table with pipes, a line break and an empty cell', { placeholder: 'Type Paragraph', columns: 3, id: 5,
      data: [{ row: [{ text: 'a|b' }, { text: 'line<br>two' }, { text: '' }], id: 6 }, { row: [{ text: 'c' }, { text: '' }, { text: 'd' }], id: 7 }], type: 'table', selected: '', row: '' },
      (s) => assert.deepEqual(s, ['table', 'thead', 'tr', 'th', 'text:a|b', 'th', 'text:line<br>two', 'th', 'text:', 'tbody', 'tr', 'td', 'text:c', 'td', 'text:', 'td', 'text:d'])],
    ['code with backticks', { placeholder: '// Code Here', id: 8, text: 'a ``` b\n&lt;tag&gt; ````', type: 'code' },
      (s) => assert.deepEqual(s, ['fence:a ``` b\n<tag> ````\n'])],
    ['paragraph that looks like other blocks', p('# not a heading<br>- not a list<br>1. not numbered'),
      (s) => assert.deepEqual(s.map((x) => x.replace(/^text:[\s\S]*/, 'text')), ['p', 'text'])],
  ];
  for (const [name, block, check] of cases) {
    test(name, async () => {
      const { page } = await editor();
      await openArticle(page, '/m.article', [meta, block]);
      const { text } = await exported(page, '/out/m.md');
      check(structure(text), text);
    });
  }

  test('front matter, and pictures as files beside the Markdown with the right extension', async () => {
    const { page } = await editor();
    await openArticle(page, '/a.article', articleWithPictures());
    const { text, pictures } = await exported(page, '/home/ann/my article.md');
    assert.ok(text.startsWith('---\ntitle: "Sample"\nsummary: "A summary"\nauthor: "Ann"\ncategories: ["news", "tech"]\n---\n'));
    assert.deepEqual(pictures.map((p) => p.name), ['1.png', '2.jpg']);
    assert.deepEqual(Buffer.from(pictures[0].bytes).toString('base64'), dot);
    assert.deepEqual(Buffer.from(pictures[1].bytes).toString('base64'), jpeg);
    const images = md.parse(text.replace(/^---\n[\s\S]*?\n---\n/, ''), {}).flatMap((t) => t.children || []).filter((t) => t.type === 'image').map((t) => t.attrGet('src'));
    assert.deepEqual(images, ['my%20article.assets/1.png', 'my%20article.assets/2.jpg']);
    assert.equal((await exported(page, '/home/ann/my article.md')).text, text, 'the same bytes every time');
  });
});

describe('where the user finds it', { timeout: 120_000 }, () => {
  test('the file menu offers Export and Print; Export asks with HTML and Markdown filters; a failure is told', async () => {
    const { page } = await editor();
    await openArticle(page, '/a.article', sampleArticle());
    await page.getByRole('button', { name: 'File' }).click();
    await screenshot(page, 'file-menu');
    await page.evaluate(() => { window.__fake.saveAnswers.push('/ro/a.html'); window.__fake.failures['/ro/a.html'] = 'read-only file system'; });
    await page.getByRole('menuitem', { name: /Export/ }).click();
    await page.waitForSelector('.__error');
    assert.match(await page.locator('.__error').innerText(), /Could not export: read-only file system/);
    const pick = await page.evaluate(() => window.__fake.calls.filter((c) => c.op === 'pickSavePath').at(-1).args[0]);
    assert.deepEqual(pick.filters.map((f) => f.name), ['HTML', 'Markdown']);
    await page.getByRole('button', { name: 'File' }).click();
    await page.getByRole('menuitem', { name: /Print/ }).click();
    await page.keyboard.press('Control+p');
    assert.equal(await page.evaluate(() => window.__fake.printed), 2);
  });
});
