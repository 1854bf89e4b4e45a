// User journeys through the real program: the automation build in its own window, driven
// by real X input (xdotool) and read back through WebDriver, with real files on disk.
// File dialogs are answered by the scripted stand-in (see driver.mjs); the journey through
// the real GTK file chooser is in chooser.test.mjs. Screenshots land in
// test-results/program/; with VELTO_UPDATE_SCREENSHOT=1 the 1200×800 one of the full
// article also replaces docs/screenshot.png.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { automationBinary, launch, programBinary, root, sleep, viewsBuilt, waitFor } from './driver.mjs';
import {
  Screen, byText, drag, grabWhenDrawn, mainWindowOf, makePictures, pngSize, startHelper, xdo,
} from './fixtures/journeys/desktop.mjs';

const fixtures = path.join(root, 'tests', 'program', 'fixtures', 'journeys');
const base64Of = (file) => fs.readFileSync(file).toString('base64');
const tempFolder = () => fs.mkdtempSync(path.join(os.tmpdir(), 'velto-journey-'));

// The key order of every record and piece in an article file.
const KEYS = {
  meta: ['id', 'summary', 'featured', 'author', 'categories', 'title', 'type'],
  heading: ['placeholder', 'id', 'text', 'level', 'bold', 'italic', 'underline', 'type'],
  paragraph: ['placeholder', 'id', 'text', 'fontSize', 'bold', 'italic', 'underline', 'isSelected', 'type'],
  code: ['placeholder', 'id', 'text', 'type'],
  list: ['placeholder', 'list', 'id', 'selected', 'style', 'type'],
  table: ['placeholder', 'columns', 'id', 'data', 'type', 'selected', 'row'],
  image: ['placeholder', 'url', 'id', 'width', 'height', 'type'],
};

// The fields that only say what the user clicked last; opening resets them.
function withoutClicks(records) {
  return records.map((record) => {
    const copy = { ...record };
    if (record.type === 'list') copy.selected = '';
    if (record.type === 'table') Object.assign(copy, { selected: '', row: '' });
    return copy;
  });
}

// What the user sees of an article: the page sheet's blocks and the drawer's fields.
function screenState(screen) {
  return screen.js(`
    const page = document.querySelector('.__page');
    const field = (id) => { const e = document.getElementById(id); return e ? e.value : null; };
    return { home: !!document.querySelector('.__home'), page: page ? page.innerHTML : null, url: location.href,
             meta: ['meta-title', 'meta-summary', 'meta-author', 'meta-categories'].map(field) };`);
}

async function noticesGone(screen) {
  await waitFor(async () => (await screen.notices()).length === 0, { timeoutMs: 8000, what: 'the notices to go' });
}

async function addBlock(screen, label, type) {
  const before = await screen.js(`return document.querySelectorAll('.__block.__${type}').length`);
  await screen.click(`document.querySelector('.__block.__button')`);
  await screen.click(byText('.__options button', label));
  await waitFor(() => screen.js(`return document.querySelectorAll('.__block.__${type}.__active').length === 1 &&
    document.querySelectorAll('.__block.__${type}').length === ${before + 1}`), { what: `a new ${type} block` })
    .catch(async (error) => {
      await screen.shot(`failed-add-${type}`);
      const state = await screen.js(`return { blocks: [...document.querySelectorAll('.__page .__block')].map((b) => b.className),
        picker: document.querySelector('.__drawer_left').className }`);
      error.message += `: ${JSON.stringify(state)}`;
      throw error;
    });
}

// Clicks a toolbar button of the selected block: by its accessible name, or by its text
// (the picker values).
async function press(screen, name, options) {
  const find = `[...document.querySelectorAll('.__active .__left_controller button')]
    .find((b) => (b.getAttribute('aria-label') || '').startsWith(${JSON.stringify(name)}) || b.textContent.trim() === ${JSON.stringify(name)})`;
  await screen.click(find, options);
}

