// Never losing a writer's work, in the real program and its real window: the window's
// title shows the article and its unsaved mark, closing the window asks the page (which
// asks the user through the native question, scripted here), and a program that is killed
// leaves a recovery copy that the next start offers back. See driver.mjs for the harness
// and the scripted dialogs.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { childrenOf, isRunning, launch, root, sleep, waitFor } from './driver.mjs';
import { Screen, byText, grabWindow, xdo } from './fixtures/journeys/desktop.mjs';

const tempFolder = () => fs.mkdtempSync(path.join(os.tmpdir(), 'velto-unsaved-'));

const ARTICLE = '[{"id":7,"summary":"","featured":"","author":"","categories":"","title":"Harbour","type":"meta"},' +
  '{"placeholder":"Type Paragraph Here","id":8,"text":"The old pier","fontSize":16,"bold":false,"italic":false,' +
  '"underline":false,"isSelected":false,"type":"paragraph"}]';

const question = (name) => `askToSave Save changes to \u201c${name}\u201d before closing?`;

// A WM_DELETE_WINDOW message, as a window manager's close button sends it.
let closeTool;
function requestClose(id) {
  if (!closeTool) {
    closeTool = path.join(tempFolder(), 'close-window');
    execFileSync('cc', ['-o', closeTool, path.join(root, 'tests', 'program', 'fixtures', 'bridge', 'close-window.c'), '-lX11']);
  }
  execFileSync(closeTool, [id]);
}

// The window's title as the window manager reads it (_NET_WM_NAME, UTF-8), or null once
// the window has gone.
function windowTitle(id) {
  let out;
  try {
    out = execFileSync('xprop', ['-id', id, '-notype', '_NET_WM_NAME'], { encoding: 'latin1', stdio: ['ignore', 'pipe', 'ignore'] });
  } catch {
    return null;
  }
  const quoted = out.slice(out.indexOf('"') + 1, out.lastIndexOf('"'));
  // xprop writes bytes outside ASCII as octal escapes unless its locale is UTF-8.
  const bytes = [];
  for (let i = 0; i < quoted.length; i++) {
    const octal = quoted[i] === '\\' && /^[0-7]{3}$/.test(quoted.slice(i + 1, i + 4));
    if (octal) {
      bytes.push(Number.parseInt(quoted.slice(i + 1, i + 4), 8));
      i += 3;
    } else if (quoted[i] === '\\') {
      bytes.push(quoted.charCodeAt(++i));
    } else {
      bytes.push(quoted.charCodeAt(i));
    }
  }
  return Buffer.from(bytes).toString('utf8');
}

async function titleIs(screen, title) {
  let seen;
  await waitFor(() => (seen = windowTitle(screen.window.id)) === title, { what: `the window titled "${title}"` })
    .catch((error) => { error.message += ` (it is "${seen}")`; throw error; });
}

// The recovery copies in a state folder.
function copiesIn(stateHome) {
  const folder = path.join(stateHome, 'velto-editor', 'recovery');
  return fs.existsSync(folder) ? fs.readdirSync(folder).filter((name) => name.endsWith('.copy')).map((name) => path.join(folder, name)) : [];
}

// Starts the program, opens `file` through the home screen's Open Blocks, and waits
// for the window to name it.
async function openArticle(file, options = {}) {
  const app = await launch({ dialogs: [file], ...options });
  const screen = await Screen.of(app);
  const [pid] = app.programPids();
  await screen.click(byText('.__home button', 'Open Blocks'));
  await screen.waitForNotice((n) => n.message === 'File Open', 'the open notice');
  await titleIs(screen, `${path.basename(file)} \u2014 veltoEditor`);
  return { app, screen, pid };
}

// An unsaved change, and the recovery copy the page hands over soon after it.
async function changeArticle(app, screen, name) {
  await app.execute(`window.addBlock(-1, 'code')`);
  await titleIs(screen, `\u2022 ${name} \u2014 veltoEditor`);
  const stateHome = path.join(app.tempDir, 'state');
  await waitFor(() => copiesIn(stateHome).length === 1, { what: 'the recovery copy' });
  return stateHome;
}

