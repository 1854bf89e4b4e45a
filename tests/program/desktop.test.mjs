// The program among the other programs of the desktop: files given on its command line
// or dropped on its window, the desktop's recent list, printing and exports, the page's
// own dialogs and the spelling check. The real program (the automation build) in its
// real window, driven by X input where a user would act, read back through WebDriver.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { automationBinary, childrenOf, launch, programWindows, sleep, waitFor, windowPid } from './driver.mjs';
import {
  Screen, byText, differingPixels, drag, grabWindow, makePictures, startHelper, xdo,
} from './fixtures/journeys/desktop.mjs';

const tempFolder = () => fs.mkdtempSync(path.join(os.tmpdir(), 'velto-desktop-'));
const dataUrl = (type, file) => `data:${type};base64,${fs.readFileSync(file).toString('base64')}`;

// The records of an article file, in the editor's own field order.
const records = {
  meta: (title) => ({ id: 1, summary: '', featured: '', author: '', categories: '', title, type: 'meta' }),
  heading: (id, text) => ({
    placeholder: 'Type Heading Here', id, text, level: 1, bold: false, italic: false, underline: false, type: 'heading',
  }),
  paragraph: (id, text) => ({
    placeholder: 'Type Paragraph Here', id, text, fontSize: 16, bold: false, italic: false, underline: false,
    isSelected: false, type: 'paragraph',
  }),
  list: (id, items) => ({
    placeholder: 'Type List Here', list: items.map((text, i) => ({ text, id: id * 10 + i })), id, selected: '',
    style: 'disc', type: 'list',
  }),
  image: (id, url) => ({ placeholder: '', url, id, width: 320, height: 320, type: 'image' }),
};

// A short article whose texts come in a known order.
const HARBOUR_TEXTS = ['Harbour log', 'Tide at six, wind from the west', 'Check the ropes', 'Buy bait', 'Back by noon'];
function harbourArticle() {
  return [
    records.meta('Harbour'),
    records.heading(2, HARBOUR_TEXTS[0]),
    records.paragraph(3, HARBOUR_TEXTS[1]),
    records.list(4, [HARBOUR_TEXTS[2], HARBOUR_TEXTS[3]]),
    records.paragraph(5, HARBOUR_TEXTS[4]),
  ];
}
const writeArticle = (file, blocks) => fs.writeFileSync(file, JSON.stringify(blocks));

// The texts of the article the window shows, or null on the home screen.
const shownTexts = (screen) => screen.js(`const page = document.querySelector('.__page');
  return page ? [...page.querySelectorAll('#editor, .__lists p')].map((e) => e.textContent.trim()) : null;`);

const onHome = (screen) => screen.js(`return !!document.querySelector('.__home') && !document.querySelector('.__page')`);

// The other top-level windows of the program's processes: its dialogs.
function dialogsOf(app, main) {
  const pids = app.programPids();
  return programWindows().filter((w) => w.id !== main.id && pids.includes(windowPid(w.id)));
}