// Selects a word with the keyboard, as a user does: from the start of the focused line,
// `skip` words forward, then one word back with shift held.
async function selectWord(screen, find, skip, word) {
  await screen.click(find);
  await waitFor(() => screen.js(`return (${find}).contains(document.activeElement) || document.activeElement === (${find})`),
    { what: `the focus in ${find}` });
  screen.key('End', 'Home');
  for (let i = 0; i < skip; i++) screen.key('ctrl+Right');
  screen.key('shift+ctrl+Left');
  // The keys reach the page a moment after xdotool has sent them.
  let last;
  await waitFor(async () => (last = await screen.selection()) === word, { timeoutMs: 3000, what: `the word "${word}" selected` })
    .catch(() => assert.fail(`the keyboard selected "${last}", not "${word}"`));
}

const el = (selector) => `document.querySelector(${JSON.stringify(selector)})`;

// Save As, from the file menu. An article that was opened or saved has its file, where
// Save writes without asking; Save As asks for another.
async function saveAs(screen) {
  await screen.click(el('.__file_menu > button'));
  await screen.click(el('.__file_menu_list button'));
}

describe('starting the program', { timeout: 60000 }, () => {
  it('opens on the home screen with the start notice, which goes after 3 s', async () => {
    const app = await launch();
    try {
      const screen = await Screen.of(app);
      assert.deepEqual([screen.window.width, screen.window.height], [1200, 800]);
      const seen = await screen.js('return performance.now()');
      assert.deepEqual(await screen.notices(), [{ status: 1, message: 'Blocks Editor Open Successfully' }]);
      assert.deepEqual(await screen.js(`return [...document.querySelectorAll('.__home button')].map((b) => b.textContent.trim())`),
        ['Create Blocks', 'Open Blocks']);
      await noticesGone(screen);
      const gone = await screen.js('return performance.now()');
      await screen.grabWhenDrawn('home-1200x800');
      // The page's own clock: the notice came after the page started and stayed 3 s.
      assert.ok(gone >= 3000, `the notice went ${gone} ms after the page started`);
      assert.ok(gone - seen <= 3000 + 1500, `the notice stayed ${gone - seen} ms after it was first seen`);
    } finally {
      await app.close();
    }
  });
});