async function ended(pid) {
  await waitFor(() => !isRunning(pid), { timeoutMs: 15000, what: `process ${pid} to end` });
}

// The visible top-level window of process `pid` titled `title`, or null.
function dialogOf(pid, title) {
  try {
    return xdo('search', '--all', '--onlyvisible', '--pid', pid, '--name', `^${title}$`).trim().split('\n')[0] || null;
  } catch {
    return null; // xdotool fails while nothing matches
  }
}

describe('closing the window with unsaved changes', { timeout: 240000 }, () => {
  it('keeps the window and the article on cancel, and closes it on discard', async () => {
    const folder = tempFolder();
    const file = path.join(folder, 'draft.article');
    fs.writeFileSync(file, ARTICLE);
    const { app, screen, pid } = await openArticle(file);
    try {
      const stateHome = await changeArticle(app, screen, 'draft.article');
      const blocks = await screen.js(`return document.querySelectorAll('.__page .__block').length`);

      const questions = () => app.dialogLog().filter((line) => line.startsWith('askToSave'));
      app.setDialogs(['cancel']);
      requestClose(screen.window.id);
      await waitFor(() => questions().length === 1, { what: 'the question' });
      assert.deepEqual(questions(), [question('draft.article')]);
      // The window asks again at a close request once the page has answered the last
      // one; with no line left every question is cancelled. A second question thus shows
      // that the cancelled one left the window open.
      await waitFor(() => {
        requestClose(screen.window.id);
        return questions().length >= 2;
      }, { intervalMs: 300, what: 'a second question' });
      assert.ok(isRunning(pid));
      assert.equal(await screen.js(`return document.querySelectorAll('.__page .__block').length`), blocks);
      await titleIs(screen, '\u2022 draft.article \u2014 veltoEditor');
      assert.equal(copiesIn(stateHome).length, 1);

      app.setDialogs(['discard']);
      await waitFor(() => {
        if (!isRunning(pid)) return true;
        requestClose(screen.window.id);
        return false;
      }, { timeoutMs: 15000, intervalMs: 300, what: 'the window to close' });
      assert.equal(fs.readFileSync(file, 'utf8'), ARTICLE);
      assert.deepEqual(copiesIn(stateHome), []);
    } finally {
      await app.close();
      fs.rmSync(folder, { recursive: true, force: true });
    }
  });

  it('saves to the article\'s own file and then closes, on save', async () => {
    const folder = tempFolder();
    const file = path.join(folder, 'draft.article');
    fs.writeFileSync(file, ARTICLE);
    const { app, screen, pid } = await openArticle(file);
    try {
      const stateHome = await changeArticle(app, screen, 'draft.article');
      app.setDialogs(['save']);
      requestClose(screen.window.id);
      await ended(pid);
      assert.deepEqual(JSON.parse(fs.readFileSync(file, 'utf8')).map((r) => r.type), ['meta', 'paragraph', 'code']);
      // No save dialog: the article had its file.
      assert.deepEqual(app.dialogLog().slice(1), [question('draft.article')]);
      assert.deepEqual(copiesIn(stateHome), []);
    } finally {
      await app.close();
      fs.rmSync(folder, { recursive: true, force: true });
    }
  });

  it('asks with the native question: Escape cancels, Save is the default, Discard closes', async () => {
    // No script: the program shows its real dialogs.
    const app = await launch({ env: { VELTO_TEST_DIALOGS: '' } });
    try {
      const screen = await Screen.of(app);
      const [pid] = app.programPids();
      await screen.click(byText('.__home button', 'Create Blocks'));
      await app.execute(`window.addBlock(-1, 'code')`);
      await titleIs(screen, '\u2022 Untitled \u2014 veltoEditor');
      const blocks = await screen.js(`return document.querySelectorAll('.__page .__block').length`);
      const ask = async (keys) => {
        requestClose(screen.window.id);
        const dialog = await waitFor(() => dialogOf(pid, 'Unsaved Changes'), { what: 'the question' });
        grabWindow(dialog, 'unsaved-question');
        xdo('windowfocus', '--sync', dialog);
        xdo('key', keys);
        await waitFor(() => !dialogOf(pid, 'Unsaved Changes'), { what: 'the question to close' });
      };

      await ask('Escape');
      // Save: the untitled article asks where; that dialog cancelled, nothing is saved.
      await ask('Return');
      const chooser = await waitFor(() => dialogOf(pid, 'Save'), { what: 'the save dialog' });
      xdo('windowfocus', '--sync', chooser);
      xdo('key', 'Escape');
      await waitFor(() => !dialogOf(pid, 'Save'), { what: 'the save dialog to close' });
      assert.ok(isRunning(pid));
      assert.equal(await screen.js(`return document.querySelectorAll('.__page .__block').length`), blocks);
      await titleIs(screen, '\u2022 Untitled \u2014 veltoEditor');

      await ask('alt+d');
      await ended(pid);
    } finally {
      await app.close();
    }
  });

  it('asks the page only once while its answer is pending, and closes once it answers true', async () => {
    const app = await launch();
    try {
      const screen = await Screen.of(app);
      const [pid] = app.programPids();
      // The page's answer, held open by the test.
      await app.execute(`window.__asked = 0;
        window.beforeWindowClose = () => { window.__asked++; return new Promise((r) => { window.__answer = r; }); };`);
      // X events reach the program in order: once the page has seen a pointer move sent
      // after a close request, the program has handled that request.
      const handled = async () => {
        await app.execute(`window.__moved = false; addEventListener('mousemove', () => { window.__moved = true; }, { once: true });`);
        for (const [x, y] of [[50, 50], [60, 60]]) xdo('mousemove', '--window', screen.window.id, x, y);
        await waitFor(() => app.execute('return window.__moved'), { what: 'the pointer move' });
      };
      requestClose(screen.window.id);
      requestClose(screen.window.id);
      await handled();
      assert.equal(await app.execute('return window.__asked'), 1);

      // Answered "stay": the next request asks again (the page's answer reaches the
      // window a moment after it is given, so the request is repeated until it does).
      await app.execute('window.__answer(false)');
      await waitFor(async () => {
        requestClose(screen.window.id);
        return app.execute('return window.__asked === 2');
      }, { intervalMs: 300, what: 'the second question' });
      await handled();
      assert.equal(await app.execute('return window.__asked'), 2);
      assert.ok(isRunning(pid));
      await app.execute('window.__answer(true)');
      await ended(pid);
    } finally {
      await app.close();
    }
  });

  it('closes when the page cannot answer: no question to ask, a failing one, or no web process', async () => {
    const cases = [
      ['no question', async (app) => { await app.execute('delete window.beforeWindowClose'); }],
      ['a failing question', async (app) => {
        await app.execute(`window.beforeWindowClose = () => Promise.reject(new Error('broken'))`);
      }],
      ['no web process', async (app, pid) => {
        // The web process runs in a sandbox that the program starts: it is a descendant.
        const descendants = (parent) => childrenOf(parent).flatMap((child) => [child, ...descendants(child)]);
        const web = descendants(pid).filter((child) => fs.readFileSync(`/proc/${child}/comm`, 'utf8').startsWith('WebKitWebProces'));
        assert.ok(web.length > 0, 'the web process');
        for (const child of web) process.kill(child, 'SIGKILL');
        await waitFor(() => web.every((child) => !isRunning(child)), { what: 'the web process to end' });
      }],
    ];
    for (const [what, prepare] of cases) {
      const app = await launch();
      try {
        const screen = await Screen.of(app);
        const [pid] = app.programPids();
        await app.execute('window.setBlocks()');
        await waitFor(() => app.execute(`return !!document.querySelector('.__page')`), { what: 'an article' });
        await app.execute(`window.addBlock(-1, 'code')`);
        await titleIs(screen, '\u2022 Untitled \u2014 veltoEditor');
        await prepare(app, pid);
        requestClose(screen.window.id);
        await ended(pid).catch((error) => { error.message = `${what}: ${error.message}`; throw error; });
        assert.deepEqual(app.dialogLog(), [], what);
      } finally {
        await app.close();
      }
    }
  });

  it('closes at once when the page closes it after its own question (Ctrl+W)', async () => {
    const app = await launch();
    try {
      const screen = await Screen.of(app);
      const [pid] = app.programPids();
      await screen.click(byText('.__home button', 'Create Blocks'));
      await app.execute(`window.addBlock(-1, 'code')`);
      await titleIs(screen, '\u2022 Untitled \u2014 veltoEditor');
      app.setDialogs(['discard']);
      xdo('windowfocus', '--sync', screen.window.id);
      xdo('key', 'ctrl+w');
      await ended(pid);
      // Had the window asked the page again, the still-modified article would have
      // brought a second question.
      assert.deepEqual(app.dialogLog(), [question('Untitled')]);
    } finally {
      await app.close();
    }
  });
});