describe('files given on the command line', { timeout: 240000 }, () => {
  let folder;
  before(() => {
    folder = tempFolder();
    fs.mkdirSync(path.join(folder, 'sub'));
    writeArticle(path.join(folder, 'first.article'), harbourArticle());
    writeArticle(path.join(folder, 'second.page'), harbourArticle());
  });
  after(() => fs.rmSync(folder, { recursive: true, force: true }));

  it('opens the first in the window, from the working folder, and each further one in a window of its own', async () => {
    const app = await launch({ args: ['sub/../first.article', './second.page'], cwd: folder });
    let other;
    try {
      const screen = await Screen.of(app);
      await screen.waitForNotice((n) => n.status === 1 && n.message === 'File Open', 'the open notice');
      assert.deepEqual(await shownTexts(screen), HARBOUR_TEXTS);
      assert.equal(await app.title(), 'first.article — veltoEditor');
      // The path is the page's to save to now, as one chosen in a dialog would be.
      const first = path.join(folder, 'first.article');
      const saved = await app.run(async (p) => bridge.writeText(p, await bridge.readText(p)), first);
      assert.deepEqual(saved, { ok: true, value: null });

      // The second file: a process of its own, started with the absolute path, whose
      // window shows the same article as this one.
      const [program] = app.programPids();
      other = await waitFor(() => childrenOf(program).find((pid) => {
        try {
          return fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0')[1] === path.join(folder, 'second.page');
        } catch {
          return false;
        }
      }), { timeoutMs: 20000, what: 'a process for the second file' });
      const otherWindow = await waitFor(() => programWindows().find((w) => w.width > 200 && windowPid(w.id) === other),
        { timeoutMs: 30000, what: 'the second window' });
      // The two windows lie on top of each other; each is raised before it is grabbed.
      await waitFor(async () => (await screen.notices()).length === 0, { what: 'the notices to go' });
      xdo('windowraise', screen.window.id);
      const mine = await screen.grabCurrent('command-line-first');
      xdo('windowraise', otherWindow.id);
      await waitFor(() => {
        const theirs = grabWindow(otherWindow.id, 'command-line-second');
        return differingPixels(mine, theirs) < 1200 * 800 * 0.02;
      }, { timeoutMs: 30000, intervalMs: 500, what: 'the second window to show the article' });
    } finally {
      // The second program outlives the first once that one closes; it holds the driver's
      // output open, which would keep this test's process waiting.
      if (other) {
        try { process.kill(other, 'SIGKILL'); } catch { /* gone already */ }
      }
      await app.close();
    }
  });

  it('shows the open error for a path that is missing or no file, in a window that still works', async () => {
    for (const [what, given] of [['missing', path.join(folder, 'gone.article')], ['a folder', path.join(folder, 'sub')]]) {
      const app = await launch({ args: [given] });
      try {
        const screen = await Screen.of(app);
        const notice = await screen.waitForNotice((n) => n.status === 3, `the error for a ${what} path`);
        assert.match(notice.message, /^Could not open: \S/, what);
        assert.ok(notice.message.includes(given), `${what}: ${notice.message}`);
        assert.equal(await onHome(screen), true, what);
        await screen.click(byText('.__home button', 'Create Blocks'));
        await waitFor(() => screen.js(`return !!document.querySelector('.__page .__block.__button')`),
          { what: `a new article after the ${what} path` });
      } finally {
        await app.close();
      }
    }
  });
});

describe('files dropped on the window', { timeout: 180000 }, () => {
  let folder;
  let app;
  let screen;
  before(async () => {
    folder = tempFolder();
    writeArticle(path.join(folder, 'dropped.article'), harbourArticle());
    app = await launch();
    screen = await Screen.of(app);
    await waitFor(async () => (await screen.notices()).length === 0, { what: 'the start notice to go' });
  });
  after(async () => {
    await app?.close();
    if (folder) fs.rmSync(folder, { recursive: true, force: true });
  });

  // Drags `file` from the helper, which stands beside the window as a file manager would,
  // onto the middle of the page, and tells whether the window took it.
  async function dropFile(file) {
    const helper = await startHelper('drag', file);
    try {
      xdo('windowmove', helper.window, 1400, 100);
      await sleep(300);
      await drag([1500, 200], [600, 400]);
      await waitFor(() => /dropped|cancelled/.test(helper.output()), { timeoutMs: 10000, what: 'the drag to end' });
      return helper.output().includes('dropped');
    } finally {
      helper.stop();
    }
  }

  it('opens a dropped article, whose path the page may then use', async () => {
    const file = path.join(folder, 'dropped.article');
    assert.equal(await dropFile(file), true, 'the window did not take the article');
    await screen.waitForNotice((n) => n.status === 1 && n.message === 'File Open', 'the open notice');
    assert.deepEqual(await shownTexts(screen), HARBOUR_TEXTS);
    assert.equal(await app.url(), 'velto://app/');
    assert.deepEqual(await app.run(async (p) => (await bridge.readText(p)).length, file),
      { ok: true, value: fs.statSync(file).size });
  });

  it('adds a dropped picture as a picture block that embeds its bytes', async () => {
    const { png } = makePictures(folder);
    const before = await screen.js(`return document.querySelectorAll('.__block.__image img').length`);
    assert.equal(await dropFile(png), true, 'the window did not take the picture');
    const want = dataUrl('image/png', png);
    await waitFor(() => screen.js(`const images = document.querySelectorAll('.__block.__image img');
      return images.length === ${before + 1} && images[images.length - 1].src === ${JSON.stringify(want)}`),
    { what: 'the picture block with the dropped picture' });
    // The article's other blocks stay as they were, in front of it.
    assert.deepEqual(await shownTexts(screen), HARBOUR_TEXTS);
  });
});