describe('writing an article, saving it and opening it again', { timeout: 300000 }, () => {
  let folder;
  let pictures;
  let app;
  let screen;
  let saved;     // path of the saved article
  let savedText; // its text
  let clipboard; // the helper that owns the clipboard

  before(async () => {
    folder = tempFolder();
    pictures = makePictures(folder);
    app = await launch();
    screen = await Screen.of(app);
  });
  after(async () => {
    clipboard?.stop();
    await app?.close();
    if (folder) fs.rmSync(folder, { recursive: true, force: true });
  });

  it('builds an article of every block type with typed text and formatting', async () => {
    await screen.click(byText('.__home button', 'Create Blocks'));
    await waitFor(() => screen.js(`return !!document.querySelector('.__page') && !document.querySelector('.__home')`),
      { what: 'the article view' });

    await addBlock(screen, 'Heading', 'heading');
    await screen.retype(el('._1_ #editor'), 'Harbour notes, spring');
    await press(screen, 'Heading level');
    await press(screen, '2');
    await press(screen, 'Italic');

    await addBlock(screen, 'Paragraph', 'paragraph');
    await screen.retype(el('._2_ #editor'), 'Boats link the old pier and the ferry: café at noon.');
    await selectWord(screen, el('._2_ #editor'), 1, 'Boats');
    await press(screen, 'Bold');
    await waitFor(() => screen.js(`return ${el('._2_ #editor')}.innerHTML.startsWith('<b>Boats</b>')`), { what: 'the bold word' });
    await selectWord(screen, el('._2_ #editor'), 2, 'link');
    await press(screen, 'Link', { check: false });
    // The prompt is the web view's own; WebDriver's alert commands answer it.
    const prompt = await waitFor(async () => {
      try { return await app.request('GET', app.session('/alert/text')); } catch { return null; }
    }, { what: 'the link prompt' });
    assert.equal(prompt, 'Enter a URL:');
    await app.request('POST', app.session('/alert/text'), { text: 'https://example.org/harbour' });
    await app.request('POST', app.session('/alert/accept'), {});
    await waitFor(() => screen.js(`return ${el('._2_ #editor')}.querySelector('a') !== null`), { what: 'the link' });
    assert.equal(await screen.selection(), '', 'the link command clears the selection in a paragraph');
    await press(screen, 'Font size');
    await press(screen, '24');

    // A paste from another application arrives as plain text, markup and all.
    clipboard = await startHelper('clipboard', '<i>fresh</i> fish & chips');
    xdo('windowmove', clipboard.window, 1400, 100);
    await screen.click(el('._2_ #editor'));
    screen.key('ctrl+End');
    screen.type(' ');
    screen.key('ctrl+v');
    await waitFor(() => screen.js(`return ${el('._2_ #editor')}.textContent.endsWith('<i>fresh</i> fish & chips')`),
      { what: 'the pasted text' });

    await addBlock(screen, 'Image', 'image');
    app.setDialogs([pictures.png]);
    await press(screen, 'Choose picture');
    // The view shows the bytes read, through an object URL; the record takes the data
    // URL (checked in the saved file below).
    await waitFor(() => screen.js(`const img = ${el('.__active img')}; return img.src.startsWith('blob:') && img.complete && img.naturalWidth > 0`),
      { what: 'the chosen picture' });

    await addBlock(screen, 'List', 'list');
    for (let i = 0; i < 2; i++) await screen.click(byText('.__active a', 'Add New Item'));
    const item = (n) => `document.querySelectorAll('.__active .__lists p')[${n}]`;
    await screen.retype(item(0), 'Check the tide table');
    await screen.retype(item(1), 'Buy bait before six');
    await selectWord(screen, item(1), 1, 'Buy');
    await press(screen, 'Underline');
    await waitFor(() => screen.js(`return ${item(1)}.innerHTML === '<u>Buy</u> bait before six'`), { what: 'the underlined word' });

    await addBlock(screen, 'Code', 'code');
    await screen.retype(el('._5_ #editor'), 'if (tide < 2) { wait(); }');

    await addBlock(screen, 'Table', 'table');
    await screen.click(byText('.__active a', '+ Add Row'));
    await screen.click(byText('.__active a', '+ Add Row'));
    const cell = (r, c) => `document.querySelectorAll('.__active tr')[${r}].querySelectorAll('td')[${c}]`;
    await screen.retype(cell(0, 0), 'Pier');
    await screen.retype(cell(0, 1), 'Depth');
    await screen.retype(cell(1, 0), 'North');
    await screen.retype(cell(1, 1), '4 m');
    await press(screen, 'Columns');
    await press(screen, '3');
    await waitFor(() => screen.js(`return [...document.querySelectorAll('.__block.__table tr')].every((r) => r.children.length === 3)`),
      { what: 'three columns' });

    // The drawer's fields, typed; the featured picture from a JPEG file.
    await screen.click(byText('.__float button', 'Edit Meta'));
    await screen.retype(el('#meta-title'), 'Harbour notes');
    await screen.retype(el('#meta-summary'), 'A morning by the water.\nZweite Zeile: Grüße');
    await screen.retype(el('#meta-author'), 'Ada Brook');
    await screen.retype(el('#meta-categories'), 'travel,sea');
    app.setDialogs([pictures.jpeg]);
    await screen.click(byText('.__drawer button', 'Set Featured'));
    await waitFor(() => screen.js(`return ${el('.__drawer img')}.src.startsWith('data:')`), { what: 'the featured preview' });
    await screen.click(byText('.__drawer button', 'Done'));
    await waitFor(() => screen.js(`return !document.querySelector('.overlayer')`), { what: 'the drawer to close' });

    // What the user sees now: every block with its text and formatting.
    const seen = await screen.js(`
      const q = (s) => document.querySelector(s);
      return {
        heading: [q('._1_ #editor').textContent, q('._1_ #editor').style.fontSize, q('._1_ #editor').style.fontStyle],
        paragraph: [q('._2_ #editor').innerHTML, q('._2_ #editor').style.fontSize],
        list: [...document.querySelectorAll('.__lists p')].map((p) => p.innerHTML),
        code: q('._5_ #editor').textContent,
        table: [...document.querySelectorAll('.__block.__table tr')].map((r) => [...r.children].map((c) => c.textContent)),
      };`);
    assert.deepEqual(seen, {
      heading: ['Harbour notes, spring', '32px', 'italic'],
      paragraph: ['<b>Boats</b> <a href="https://example.org/harbour" target="_blank">link</a> the old pier and the ferry: ' +
        'café at noon. &lt;i&gt;fresh&lt;/i&gt; fish &amp; chips', '24px'],
      list: ['Check the tide table', '<u>Buy</u> bait before six'],
      code: 'if (tide < 2) { wait(); }',
      table: [['Pier', 'Depth', 'Type Here'], ['North', '4 m', 'Type Here']],
    });
  });

  it('saves the article as compact UTF-8 JSON with the pictures embedded byte for byte', async () => {
    assert.ok(screen, 'the article was not built');
    app.setDialogs([path.join(folder, 'harbour')]);
    await screen.click(byText('.__float button', 'Save'));
    // A name typed without an extension gets the filter's first one from the dialog.
    saved = path.join(folder, 'harbour.article');
    await screen.waitForNotice((n) => n.status === 1 && n.message === `Saved To ${saved}`, 'the saved notice');

    const bytes = fs.readFileSync(saved);
    assert.notDeepEqual([...bytes.subarray(0, 3)], [0xef, 0xbb, 0xbf], 'the file starts with a byte-order mark');
    savedText = new TextDecoder('utf-8', { fatal: true }).decode(bytes);
    const records = JSON.parse(savedText);
    assert.equal(JSON.stringify(records), savedText, 'the file is not compact JSON');
    assert.ok(savedText.includes('café') && savedText.includes('Grüße'), 'non-ASCII text is escaped');

    assert.deepEqual(records.map((r) => r.type), ['meta', 'heading', 'paragraph', 'image', 'list', 'code', 'table']);
    for (const record of records) assert.deepEqual(Object.keys(record), KEYS[record.type], `keys of the ${record.type}`);
    const [meta, heading, paragraph, image, list, code, table] = records;
    for (const piece of [...list.list, list.selected]) assert.deepEqual(Object.keys(piece), ['text', 'id']);
    for (const row of [...table.data, table.row]) assert.deepEqual(Object.keys(row), ['row', 'id']);

    assert.deepEqual({ ...meta, id: 0, featured: '' }, {
      id: 0, summary: 'A morning by the water.\nZweite Zeile: Grüße', featured: '',
      author: 'Ada Brook', categories: 'travel,sea', title: 'Harbour notes', type: 'meta',
    });
    assert.ok(meta.featured === `data:image/jpeg;base64,${base64Of(pictures.jpeg)}`, 'the featured picture is not the JPEG file, labelled as one');
    assert.deepEqual([heading.text, heading.level, heading.bold, heading.italic, heading.underline],
      ['Harbour notes, spring', 2, true, true, false]);
    assert.match(paragraph.text, /^<b>Boats<\/b> <a href="https:\/\/example\.org\/harbour" target="_blank">link<\/a> /);
    assert.deepEqual([paragraph.fontSize, paragraph.bold, paragraph.isSelected], [24, false, false]);
    assert.ok(image.url === `data:image/png;base64,${base64Of(pictures.png)}`, 'the picture is not the PNG file');
    assert.deepEqual([image.width, image.height], [320, 320]);
    assert.deepEqual(list.list.map((i) => i.text), ['Check the tide table', '<u>Buy</u> bait before six']);
    assert.deepEqual(list.selected, list.list[1], 'the item clicked last is written as a copy');
    assert.equal(code.text, 'if (tide &lt; 2) { wait(); }');
    assert.equal(table.columns, 3);
    assert.deepEqual(table.data.map((r) => r.row.map((c) => c.text)), [
      ['Pier', 'Depth', ...Array(6).fill('Type Here')],
      ['North', '4 m', ...Array(6).fill('Type Here')],
    ]);
    assert.deepEqual(table.selected, { text: '4 m' });
  });

  it('looks right at 1200, 1024 and 767 pixels wide', async () => {
    assert.ok(savedText, 'the article was not saved');
    await noticesGone(screen);
    await screen.js(`document.scrollingElement.scrollTo({ top: 0, behavior: 'instant' })`);
    // The paragraph carries the toolbars in the pictures.
    await screen.click(el('._2_ #editor'));
    const rect = (width, height) => app.request('POST', app.session('/window/rect'), { width, height });
    for (const [width, name] of [[1200, 'article-1200x800'], [1024, 'article-1024x800'], [767, 'article-767x800']]) {
      await rect(width, 800);
      await waitFor(() => screen.js(`return innerWidth === ${width}`), { what: `a page ${width} px wide` });
      await sleep(600); // the toolbars' own transitions
      const file = await screen.grabCurrent(name);
      assert.deepEqual(pngSize(file), [width, 800]);
      // The toolbars stand beside the selected block and stay inside the window.
      const out = await screen.js(`return [...document.querySelectorAll('.__active button')].filter((b) => {
        const r = b.getBoundingClientRect(); return r.left < 0 || r.right > innerWidth; }).map((b) => b.getAttribute('aria-label'))`);
      assert.deepEqual(out, [], `toolbar buttons outside the window at ${width} px`);
      if (width === 1200 && process.env.VELTO_UPDATE_SCREENSHOT === '1') {
        fs.copyFileSync(file, path.join(root, 'docs', 'screenshot.png'));
      }
    }
    await rect(1200, 800);
  });

  it('opens the saved file in a new start, shows it whole and saves the same text again', async () => {
    assert.ok(savedText, 'the article was not saved');
    const again = await launch({ dialogs: [saved] });
    try {
      const other = await Screen.of(again);
      await other.click(byText('.__home button', 'Open Blocks'));
      await other.waitForNotice((n) => n.status === 1 && n.message === 'File Open', 'the open notice');
      await viewsBuilt(again);
      const records = JSON.parse(savedText);
      const shown = await other.js(`
        const q = (s) => document.querySelector(s);
        return {
          heading: [q('._1_ #editor').textContent, q('._1_ #editor').style.fontSize, q('._1_ #editor').style.fontStyle],
          paragraph: [q('._2_ #editor').innerHTML, q('._2_ #editor').style.fontSize],
          image: q('.__block.__image img').src === ${JSON.stringify(records[3].url)},
          list: [...document.querySelectorAll('.__lists p')].map((p) => p.innerHTML),
          code: q('._5_ #editor').innerHTML,
          table: [...document.querySelectorAll('.__block.__table tr')].map((r) => [...r.children].map((c) => c.textContent)),
          meta: ['meta-title', 'meta-summary', 'meta-author', 'meta-categories'].map((id) => document.getElementById(id).value),
          featured: q('.__drawer img').src === ${JSON.stringify(records[0].featured)},
        };`);
      assert.deepEqual(shown, {
        heading: ['Harbour notes, spring', '32px', 'italic'],
        paragraph: [records[2].text, '24px'],
        image: true,
        list: records[4].list.map((i) => i.text),
        code: records[5].text,
        table: [['Pier', 'Depth', 'Type Here'], ['North', '4 m', 'Type Here']],
        meta: ['Harbour notes', 'A morning by the water.\nZweite Zeile: Grüße', 'Ada Brook', 'travel,sea'],
        featured: true,
      });

      const second = path.join(folder, 'harbour-again.page');
      again.setDialogs([second]);
      await saveAs(other);
      await other.waitForNotice((n) => n.message === `Saved To ${second}`, 'the second saved notice');
      assert.equal(fs.readFileSync(second, 'utf8'), JSON.stringify(withoutClicks(records)));
    } finally {
      await again.close();
    }
  });
});