describe('recovering the work of a killed program', { timeout: 240000 }, () => {
  it('offers the article at the next start, modified, with its file and exactly the typed text', async () => {
    const folder = tempFolder();
    const stateHome = tempFolder();
    const file = path.join(folder, 'draft.article');
    fs.writeFileSync(file, ARTICLE);
    const typed = 'Boats at the new quay';
    const paragraph = `document.querySelector('.__page p#editor')`;

    const first = await openArticle(file, { env: { XDG_STATE_HOME: stateHome } });
    try {
      await first.screen.retype(paragraph, typed);
      await titleIs(first.screen, '\u2022 draft.article \u2014 veltoEditor');
      await sleep(2000);
      // The page hands its copy over a moment after the last change; the kill waits for it.
      await waitFor(() => copiesIn(stateHome).some((copy) => fs.readFileSync(copy, 'utf8').includes(typed)),
        { what: 'the recovery copy of the typed text' });
      process.kill(first.pid, 'SIGKILL');
      await ended(first.pid);
    } finally {
      await first.app.close();
    }
    assert.equal(fs.readFileSync(file, 'utf8'), ARTICLE);

    const app = await launch({ env: { XDG_STATE_HOME: stateHome } });
    try {
      const screen = await Screen.of(app);
      const offer = byText('.__recovery h5', 'Recover unsaved article');
      await waitFor(() => screen.js(`return !!${offer}`), { what: 'the recovery offer' });
      const offered = await screen.js(`return [...document.querySelectorAll('.__recovery button')].map((b) => b.textContent)`);
      assert.equal(offered.length, 1);
      assert.match(offered[0], /^draft\.article /);

      await screen.click(`document.querySelector('.__recovery button')`);
      await waitFor(() => screen.js(`return !!${paragraph}`), { what: 'the recovered article' });
      await titleIs(screen, '\u2022 draft.article \u2014 veltoEditor');
      assert.equal(await screen.js(`return ${paragraph}.innerHTML`), typed);

      // Its own file: Save writes there without asking, and the copy goes.
      await screen.click(byText('.__float button', 'Save'));
      await screen.waitForNotice((n) => n.message === `Saved To ${file}`, 'the saved notice');
      assert.equal(JSON.parse(fs.readFileSync(file, 'utf8'))[1].text, typed);
      assert.ok(!app.dialogLog().some((line) => line.startsWith('pickSavePath')), app.dialogLog().join('\n'));
      await titleIs(screen, 'draft.article \u2014 veltoEditor');
      await waitFor(() => copiesIn(stateHome).length === 0, { what: 'the copy to go' });
    } finally {
      await app.close();
      fs.rmSync(folder, { recursive: true, force: true });
      fs.rmSync(stateHome, { recursive: true, force: true });
    }
  });
});