describe('the recent list', { timeout: 240000 }, () => {
  it('lists the articles opened and saved, newest first, and opens one with a click', async () => {
    const folder = tempFolder();
    const data = path.join(folder, 'data');
    const file = (name) => path.join(folder, name);
    writeArticle(file('old.article'), harbourArticle());
    writeArticle(file('kept.article'), harbourArticle());
    const { png } = makePictures(folder);
    const env = { XDG_DATA_HOME: data };
    try {
      const app = await launch({ env, dialogs: [file('old.article')] });
      try {
        const screen = await Screen.of(app);
        await screen.click(byText('.__home button', 'Open Blocks'));
        await screen.waitForNotice((n) => n.message === 'File Open', 'the first open');
        // Entries a second apart, so that their order is the order of the steps.
        await sleep(1100);
        app.setDialogs([file('kept.article')]);
        await screen.click(byText('.__float button', 'Open'));
        await waitFor(async () => (await screen.notices()).filter((n) => n.message === 'File Open').length === 2,
          { what: 'the second open' });
        await sleep(1100);
        // A picture and an export are no articles; a save is.
        app.setDialogs([png]);
        await app.run(async () => bridge.pickOpenPath({ filters: [{ name: 'Pictures', extensions: ['png'] }] }));
        app.setDialogs([file('notes.html')]);
        xdo('windowfocus', '--sync', screen.window.id);
        screen.key('ctrl+shift+e');
        await screen.waitForNotice((n) => n.message === `Exported To ${file('notes.html')}`, 'the export');
        app.setDialogs([file('saved.page')]);
        screen.key('ctrl+shift+s');
        await screen.waitForNotice((n) => n.message === `Saved To ${file('saved.page')}`, 'the save');
      } finally {
        await app.close();
      }
      // The desktop's own list, as other programs read it.
      const xbel = fs.readFileSync(path.join(data, 'recently-used.xbel'), 'utf8');
      const listed = [...xbel.matchAll(/href="file:\/\/([^"]+)"/g)].map((m) => decodeURIComponent(m[1])).sort();
      assert.deepEqual(listed, [file('kept.article'), file('old.article'), file('saved.page')].sort());
      assert.equal([...xbel.matchAll(/mime:mime-type type="application\/x-velto-article"/g)].length, 3);

      fs.rmSync(file('old.article'));
      const again = await launch({ env });
      try {
        const screen = await Screen.of(again);
        const entries = await waitFor(async () => {
          const shown = await screen.js(`return [...document.querySelectorAll('.__recent button')]
            .map((b) => [b.textContent.trim(), b.title])`);
          return shown.length ? shown : null;
        }, { what: 'the recent list' });
        assert.deepEqual(entries, [['saved.page', file('saved.page')], ['kept.article', file('kept.article')]]);
        await screen.click(byText('.__recent button', 'kept.article'));
        await screen.waitForNotice((n) => n.message === 'File Open', 'the open from the list');
        assert.deepEqual(await shownTexts(screen), HARBOUR_TEXTS);
      } finally {
        await again.close();
      }
    } finally {
      fs.rmSync(folder, { recursive: true, force: true });
    }
  });
});