describe('cancelled and failed opens and saves', { timeout: 300000 }, () => {
  let folder;
  let app;
  let screen;
  const article = '[{"id":7,"summary":"","featured":"","author":"","categories":"","title":"Kept","type":"meta"},' +
    '{"placeholder":"Type Paragraph Here","id":8,"text":"Still <b>here</b>","fontSize":16,"bold":false,"italic":false,' +
    '"underline":false,"isSelected":false,"type":"paragraph"}]';

  before(async () => {
    folder = tempFolder();
    fs.writeFileSync(path.join(folder, 'kept.article'), article);
    app = await launch({ dialogs: [path.join(folder, 'kept.article')] });
    screen = await Screen.of(app);
    await screen.click(byText('.__home button', 'Open Blocks'));
    await screen.waitForNotice((n) => n.message === 'File Open', 'the open notice');
  });
  after(async () => {
    await app?.close();
    if (folder) fs.rmSync(folder, { recursive: true, force: true });
  });

  // Runs one Open or Save As whose dialog answers `answer`, and gives the notices it
  // raised once the dialog has been answered and the page has had time to react.
  async function attempt(button, answer) {
    await noticesGone(screen);
    const logged = app.dialogLog().length;
    app.setDialogs([answer]);
    if (button === 'Save As') await saveAs(screen);
    else await screen.click(byText('.__float button', button));
    await waitFor(() => app.dialogLog().length > logged, { what: `the ${button} dialog` });
    await sleep(700);
    return screen.notices();
  }

  it('changes nothing and shows no notice when the dialog is cancelled', async () => {
    const before = await screenState(screen);
    const files = fs.readdirSync(folder);
    assert.deepEqual(await attempt('Open', 'cancel'), []);
    assert.deepEqual(await attempt('Save As', 'cancel'), []);
    assert.deepEqual(await screenState(screen), before);
    assert.deepEqual(fs.readdirSync(folder), files);
  });

  it('shows an error and keeps the screen and the file for anything that is not an article', async () => {
    for (const name of ['latin1.article', 'bom.article', 'not-json.article', 'not-array.article']) {
      fs.copyFileSync(path.join(fixtures, name), path.join(folder, name));
    }
    const cases = [
      ['a folder', folder],
      ['a file removed after it was chosen', path.join(folder, 'gone.article')],
      ['bytes that are not UTF-8', path.join(folder, 'latin1.article')],
      ['a byte-order mark', path.join(folder, 'bom.article')],
      ['text that is not JSON', path.join(folder, 'not-json.article')],
      ['JSON that is not an array', path.join(folder, 'not-array.article')],
    ];
    const before = await screenState(screen);
    for (const [what, file] of cases) {
      const bytes = fs.existsSync(file) && fs.statSync(file).isFile() ? fs.readFileSync(file) : null;
      const notices = await attempt('Open', file);
      assert.equal(notices.length, 1, `${what}: ${JSON.stringify(notices)}`);
      assert.equal(notices[0].status, 3, `${what}: ${notices[0].message}`);
      assert.match(notices[0].message, /^Could not open: \S/, what);
      assert.equal(await screen.js(`return document.querySelectorAll('.__notification.__error').length`), 1, what);
      assert.deepEqual(await screenState(screen), before, what);
      if (bytes) assert.deepEqual(fs.readFileSync(file), bytes, what);
    }
  });

  it('shows an error and writes nothing when the folder is read-only', async (t) => {
    if (process.getuid() !== 0) return t.skip('mounting a read-only folder needs root');
    const readOnly = path.join(folder, 'read-only');
    fs.mkdirSync(readOnly);
    try {
      execFileSync('mount', ['-t', 'tmpfs', '-o', 'ro,size=64k', 'tmpfs', readOnly], { stdio: 'ignore' });
    } catch {
      return t.skip('this machine cannot mount a tmpfs');
    }
    try {
      const before = await screenState(screen);
      const notices = await attempt('Save As', path.join(readOnly, 'notes.article'));
      assert.equal(notices.length, 1, JSON.stringify(notices));
      assert.equal(notices[0].status, 3);
      assert.match(notices[0].message, /^Could not save: .*read-only/i);
      assert.deepEqual(fs.readdirSync(readOnly), []);
      assert.deepEqual(await screenState(screen), before);
    } finally {
      execFileSync('umount', [readOnly]);
    }
  });

  it('takes a dropped file that is neither an article nor a picture and leaves the page as it was', async () => {
    await noticesGone(screen);
    const before = await screenState(screen);
    const text = path.join(folder, 'notes.txt');
    fs.writeFileSync(text, 'plain notes');
    const helper = await startHelper('drag', text);
    try {
      // The helper stands beside the editor's window, as a file manager would.
      xdo('windowmove', helper.window, 1400, 100);
      await sleep(300);
      await drag([1500, 200], [600, 400]);
      await waitFor(() => /dropped|cancelled/.test(helper.output()), { timeoutMs: 10000, what: 'the drag to end' });
      // Taken by the window, so that the web view does not take it in its place.
      assert.match(helper.output(), /dropped/, 'the window did not take the drop');
      await sleep(700);
      assert.deepEqual(await screenState(screen), before);
      assert.equal(await app.url(), 'velto://app/');
      assert.deepEqual(await screen.notices(), []);
    } finally {
      helper.stop();
    }
  });
});

