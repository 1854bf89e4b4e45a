// The shipped dialog path: the normal build (no WebDriver, no scripted dialogs) saves an
// article through the real GTK file chooser and opens it back, driven only by X input
// (xdotool) as a user drives it. The page cannot be read here, so the buttons' places come
// from the same page in the automation build at the same window size, and the screen is
// watched through screenshots.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launch, programBinary, waitFor } from './driver.mjs';
import { Screen, byText, grabWindow, grabWhenDrawn, mainWindowOf, xdo } from './fixtures/journeys/desktop.mjs';

const META_KEYS = ['id', 'summary', 'featured', 'author', 'categories', 'title', 'type'];

// Where the home screen's and the action bar's buttons stand in a 1200×800 window.
async function learnPlaces() {
  const app = await launch();
  try {
    const screen = await Screen.of(app);
    const places = { create: await screen.locate(byText('.__home button', 'Create Blocks')) };
    await screen.click(byText('.__home button', 'Create Blocks'));
    for (const [name, label] of [['newBlock', 'New Block'], ['open', 'Open'], ['save', 'Save']]) {
      places[name] = await screen.locate(byText('.__float button', label));
    }
    return places;
  } finally {
    await app.close();
  }
}

// A fingerprint of what the window shows now.
function look(id, name) {
  const file = grabWindow(id, name);
  return execFileSync('identify', ['-format', '%#', file], { encoding: 'utf8' });
}

// Waits until the window shows something other than `before` and has stopped changing.
async function changed(id, before, what) {
  let last = null;
  await waitFor(() => {
    const now = look(id, 'chooser-watch');
    const settled = now !== before && now === last;
    last = now;
    return settled;
  }, { timeoutMs: 15000, intervalMs: 250, what });
}

function dialogOf(pid, title) {
  try {
    return xdo('search', '--all', '--onlyvisible', '--pid', pid, '--name', `^${title}$`).trim().split('\n')[0] || null;
  } catch {
    return null; // xdotool fails while nothing matches
  }
}

// Answers the chooser titled `title` with a typed path: ctrl+L opens the location field
// in both kinds of chooser, Return accepts.
async function answerChooser(pid, title, typed) {
  const dialog = await waitFor(() => dialogOf(pid, title), { timeoutMs: 15000, what: `the ${title} chooser` });
  xdo('windowfocus', '--sync', dialog);
  xdo('key', 'ctrl+l');
  xdo('type', '--delay', 15, typed);
  // The location field may show a list of completions, which takes the first Return.
  for (let attempt = 1; ; attempt++) {
    xdo('key', 'Return');
    try {
      await waitFor(() => !dialogOf(pid, title), { timeoutMs: 3000, what: `the ${title} chooser to close` });
      return;
    } catch (error) {
      if (attempt === 3) {
        grabWindow(dialog, `chooser-${title.toLowerCase()}-stuck`);
        throw error;
      }
    }
  }
}

function click(window, [x, y]) {
  xdo('windowfocus', '--sync', window.id);
  xdo('mousemove', '--window', window.id, x, y);
  xdo('click', 1);
}

const fileWritten = (file) => fs.existsSync(file) && fs.statSync(file).size > 0;

describe('the real file chooser', { timeout: 240000 }, () => {
  it('saves an article where the user types and opens it back', async () => {
    const places = await learnPlaces();
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'velto-chooser-'));
    // A directory to start in that holds nothing of the test's own.
    // Its own state folder: no recovery copy of the machine's user is offered here.
    const child = spawn(programBinary, [], {
      stdio: 'ignore', cwd: os.tmpdir(), env: { ...process.env, XDG_STATE_HOME: path.join(folder, 'state') },
    });
    try {
      const window = await waitFor(() => mainWindowOf(child.pid), { timeoutMs: 60000, what: 'the program window' });
      await grabWhenDrawn(window.id, 'chooser-home');
      const home = look(window.id, 'chooser-watch');
      click(window, places.create);
      await changed(window.id, home, 'the article view');

      // The name is typed without an extension: the chooser's filter adds "article".
      click(window, places.save);
      await answerChooser(child.pid, 'Save', path.join(folder, 'first'));
      const first = path.join(folder, 'first.article');
      await waitFor(() => fileWritten(first), { what: `${first} to be written` });
      const text = fs.readFileSync(first, 'utf8');
      const records = JSON.parse(text);
      assert.equal(JSON.stringify(records), text);
      assert.equal(records.length, 1);
      assert.deepEqual(Object.keys(records[0]), META_KEYS);
      assert.deepEqual({ ...records[0], id: 0 },
        { id: 0, summary: '', featured: '', author: '', categories: '', title: '', type: 'meta' });
      grabWindow(window.id, 'chooser-saved');

      // A fresh article gets a new id from the clock; the file's record comes back only
      // through Open, so saving again shows whether the file was read.
      click(window, places.newBlock);
      const beforeOpen = look(window.id, 'chooser-watch');
      click(window, places.open);
      await answerChooser(child.pid, 'Open', first);
      await changed(window.id, beforeOpen, 'the "File Open" notice');
      grabWindow(window.id, 'chooser-opened');

      // The opened article has its file, where Save writes without asking: Save As
      // (Ctrl+Shift+S) asks for another.
      xdo('windowfocus', '--sync', window.id);
      xdo('key', 'ctrl+shift+s');
      const second = path.join(folder, 'second.page');
      await answerChooser(child.pid, 'Save', second);
      await waitFor(() => fileWritten(second), { what: `${second} to be written` });
      assert.equal(fs.readFileSync(second, 'utf8'), text);
    } finally {
      child.kill('SIGKILL');
      fs.rmSync(folder, { recursive: true, force: true });
    }
  });
});