describe('printing', { timeout: 240000 }, () => {
  let folder;
  before(() => {
    folder = tempFolder();
    writeArticle(path.join(folder, 'harbour.article'), harbourArticle());
  });
  after(() => fs.rmSync(folder, { recursive: true, force: true }));

  // Starts the program on the article with `env`, selects a block (so that its toolbars
  // show), and presses Ctrl+P.
  async function printWith(env) {
    const app = await launch({ args: [path.join(folder, 'harbour.article')], env });
    const screen = await Screen.of(app);
    await screen.waitForNotice((n) => n.message === 'File Open', 'the open notice');
    await screen.click(`document.querySelector('.__block.__paragraph #editor')`);
    await waitFor(() => screen.js(`return document.querySelectorAll('.__active button').length > 0`),
      { what: 'the toolbars of the selected block' });
    screen.key('ctrl+p');
    return { app, screen };
  }

  it('prints the article into a PDF: its texts in order, and none of the editor around them', async () => {
    const pdf = path.join(folder, 'harbour.pdf');
    const { app } = await printWith({ VELTO_TEST_PRINT_TO: pdf });
    try {
      const text = await waitFor(() => {
        try {
          return execFileSync('pdftotext', ['-layout', pdf, '-'], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
        } catch {
          return null; // not there, or not complete yet
        }
      }, { timeoutMs: 30000, what: 'the printed PDF' });
      const at = HARBOUR_TEXTS.map((t) => text.indexOf(t));
      assert.ok(at.every((i) => i >= 0), `texts missing from the PDF: ${text}`);
      assert.deepEqual([...at].sort((a, b) => a - b), at, `the texts are out of order: ${text}`);
      for (const label of ['Edit Meta', 'New Block', 'Open', 'Save', '+ Add Block', 'Bold', 'Move up', 'F16', 'words']) {
        assert.ok(!text.includes(label), `the PDF shows "${label}": ${text}`);
      }
    } finally {
      await app.close();
    }
  });

  it('says why a print could not be written, and a closed print dialog does nothing', async () => {
    const missing = path.join(folder, 'no-such-folder', 'harbour.pdf');
    let { app, screen } = await printWith({ VELTO_TEST_PRINT_TO: missing });
    try {
      const notice = await screen.waitForNotice((n) => n.status === 3, 'the print error');
      assert.match(notice.message, /^Could not print: .*no such file or directory/i);
      assert.equal(fs.existsSync(path.dirname(missing)), false);
    } finally {
      await app.close();
    }

    ({ app, screen } = await printWith({}));
    try {
      const dialog = await waitFor(() => dialogsOf(app, screen.window).find((w) => w.title === 'Print'),
        { timeoutMs: 20000, what: 'the print dialog' });
      await waitFor(async () => (await screen.notices()).length === 0, { what: 'the open notice to go' });
      xdo('windowfocus', '--sync', dialog.id);
      xdo('key', 'Escape');
      await waitFor(() => dialogsOf(app, screen.window).length === 0, { what: 'the print dialog to close' });
      await sleep(700);
      assert.deepEqual(await screen.notices(), []);
      assert.deepEqual(await shownTexts(screen), HARBOUR_TEXTS);
    } finally {
      await app.close();
    }
  });
});

describe('exports with pictures', { timeout: 180000 }, () => {
  let folder;
  let pictures;
  let app;
  let screen;
  before(async () => {
    folder = tempFolder();
    pictures = makePictures(folder);
    writeArticle(path.join(folder, 'pictures.article'), [
      records.meta('Pictures'), records.heading(2, 'Two pictures'),
      records.image(3, dataUrl('image/png', pictures.png)), records.paragraph(4, 'Between them'),
      records.image(5, dataUrl('image/jpeg', pictures.jpeg)),
    ]);
    app = await launch({ args: [path.join(folder, 'pictures.article')] });
    screen = await Screen.of(app);
    await screen.waitForNotice((n) => n.message === 'File Open', 'the open notice');
  });
  after(async () => {
    await app?.close();
    if (folder) fs.rmSync(folder, { recursive: true, force: true });
  });

  async function exportTo(target) {
    await waitFor(async () => (await screen.notices()).length === 0, { timeoutMs: 10000, what: 'the notices to go' });
    app.setDialogs([target]);
    xdo('windowfocus', '--sync', screen.window.id);
    screen.key('ctrl+shift+e');
    return screen.waitForNotice((n) => /^(Exported To|Could not export)/.test(n.message), 'the export notice');
  }

  it('writes Markdown with the pictures beside it, byte for byte', async () => {
    const target = path.join(folder, 'out', 'Harbour notes.md');
    fs.mkdirSync(path.dirname(target));
    const notice = await exportTo(target);
    assert.equal(notice.message, `Exported To ${target}`);
    const assets = path.join(folder, 'out', 'Harbour notes.assets');
    assert.deepEqual(fs.readdirSync(path.dirname(target)).sort(), ['Harbour notes.assets', 'Harbour notes.md']);
    assert.deepEqual(fs.readdirSync(assets).sort(), ['1.png', '2.jpg']);
    assert.ok(fs.readFileSync(path.join(assets, '1.png')).equals(fs.readFileSync(pictures.png)), 'the PNG differs');
    assert.ok(fs.readFileSync(path.join(assets, '2.jpg')).equals(fs.readFileSync(pictures.jpeg)), 'the JPEG differs');
    const text = fs.readFileSync(target, 'utf8');
    assert.ok(text.indexOf('Harbour%20notes.assets/1.png') < text.indexOf('Between them'), text);
    assert.ok(text.indexOf('Between them') < text.indexOf('Harbour%20notes.assets/2.jpg'), text);
  });

  it('leaves no part of an export behind when the disk fills up', async (t) => {
    if (process.getuid() !== 0) return t.skip('mounting a small file system needs root');
    const small = path.join(folder, 'small');
    fs.mkdirSync(small);
    try {
      // Room for the text but not for the pictures after it has started on them.
      const room = fs.statSync(pictures.png).size + 4096;
      execFileSync('mount', ['-t', 'tmpfs', '-o', `size=${room}`, 'tmpfs', small], { stdio: 'ignore' });
    } catch {
      return t.skip('this machine cannot mount a tmpfs');
    }
    try {
      fs.writeFileSync(path.join(small, 'filler'), Buffer.alloc(fs.statSync(pictures.png).size - 2048));
      const notice = await exportTo(path.join(small, 'notes.md'));
      assert.equal(notice.status, 3);
      assert.match(notice.message, /^Could not export: .*no space left on device/i);
      assert.deepEqual(fs.readdirSync(small), ['filler']);
    } finally {
      execFileSync('umount', [small]);
    }
  });

  it('carries every byte value and refuses picture names that leave the folder', async () => {
    const target = path.join(folder, 'direct.md');
    await app.grant(target);
    const written = await app.run(async (p) => {
      const every = new Uint8Array(256 * 4);
      for (let i = 0; i < every.length; i++) every[i] = i % 256;
      const big = new Uint8Array(3 * 1024 * 1024 + 1);
      for (let i = 0; i < big.length; i++) big[i] = (i * 7919) % 251;
      await bridge.writeExport(p, 'text: “quoted” \uD800', [{ name: 'every.bin', bytes: every }, { name: 'big.png', bytes: big }]);
      return null;
    }, target);
    assert.deepEqual(written, { ok: true, value: null });
    const every = fs.readFileSync(path.join(folder, 'direct.assets', 'every.bin'));
    assert.deepEqual([...every], Array.from({ length: 1024 }, (_, i) => i % 256));
    const big = fs.readFileSync(path.join(folder, 'direct.assets', 'big.png'));
    assert.equal(big.length, 3 * 1024 * 1024 + 1);
    assert.ok(big.every((b, i) => b === (i * 7919) % 251), 'the big picture differs');
    assert.equal(fs.readFileSync(target, 'utf8'), 'text: “quoted” \uFFFD');

    const refused = await app.run(async (p) => {
      const out = [];
      for (const name of ['../up.png', '.hidden.png', 'a/b.png', 'a..b.png', '']) {
        try {
          await bridge.writeExport(p, 'x', [{ name, bytes: new Uint8Array([1]) }]);
          out.push('written');
        } catch (error) {
          out.push(error);
        }
      }
      try {
        await bridge.writeExport(p, 'x', [{ name: '1.png', bytes: [1, 2] }]);
      } catch (error) {
        out.push(error);
      }
      return out;
    }, path.join(folder, 'direct.md'));
    assert.deepEqual(refused.value, [
      "../up.png: a picture's name may not hold a separator or a NUL",
      ".hidden.png: a picture's name may not start with a dot",
      "a/b.png: a picture's name may not hold a separator or a NUL",
      "a..b.png: a picture's name may not hold \"..\"",
      'a picture has no name',
      "1.png: the picture's bytes must be a Uint8Array",
    ]);
    assert.deepEqual(fs.readdirSync(path.join(folder, 'direct.assets')).sort(), ['big.png', 'every.bin']);
    assert.equal(fs.readFileSync(target, 'utf8'), 'text: “quoted” \uFFFD');
  });
});

describe("the page's dialogs", { timeout: 120000 }, () => {
  let app;
  let screen;
  before(async () => {
    app = await launch({ env: { VELTO_TEST_OWN_PAGE_DIALOGS: '1' } });
    screen = await Screen.of(app);
  });
  after(async () => app?.close());

  // Opens a dialog from the page, waits for its window, answers it with keys, and gives
  // what the page got.
  async function answer(call, keys) {
    await screen.js(`window.__answered = false; setTimeout(() => {
      window.__answer = ${call}; window.__answered = true; }, 0);`);
    const dialog = await waitFor(() => dialogsOf(app, screen.window)[0], { what: `the dialog of ${call}` });
    xdo('windowfocus', '--sync', dialog.id);
    for (const key of keys) {
      if (key.type) xdo('type', '--delay', 20, key.type);
      else xdo('key', key);
    }
    await waitFor(() => dialogsOf(app, screen.window).length === 0, { what: `the dialog of ${call} to close` });
    await waitFor(() => screen.js('return window.__answered'), { what: `the answer to ${call}` });
    return { title: dialog.title, answer: await screen.js('return window.__answer === undefined ? "(undefined)" : window.__answer') };
  }

  it('shows alert, confirm and prompt as veltoEditor windows with the page\'s text and answers', async () => {
    const cases = [
      ["prompt('Enter a URL:', 'http://')", ['ctrl+a', { type: 'https://example.org/pier' }, 'Return'], 'https://example.org/pier',
        'page prompt veltoEditor: Enter a URL: default=http://'],
      ["prompt('Enter a URL:', 'http://')", ['Return'], 'http://', 'page prompt veltoEditor: Enter a URL: default=http://'],
      ["prompt('Name?')", [{ type: 'Ann' }, 'Escape'], null, 'page prompt veltoEditor: Name? default='],
      ["confirm('Discard “notes”?')", ['Return'], true, 'page confirm veltoEditor: Discard “notes”?'],
      ["confirm('Discard “notes”?')", ['Escape'], false, 'page confirm veltoEditor: Discard “notes”?'],
      ["alert('Saved.')", ['Return'], '(undefined)', 'page alert veltoEditor: Saved.'],
    ];
    for (const [call, keys, want, logged] of cases) {
      const before = app.dialogLog().length;
      const got = await answer(call, keys);
      assert.deepEqual(got, { title: 'veltoEditor', answer: want }, call);
      assert.deepEqual(app.dialogLog().slice(before), [logged], call);
    }
  });

  it('takes the link of the link button from its prompt', async () => {
    await screen.click(byText('.__home button', 'Create Blocks'));
    await screen.click(`document.querySelector('.__block.__button')`);
    await screen.click(byText('.__options button', 'Paragraph'));
    await screen.retype(`document.querySelector('.__block.__paragraph #editor')`, 'Visit the pier');
    screen.key('End', 'shift+ctrl+Left');
    await waitFor(async () => (await screen.selection()) === 'pier', { what: 'the word selected' });
    const link = `[...document.querySelectorAll('.__active .__left_controller button')]
      .find((b) => (b.getAttribute('aria-label') || '').startsWith('Link'))`;
    await screen.click(link, { check: false });
    const dialog = await waitFor(() => dialogsOf(app, screen.window)[0], { what: 'the link prompt' });
    assert.equal(dialog.title, 'veltoEditor');
    xdo('windowfocus', '--sync', dialog.id);
    xdo('key', 'ctrl+a');
    xdo('type', '--delay', 20, 'https://example.org/pier');
    xdo('key', 'Return');
    await waitFor(() => screen.js(`const a = document.querySelector('.__block.__paragraph #editor a');
      return a && a.textContent === 'pier' && a.getAttribute('href') === 'https://example.org/pier'`), { what: 'the link' });
  });
});

describe('the spelling check', { timeout: 120000 }, () => {
  // The red pixels inside an element of the page: the engine's dotted marks under
  // misspelt words, drawn in red of some transparency (the page itself draws nothing
  // red; its text is grey and its frames blue).
  async function redPixels(screen, find, name) {
    const [x, y, width, height] = await screen.js(`const r = (${find}).getBoundingClientRect();
      return [r.x, r.y, r.width, r.height].map(Math.round)`);
    const file = screen.grab(name);
    const rgb = execFileSync('convert', [file, '-crop', `${width}x${height}+${x}+${y}`, '+repage', '-depth', '8', 'rgb:-']);
    let red = 0;
    for (let i = 0; i < rgb.length; i += 3) if (rgb[i] - rgb[i + 1] > 60 && rgb[i] - rgb[i + 2] > 60) red++;
    return red;
  }

  it('marks misspelt words as they are typed, in English when the locale names no language', async () => {
    const folder = tempFolder();
    const file = path.join(folder, 'spelling.article');
    writeArticle(file, [records.meta('Spelling'), records.paragraph(2, 'Right:'), records.paragraph(3, 'Wrong:')]);
    const app = await launch({ args: [file], env: { LANG: 'C', LC_ALL: '', LC_MESSAGES: '', LANGUAGE: '' } });
    try {
      const screen = await Screen.of(app);
      await screen.waitForNotice((n) => n.message === 'File Open', 'the open notice');
      const paragraph = (n) => `document.querySelectorAll('.__block.__paragraph #editor')[${n}]`;
      for (const [n, text] of [[0, 'This sentence has no misspelled words.'], [1, 'Thiss sentense hass misspeled wordz.']]) {
        await screen.click(paragraph(n));
        screen.key('ctrl+End');
        screen.type(` ${text} `);
        await waitFor(() => screen.js(`return (${paragraph(n)}).textContent.includes(${JSON.stringify(text)})`),
          { what: `the typed text in paragraph ${n + 1}` });
      }
      const wrong = await waitFor(async () => {
        const red = await redPixels(screen, paragraph(1), 'spelling-wrong');
        return red > 40 ? red : null;
      }, { timeoutMs: 20000, intervalMs: 500, what: 'marks under the misspelt words' });
      assert.equal(await redPixels(screen, paragraph(0), 'spelling-right'), 0, `marks in the right paragraph (${wrong} in the wrong one)`);
    } finally {
      await app.close();
      fs.rmSync(folder, { recursive: true, force: true });
    }
  });
});
