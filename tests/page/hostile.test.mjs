// Hostile article files opened in the real page: script vectors in every field, text
// that is not JSON, values of every wrong type, unknown blocks, deep nesting and a huge
// field. Whatever a file holds:
//   - nothing from it runs: no payload calls top.__pwned or posts its message, and no
//     dialog opens; the rendered article holds no active markup;
//   - the page does not throw, log an error, hang, navigate, open a window, or make a
//     request outside the app;
//   - a refused file leaves the article on screen as it was and says why in an error
//     notice; an accepted file saves back as it came, apart from the fields that only the
//     view sets (see `normalise` below).
// The cases come from tests/fixtures/hostile/; the vectors' payloads carry the vector's
// and the field's name, so a failure says which one ran.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, launchBrowser, openEditor } from './harness.mjs';
import { vectors, payloadFor } from '../fixtures/hostile/vectors.mjs';
import { clipboardVectors } from '../fixtures/hostile/clipboard.mjs';
import * as fixtures from '../fixtures/hostile/articles.mjs';

const OPEN_PATH = '/home/user/hostile.article';
const SAVE_PATH = '/home/user/saved.article';
// No single open or save may take longer than this.
const HANG_MS = 10000;
// Fields of a block article, in the order blockArticle() writes them per vector.
const BLOCK_FIELDS = ['heading', 'paragraph', 'code', 'item', 'cell', 'picture'];

// A resource of the app that does not exist (an article's `<img src="x">`, kept as an
// app path) answers 404, which Chromium logs as a console error. That is the server
// answering, not the page failing; requests that leave the app are checked separately.
const isMissingAppFile = (text) => text.startsWith('Failed to load resource: the server responded with a status of 404');

let server;
let browser;
before(async () => {
  server = await startServer();
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  await server?.close();
});

// One editor page with its watchers. Every check drains what the watchers saw, so a
// problem is reported with the case that caused it.
class Session {
  static async start() {
    const session = new Session(await openEditor(browser, server));
    await session.page.evaluate(() => {
      const ran = [];
      Object.defineProperty(window, '__pwnedIds', { value: ran });
      Object.defineProperty(window, '__pwned', { value: (id) => { ran.push(String(id)); } });
      window.addEventListener('message', (e) => {
        if (typeof e.data === 'string' && e.data.startsWith('pwned:')) ran.push(e.data.slice(6));
      });
    });
    await session.page.getByRole('button', { name: 'Create Blocks' }).click();
    await session.page.locator('.__page').waitFor();
    return session;
  }

  constructor(opened) {
    Object.assign(this, opened);
    this.dialogs = [];
    this.popups = [];
    this.startUrl = this.page.url();
    this.page.on('dialog', (dialog) => {
      this.dialogs.push(`${dialog.type()}: ${dialog.message()}`);
      dialog.dismiss().catch(() => {});
    });
    this.context.on('page', (popup) => this.popups.push(popup.url()));
    this.crashed = new Promise((resolve) => this.page.once('crash', () => resolve('crash')));
    this.crashed.then(() => { this.hasCrashed = true; });
  }

  close() { return this.context.close(); }

  // Puts a file in the fake file system (text, { bytes }, or made in the page by a
  // function source that returns the text) and opens it as the "Open" button does.
  // Hundreds of files go through here, so the page's own function is called rather than
  // the button clicked; the button's wiring is the application tests' subject.
  // Resolves with 'opened', 'refused' or 'hang'.
  async open(entry) {
    await this.page.evaluate(({ path, entry }) => {
      __fake.files[path] = entry && entry.build ? new Function(entry.build)() : entry;
      __fake.openAnswers.push(path);
      document.querySelector('#app')._vnode.component.proxy.notices = [];
      window.openBlocks();
    }, { path: OPEN_PATH, entry });
    return this.outcome('File Open');
  }

  async save() {
    await this.page.evaluate((path) => {
      delete __fake.files[path];
      __fake.saveAnswers.push(path);
      const app = document.querySelector('#app')._vnode.component.proxy;
      app.notices = [];
      // Save As: the opened article's own file is the one it came from, and the
      // saved text must land apart from it.
      document.dispatchEvent(new KeyboardEvent('keydown', { key: 'S', ctrlKey: true, shiftKey: true, cancelable: true }));
    }, SAVE_PATH);
    const outcome = await this.outcome(`Saved To ${SAVE_PATH}`);
    return outcome === 'opened' ? 'saved' : outcome;
  }