describe('a file the user may not read', { timeout: 120000 }, () => {
  // Root reads any file, so the program runs as an unprivileged user here, as people run
  // it: a file only root may read is then really unreadable to it.
  it('shows an error and stays on the home screen', async (t) => {
    if (process.getuid() !== 0) return t.skip('switching to an unprivileged user needs root');
    if (!process.env.XAUTHORITY) return t.skip('the X server has no authority file to share');
    const folder = tempFolder();
    fs.chmodSync(folder, 0o777);
    const authority = path.join(folder, 'xauthority');
    fs.copyFileSync(process.env.XAUTHORITY, authority);
    fs.chmodSync(authority, 0o644);
    // The checkout may lie in a folder only root can enter (mktemp -d makes them so):
    // the program runs from a copy the other user can reach.
    const program = path.join(folder, 'velto-editor');
    fs.copyFileSync(automationBinary, program);
    fs.chmodSync(program, 0o755);
    const wrapper = path.join(folder, 'as-nobody');
    fs.writeFileSync(wrapper, `#!/bin/sh\nexec setpriv --reuid=nobody --regid=nogroup --clear-groups ` +
      `env -u XDG_RUNTIME_DIR HOME='${folder}' XAUTHORITY='${authority}' '${program}' "$@"\n`, { mode: 0o755 });
    const secret = path.join(folder, 'private.article');
    fs.writeFileSync(secret, '[{"id":1,"summary":"","featured":"","author":"","categories":"","title":"private","type":"meta"}]');
    fs.chmodSync(secret, 0o600);
    // Its data and state folders must be the other user's to enter, as the harness's own are not.
    const own = (name) => {
      const dir = path.join(folder, name);
      fs.mkdirSync(dir);
      fs.chmodSync(dir, 0o777);
      return dir;
    };
    const app = await launch({ binary: wrapper, env: { XDG_DATA_HOME: own('data'), XDG_STATE_HOME: own('state') } });
    try {
      // The program takes its dialog answers from the harness's folder, as the same user.
      fs.chmodSync(app.tempDir, 0o777);
      app.setDialogs([secret]);
      fs.chmodSync(app.dialogFile, 0o666);
      const screen = await Screen.of(app);
      await noticesGone(screen);
      await screen.click(byText('.__home button', 'Open Blocks'));
      const notice = await screen.waitForNotice((n) => n.status === 3, 'the error notice');
      assert.match(notice.message, /^Could not open: .*permission denied/i);
      assert.equal(await screen.js(`return !!document.querySelector('.__home') && !document.querySelector('.__page')`), true);
    } finally {
      await app.close();
      fs.rmSync(folder, { recursive: true, force: true });
    }
  });
});