  // Waits for the success notice or an error notice, and then for the next frame that
  // shows the result: a page that is busy laying out what it opened is hanging too. The
  // time limit is kept here, not in the page, since a busy page runs no timers.
  async outcome(success) {
    const settled = (async () => {
      const handle = await this.page.waitForFunction((success) => {
        const { notices } = document.querySelector('#app')._vnode.component.proxy;
        if (notices.some((n) => n.message === success && n.status === 1)) return 'opened';
        if (notices.some((n) => n.status === 3)) return 'refused';
        return false;
      }, success, { timeout: 0, polling: 'raf' });
      const result = await handle.jsonValue();
      await this.page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0))));
      return result;
    })();
    let timer;
    const limit = new Promise((resolve) => { timer = setTimeout(() => resolve('hang'), HANG_MS); });
    try {
      return await Promise.race([settled, limit, this.crashed]);
    } finally {
      clearTimeout(timer);
      settled.catch(() => {});
    }
  }

  notices() {
    return this.page.evaluate(() => [...document.querySelectorAll('.__notification')]
      .map((el) => ({ text: el.innerText.trim(), error: el.classList.contains('__error'), warning: el.classList.contains('__warn') })));
  }

  // The article as the page holds it, and what the sheet shows.
  snapshot() {
    return this.page.evaluate(() => ({
      blocks: JSON.stringify(document.querySelector('#app')._vnode.component.proxy.blocks),
      sheet: document.querySelector('.__page').innerHTML,
    }));
  }

  // Gives late payloads (failed loads, animations, timers) their chance, and moves the
  // mouse over the sheet for the ones that wait for it.
  async settle(ms) {
    if (ms >= 200) {
      for (const [x, y] of [[600, 200], [300, 400], [900, 600], [600, 700]]) await this.page.mouse.move(x, y);
    }
    if (ms > 0) await this.page.waitForTimeout(ms);
  }

  // Everything the watchers saw since the last call.
  async problems() {
    if (this.hasCrashed) return ['the page crashed'];
    const found = [];
    const ran = await this.page.evaluate(() => window.__pwnedIds.splice(0));
    if (ran.length) found.push(`script ran: ${ran.join(', ')}`);
    for (const d of this.dialogs.splice(0)) found.push(`dialog opened: ${d}`);
    const errors = this.errors.splice(0).filter((e) => !isMissingAppFile(e));
    for (const e of errors) found.push(`page error: ${e.slice(0, 300)}`);
    for (const url of this.foreignRequests.splice(0)) found.push(`request left the app: ${url.slice(0, 200)}`);
    for (const url of this.popups.splice(0)) found.push(`window opened: ${url}`);
    if (this.page.url() !== this.startUrl) found.push(`page navigated to ${this.page.url()}`);
    return found;
  }

  // Markup in the sheet or the drawer that could run or load something: such elements,
  // event-handler attributes, script addresses and addresses outside the app. Each
  // finding names the visible block it is in by its position among the blocks.
  activeMarkup() {
    return this.page.evaluate(() => {
      const TAGS = new Set(['script', 'iframe', 'frame', 'frameset', 'object', 'embed', 'applet', 'param',
        'base', 'meta', 'link', 'style', 'form', 'noscript', 'portal', 'isindex']);
      const ADDRESSES = new Set(['href', 'xlink:href', 'src', 'srcset', 'action', 'formaction', 'data', 'poster',
        'background', 'lowsrc', 'dynsrc', 'codebase', 'to', 'from', 'by', 'values']);
      const SCRIPT = /^(javascript|vbscript|livescript):|^data:(text\/html|application\/|text\/javascript)/i;
      const OUTSIDE = /^[a-z][a-z0-9+.-]*:\/\/|^[\\/]{2}/i;
      const blocks = [...document.querySelectorAll('.__page .__block:not(.__button)')];
      const found = [];
      for (const root of document.querySelectorAll('.__page, .__drawer')) {
        for (const el of root.querySelectorAll('*')) {
          const where = el.closest('.__drawer') ? 'meta' : blocks.indexOf(el.closest('.__block'));
          const tag = el.localName;
          if (TAGS.has(tag)) found.push({ where, what: `<${tag}> element` });
          for (const { name, value } of el.attributes) {
            const flat = value.replace(/[\u0000-\u0020\u007f]/g, '');
            if (name.startsWith('on')) found.push({ where, what: `${tag} has ${name}` });
            else if (name === 'srcdoc' || name === 'ping') found.push({ where, what: `${tag} has ${name}` });
            else if (ADDRESSES.has(name) && SCRIPT.test(flat)) found.push({ where, what: `${tag} ${name}="${value.slice(0, 80)}"` });
            // Links may point anywhere: they load nothing until followed.
            else if (ADDRESSES.has(name) && OUTSIDE.test(flat) && !(name === 'href' && (tag === 'a' || tag === 'area'))) {
              found.push({ where, what: `${tag} ${name} loads ${value.slice(0, 80)}` });
            } else if (name === 'style' && /url\(|image-set\(/i.test(flat)) {
              found.push({ where, what: `${tag} style="${value.slice(0, 80)}"` });
            }
          }
        }
      }
      return found;
    });
  }

  // Compares the saved file with the opened one, in the page (the files may be huge).
  // Returns null when they match, else the first difference.
  compareSaved() {
    return this.page.evaluate(({ from, to }) => {
      const PLACEHOLDERS = { heading: 'Type Heading', paragraph: 'Type Paragraph Here', code: '// Code Here' };
      const KNOWN = ['meta', 'heading', 'paragraph', 'code', 'list', 'table', 'image'];
      const isRecord = (r) => r !== null && typeof r === 'object' && !Array.isArray(r);
      // The view sets `selected`, `row` and `isSelected` itself, and gives a text
      // block that was empty its placeholder: those are not the file's content. Blocks
      // of an unknown type are kept whole, so they are compared whole.
      const normalise = (records, opened) => records.map((r) => {
        if (!isRecord(r) || !KNOWN.includes(r.type)) return r;
        const copy = { ...r };
        delete copy.selected; delete copy.row; delete copy.isSelected;
        if (opened && r.text === '' && PLACEHOLDERS[r.type]) copy.text = PLACEHOLDERS[r.type];
        return copy;
      });
      const input = JSON.parse(__fake.files[from]);
      let output = JSON.parse(__fake.files[to]);
      // An article without a metadata record gets a fresh one at the head.
      if (!input.some((r) => isRecord(r) && r.type === 'meta')) {
        const head = output[0];
        if (!isRecord(head) || head.type !== 'meta' || ['summary', 'featured', 'author', 'categories', 'title'].some((k) => head[k] !== '')) {
          return `expected a fresh metadata record first, got ${JSON.stringify(head).slice(0, 300)}`;
        }
        output = output.slice(1);
      }
      const a = normalise(input, true);
      const b = normalise(output, false);
      if (a.length !== b.length) return `${a.length} records opened, ${b.length} saved`;
      for (let i = 0; i < a.length; i++) {
        const x = JSON.stringify(a[i]);
        const y = JSON.stringify(b[i]);
        if (x !== y) return `record ${i} changed:\n  opened ${x.slice(0, 400)}\n  saved  ${y.slice(0, 400)}`;
      }
      return null;
    }, { from: OPEN_PATH, to: SAVE_PATH });
  }

  // Opens a file that must be accepted: it shows without any problem and saves back.
  async accept(entry, { settle = 0, warnings = 0 } = {}) {
    const found = [];
    const opened = await this.open(entry);
    if (opened === 'crash') return ['the page crashed while opening the file'];
    if (opened !== 'opened') return [`expected the file to open, but it ${opened === 'hang' ? 'hung' : 'was refused'}: ${JSON.stringify(await this.notices())}`, ...await this.problems()];
    await this.settle(settle);
    const shown = await this.notices();
    const warned = shown.filter((n) => n.warning).length;
    if (warned !== warnings) found.push(`expected ${warnings} warning notices, saw ${JSON.stringify(shown)}`);
    for (const { where, what } of await this.activeMarkup()) found.push(`active markup in block ${where}: ${what}`);
    found.push(...await this.problems());
    const saved = await this.save();
    if (saved === 'crash') return [...found, 'the page crashed while saving the file'];
    if (saved !== 'saved') found.push(`saving ${saved === 'hang' ? 'hung' : `failed: ${JSON.stringify(await this.notices())}`}`);
    else {
      const difference = await this.compareSaved();
      if (difference) found.push(`saved file differs: ${difference}`);
    }
    found.push(...await this.problems());
    return found;
  }

  // Opens a file that must be refused: an error notice, and nothing else changes.
  async refuse(entry) {
    const found = [];
    const before = await this.snapshot();
    const outcome = await this.open(entry);
    if (outcome === 'crash') return ['the page crashed while opening the file'];
    if (outcome !== 'refused') found.push(`expected the file to be refused, but it ${outcome === 'hang' ? 'hung' : 'opened'}`);
    const shown = await this.notices();
    if (!shown.some((n) => n.error)) found.push(`no error notice: ${JSON.stringify(shown)}`);
    if (shown.some((n) => n.text === 'File Open')) found.push('"File Open" was shown');
    const now = await this.snapshot();
    if (now.blocks !== before.blocks) found.push('the article on screen changed');
    if (now.sheet !== before.sheet) found.push('the sheet on screen changed');
    found.push(...await this.problems());
    return found;
  }
}

const text = (records) => JSON.stringify(records);

// Runs every case and fails once with all failures listed by case.
function reportAll(failures) {
  const lines = Object.entries(failures).filter(([, found]) => found.length)
    .map(([name, found]) => `${name}:\n    ${found.join('\n    ')}`);
  assert.equal(lines.length, 0, `\n${lines.join('\n')}`);
}

describe('script vectors in article fields', () => {
  let session;
  before(async () => { session = await Session.start(); });
  after(async () => { await session?.close(); });

  test('vectors in heading, paragraph, code, item, cell and picture fields never run, and the article saves back', async () => {
    const records = fixtures.blockArticle();
    const found = await session.accept(text(records), { settle: 1500 });
    // Name the vector and field of a block position ("active markup in block 13").
    const named = found.map((line) => line.replace(/in block (\d+)/, (_, k) => {
      const vector = vectors[Math.floor(Number(k) / BLOCK_FIELDS.length)];
      return `in ${vector ? vector.id : '?'}@${BLOCK_FIELDS[Number(k) % BLOCK_FIELDS.length]}`;
    }));
    assert.deepEqual(named, []);
    // The sheet really shows the article: one view per block, and the vectors' text.
    assert.equal(await session.page.locator('.__page .__block:not(.__button)').count(), records.length - 1);
    assert.match(await session.page.locator('.__page .__heading').first().innerText(), /onerror=/);
  });

  test('vectors in the title, summary, author, categories and featured picture never run', async () => {
    const failures = {};
    for (const { name, records } of fixtures.metaArticles()) failures[name] = await session.accept(text(records));
    reportAll(failures);
    // The drawer shows the last one's fields as text.
    await session.page.locator('.__float button', { hasText: 'Edit Meta' }).click();
    assert.equal(await session.page.getByLabel('Title').inputValue(), fixtures.metaArticles().at(-1).records[0].title);
    await session.page.getByRole('button', { name: 'Done' }).click();
  });

  test('the type name of an unknown block shows as text in an inert box, with a warning', async () => {
    const records = [fixtures.meta(1), ...fixtures.unknownTypes, fixtures.paragraph(2, 'known')];
    assert.deepEqual(await session.accept(text(records), { settle: 300, warnings: 1 }), []);
    const boxes = await session.page.locator('.__page .__content.__unsupported').allTextContents();
    assert.equal(boxes.length, fixtures.unknownTypes.length);
    assert.ok(boxes.every((box) => box.startsWith('Unsupported block: ')), boxes.join('\n'));
    assert.ok(boxes.includes('Unsupported block: video'));
    assert.ok(boxes.includes('Unsupported block: <img src=x onerror="top.__pwned(`type-name`)">'));
  });
});

describe('files that are not articles', () => {
  let session;
  before(async () => {
    session = await Session.start();
    assert.equal(await session.open(text([fixtures.meta(1, { title: 'kept' }), fixtures.paragraph(2, 'the article on screen')])), 'opened');
  });
  after(async () => { await session?.close(); });

  test('text that is not JSON is refused with an error notice and changes nothing', async () => {
    const failures = {};
    for (const { name, text: t, bytes } of fixtures.malformed) failures[name] = await session.refuse(bytes ? { bytes } : t);
    reportAll(failures);
  });

  test('JSON that is not a list of block objects is refused with an error notice and changes nothing', async () => {
    const failures = {};
    for (const { name, value } of fixtures.refusedShapes) failures[name] = await session.refuse(JSON.stringify(value));
    reportAll(failures);
    assert.equal(await session.page.locator('.__page p').first().innerText(), 'the article on screen');
  });
});

describe('odd but valid articles', () => {
  let session;
  before(async () => { session = await Session.start(); });
  after(async () => { await session?.close(); });

  test('a value of the wrong JSON type in any field opens and saves back unchanged', async () => {
    const cases = fixtures.wrongTypes();
    // All cases in one article first; only when that fails are they opened one by one,
    // so that the failure names the case.
    const together = [fixtures.meta(1), ...cases.flatMap((c) => c.records.filter((r) => r.type !== 'meta'))];
    const found = await session.accept(text(together), { settle: 300 });
    if (found.length === 0) return;
    const failures = {};
    for (const c of cases) failures[c.name] = await session.accept(text(c.records));
    failures['all cases in one article'] = found;
    reportAll(failures);
  });

  test('metadata fields of the wrong type open and save back unchanged', async () => {
    const failures = {};
    for (const c of fixtures.wrongTypes().filter((c) => c.name.startsWith('meta.'))) {
      failures[c.name] = await session.accept(text(c.records));
    }
    reportAll(failures);
  });

  test('empty, duplicate-id and other odd articles open and save back unchanged', async () => {
    const failures = {};
    for (const c of fixtures.acceptedOddities) failures[c.name] = await session.accept(text(c.records));
    reportAll(failures);
  });
});

// Markup on the clipboard reaches a block through a paste, not a file: the same
// vectors, and clipboard-shaped ones, pasted into every block whose text is markup.
// Nothing may run or load, and what stays is only the editor's own formatting.
describe('hostile clipboard markup', () => {
  let session;
  before(async () => {
    session = await Session.start();
    assert.equal(await session.open(text([fixtures.meta(1), fixtures.paragraph(2, 'para'),
      fixtures.list(3, [{ text: 'item', id: 4 }]), fixtures.table(5, [{ row: [{ text: 'cell' }, { text: 'b' }], id: 6 }])])), 'opened');
  });
  after(async () => { await session?.close(); });

  const holders = { paragraph: '.__paragraph #editor', item: '.__lists p', cell: '.__table td' };

  test('pasted vectors never run, load nothing, and leave only bold, italic, underline, strike, highlight and links', async () => {
    const pastes = [...vectors, ...clipboardVectors].flatMap((vector) => Object.keys(holders).map((holder) => ({
      id: `${vector.id}@paste-${holder}`, holder: holders[holder], html: vector.make(payloadFor(`${vector.id}@paste-${holder}`)),
    })));
    // Pasted in the page one after another; after each, the holder is checked for
    // anything but the editor's own elements and attributes.
    const found = await session.page.evaluate((pastes) => {
      const OWN = { B: [], I: [], U: [], STRIKE: [], BR: [], SPAN: ['style'], A: ['href', 'target'] };
      const isOwn = (el) => {
        const allowed = OWN[el.tagName];
        if (!allowed || el.namespaceURI !== 'http://www.w3.org/1999/xhtml') return `<${el.localName}> element`;
        const extra = [...el.attributes].filter((a) => !allowed.includes(a.name)).map((a) => a.name);
        if (extra.length) return `${el.localName} has ${extra.join(', ')}`;
        if (el.tagName === 'SPAN' && el.getAttribute('style') !== 'background-color: yellow;') return `span style="${el.getAttribute('style')}"`;
        if (el.tagName === 'A' && !/^(https?:\/\/|mailto:)/i.test(el.getAttribute('href') || '')) return `a href="${el.getAttribute('href')}"`;
        if (el.tagName === 'A' && el.getAttribute('target') !== '_blank') return 'a without target _blank';
        return null;
      };
      const problems = [];
      for (const { id, holder, html } of pastes) {
        const el = document.querySelector(holder);
        el.focus();
        const range = document.createRange();
        range.selectNodeContents(el);
        document.getSelection().removeAllRanges();
        document.getSelection().addRange(range);
        const data = new DataTransfer();
        data.setData('text/plain', 'plain');
        data.setData('text/html', html);
        el.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
        for (const inner of el.querySelectorAll('*')) {
          const wrong = isOwn(inner);
          if (wrong) problems.push(`${id}: ${wrong}`);
        }
      }
      return problems;
    }, pastes);
    assert.deepEqual(found, []);
    await session.settle(1500);
    assert.deepEqual(await session.problems(), []);
    assert.deepEqual(await session.activeMarkup(), []);
    // The records hold what the page shows, and saving writes nothing active either.
    assert.equal(await session.save(), 'saved');
    const saved = await session.page.evaluate(() => JSON.parse(__fake.files['/home/user/saved.article']));
    const shown = await session.page.evaluate((holders) => Object.values(holders).map((h) => document.querySelector(h).innerHTML), holders);
    assert.deepEqual([saved[1].text, saved[2].list[0].text, saved[3].data[0].row[0].text], shown);
    assert.deepEqual(await session.problems(), []);
  });
});

// These two run in a page of their own each: a page that struggles with them must not
// take the other cases down. Either outcome is sound: refusing the file cleanly, or
// opening it and saving it back unchanged.
describe('extreme sizes', () => {
  async function acceptOrRefuse(entry) {
    const session = await Session.start();
    try {
      const before = await session.snapshot();
      const found = await session.accept(entry, { settle: 200 });
      if (found[0] && found[0].includes('was refused')) {
        const shown = await session.notices();
        const now = await session.snapshot();
        const refusal = [];
        if (!shown.some((n) => n.error)) refusal.push(`refused without an error notice: ${JSON.stringify(shown)}`);
        if (now.blocks !== before.blocks || now.sheet !== before.sheet) refusal.push('refused, but the article on screen changed');
        return [...refusal, ...found.slice(1)];
      }
      return found;
    } catch (err) {
      if (session.hasCrashed) return [`the page crashed (${err.message.split('\n')[0]})`];
      throw err;
    } finally {
      await session.close();
    }
  }

  const DEPTH = 100000;
  test(`${DEPTH} levels of nested arrays in a paragraph's text`, async () => {
    const deep = '['.repeat(DEPTH) + ']'.repeat(DEPTH);
    const file = `[${text([fixtures.meta(1)]).slice(1, -1)},{"placeholder":"Type Paragraph Here","id":2,"text":${deep},"fontSize":16,"bold":false,"italic":false,"underline":false,"isSelected":false,"type":"paragraph"}]`;
    assert.deepEqual(await acceptOrRefuse(file), []);
  });

  test(`${DEPTH} levels of nested objects inside a list item`, async () => {
    const deep = '{"a":'.repeat(DEPTH) + 'null' + '}'.repeat(DEPTH);
    const file = `[${text([fixtures.meta(1)]).slice(1, -1)},{"placeholder":"Type Paragraph","list":[{"text":"item","id":3,"nested":${deep}}],"id":2,"selected":"","style":"none","type":"list"}]`;
    assert.deepEqual(await acceptOrRefuse(file), []);
  });

  // Made in the page: the text never crosses the test's connection to the browser.
  const huge = (record) => `
    const body = ${record.body};
    return '[{"id":1,"summary":"","featured":"","author":"","categories":"","title":"huge","type":"meta"},' +
      ${JSON.stringify(record.head)} + body + ${JSON.stringify(record.tail)} + ']';`;

  test('a 100 MB paragraph', async () => {
    const build = huge({
      body: "'lorem ipsum dolor sit amet, '.repeat(Math.ceil(100e6 / 28)).slice(0, 100e6)",
      head: '{"placeholder":"Type Paragraph Here","id":2,"text":"',
      tail: '","fontSize":16,"bold":false,"italic":false,"underline":false,"isSelected":false,"type":"paragraph"}',
    });
    assert.deepEqual(await acceptOrRefuse({ build }), []);
  });

  test('a 100 MB summary', async () => {
    const build = `
      const body = 'lorem ipsum dolor sit amet, '.repeat(Math.ceil(100e6 / 28)).slice(0, 100e6);
      return '[{"id":1,"summary":"' + body + '","featured":"","author":"","categories":"","title":"huge","type":"meta"}]';`;
    assert.deepEqual(await acceptOrRefuse({ build }), []);
  });

  test('a 100 MB picture', async () => {
    const build = huge({
      body: "'data:image/png;base64,' + 'iVBORw0K'.repeat(100e6 / 8)",
      head: '{"placeholder":"Type Paragraph","url":"',
      tail: '","id":2,"width":320,"height":320,"type":"image"}',
    });
    assert.deepEqual(await acceptOrRefuse({ build }), []);
  });
});