describe('windows', { timeout: 120000 }, () => {
  it('opens a second, independent window on a second start', async () => {
    const first = await launch();
    let second;
    try {
      second = await launch();
      const [a, b] = [await Screen.of(first), await Screen.of(second)];
      const found = xdo('search', '--onlyvisible', '--name', '^veltoEditor$').trim().split('\n');
      assert.ok(found.includes(String(parseInt(a.window.id, 16))) && found.includes(String(parseInt(b.window.id, 16))),
        `xdotool found ${found}`);
      assert.notEqual(first.programPids()[0], second.programPids()[0]);
      // The second window lies over the first; what is done in it stays in it.
      await b.click(byText('.__home button', 'Create Blocks'));
      await waitFor(() => b.js(`return !!document.querySelector('.__page')`), { what: 'the article in the second window' });
      assert.equal(await a.js(`return !!document.querySelector('.__home') && !document.querySelector('.__page')`), true);
    } finally {
      await second?.close();
      await first.close();
    }
  });

  it('measures 2400×1600 device pixels at GDK_SCALE=2', async () => {
    const child = spawn(programBinary, [], { stdio: 'ignore', env: { ...process.env, GDK_SCALE: '2' } });
    try {
      const window = await waitFor(() => mainWindowOf(child.pid), { timeoutMs: 60000, what: 'the scaled window' });
      assert.deepEqual([window.width, window.height], [2400, 1600]);
      assert.deepEqual(pngSize(await grabWhenDrawn(window.id, 'home-scale2')), [2400, 1600]);
    } finally {
      child.kill('SIGKILL');
    }
  });
});
