// Saving and opening when things go wrong, in the real program with real files: the
// program killed in the middle of a long save, a file system that fills up, and the
// file-system faults a user can run into (a vanished file, no permission, a read-only
// folder, a symbolic-link loop, a folder where a file was expected). Every fault must end
// in a clear error notice while the screen and the files stay exactly as they were.
//
// The buttons are pressed with real pointer clicks (xdotool into the Xvfb display), since
// this WebDriver build cannot send input itself. Faults that permission bits cannot make
// for root are made with mounts (a tiny tmpfs, a read-only bind mount), `chattr +i`, or
// by running the program as the unprivileged user "nobody"; without root those cases
// are skipped with the reason.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import {
  automationBinary, childrenOf, isRunning, launch, locatePage, sleep, waitFor,
} from './driver.mjs';

const isRoot = process.getuid?.() === 0;
const needsRoot = isRoot ? false : 'needs root: mounts, chattr and switching to another user are refused otherwise';

const sha256 = (data) => crypto.createHash('sha256').update(data).digest('hex');

function tempFolder(prefix) {
  return fs.mkdtempSync(path.join(os.tmpdir(), prefix));
}

// ---------------------------------------------------------------------------
// Pictures and articles
// ---------------------------------------------------------------------------

const crcTable = Int32Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c;
});
function crc32(bytes) {
  let c = -1;
  for (const b of bytes) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ -1) >>> 0;
}
function pngChunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'latin1');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
}

// A valid RGB PNG of random noise, stored without compression: a picture as big as a
// photograph that still decodes quickly. Random bytes make every run's article new.
function noisePng(side) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(side, 0);
  header.writeUInt32BE(side, 4);
  header[8] = 8; // bits per channel
  header[9] = 2; // RGB
  const stride = side * 3 + 1;
  const raw = crypto.randomBytes(side * stride);
  for (let y = 0; y < side; y++) raw[y * stride] = 0; // filter "none"
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    pngChunk('IHDR', header),
    pngChunk('IDAT', zlib.deflateSync(raw, { level: 0 })),
    pngChunk('IEND', Buffer.alloc(0)),
  ]);
}

const pictureUrl = (side) => `data:image/png;base64,${noisePng(side).toString('base64')}`;

// An article as the program writes it: a metadata record and some paragraphs.
function smallArticle(title, paragraphs, words = 20) {
  const records = [{ id: 1, summary: '', featured: '', author: '', categories: '', title, type: 'meta' }];
  for (let i = 0; i < paragraphs; i++) {
    records.push({
      placeholder: 'Type Paragraph Here', id: 100 + i, text: `${title}, paragraph ${i}: ${'word '.repeat(words)}`,
      fontSize: 16, bold: false, italic: false, underline: false, isSelected: false, type: 'paragraph',
    });
  }
  return JSON.stringify(records);
}

// ---------------------------------------------------------------------------
// Driving the page
// ---------------------------------------------------------------------------

const buttonNamed = (label) =>
  `[...document.querySelectorAll('button')].find((b) => b.textContent.trim() === ${JSON.stringify(label)})`;

// Real clicks: finds the program's window, learns where the page sits in it from one
// pointer move, then clicks the middle of an element.
async function pointerFor(app) {
  const { win, offset } = await locatePage(app);
  return {
    async click(elementScript) {
      const centre = await app.execute(`const el = ${elementScript};
        if (!el) return null;
        el.scrollIntoView({ block: 'center' });
        const r = el.getBoundingClientRect();
        return [r.x + r.width / 2, r.y + r.height / 2];`);
      assert.ok(centre, `nothing to click: ${elementScript}`);
      execFileSync('xdotool', ['mousemove', '--window', win.id,
        String(Math.round(centre[0] + offset[0])), String(Math.round(centre[1] + offset[1])), 'click', '1']);
    },
    // A key combination typed into the window.
    key(name) {
      execFileSync('xdotool', ['windowfocus', '--sync', win.id]);
      execFileSync('xdotool', ['key', name]);
    },
  };
}

function notices(app) {
  return app.execute(`return [...document.querySelectorAll('.__notification')].map((n) => ({
    kind: ['__success', '__warn', '__error'].find((c) => n.classList.contains(c)) || 'other',
    text: n.textContent.trim() }));`);
}

function waitForNotice(app, kind, includes, timeoutMs = 30000) {
  return waitFor(async () => (await notices(app)).find((n) => n.kind === kind && n.text.includes(includes)),
    { timeoutMs, intervalMs: 40, what: `a ${kind} notice with "${includes}"` });
}

// A digest of everything the view shows, notices left out (they come and go by themselves).
async function screenDigest(app) {
  const answer = await app.run(async () => {
    const copy = document.querySelector('#app').cloneNode(true);
    copy.querySelectorAll('.__popups').forEach((element) => element.remove());
    const bytes = new TextEncoder().encode(copy.innerHTML);
    const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
    return { digest: Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join(''), size: bytes.length };
  });
  assert.ok(answer.ok, String(answer.error));
  return answer.value;
}

// Everything under a folder, links not followed: name, kind, and content digest or link target.
function folderState(dir) {
  const entries = [];
  const walk = (folder, prefix) => {
    for (const name of fs.readdirSync(folder).sort()) {
      const full = path.join(folder, name);
      const st = fs.lstatSync(full);
      if (st.isSymbolicLink()) entries.push(`${prefix}${name} -> ${fs.readlinkSync(full)}`);
      else if (st.isDirectory()) { entries.push(`${prefix}${name}/`); walk(full, `${prefix}${name}/`); } else {
        entries.push(`${prefix}${name} ${st.size} ${sha256(fs.readFileSync(full))} ${(st.mode & 0o7777).toString(8)}`);
      }
    }
  };
  walk(dir, '');
  return entries;
}

function descendants(pid) {
  return childrenOf(pid).flatMap((child) => [child, ...descendants(child)]);
}

// SIGKILL to the program and everything it started (web, network and sandbox
// processes), the program first: nothing gets a chance to finish what it was doing.
function killProgram(app) {
  const victims = app.programPids().flatMap((pid) => [pid, ...descendants(pid)]);
  for (const pid of victims) {
    try { process.kill(pid, 'SIGKILL'); } catch { /* already gone */ }
  }
  return victims;
}

function mount(args) {
  execFileSync('mount', args, { stdio: 'pipe' });
}
function unmount(dir) {
  try {
    execFileSync('umount', [dir], { stdio: 'pipe' });
  } catch {
    execFileSync('umount', ['-l', dir], { stdio: 'pipe' }); // still busy: detach it all the same
  }
}

// ---------------------------------------------------------------------------
// A save killed at any moment
// ---------------------------------------------------------------------------

const KILLS = 20;
const PICTURES = 24; // 24 pictures of 1024×1024 noise make an article of about 100 MB

describe('a long save killed at a random moment', { timeout: 25 * 60000 }, () => {
  let work;
  let folder;
  let target;
  let picture;
  const oldText = smallArticle('The saved version', 2000);
  const oldHash = sha256(oldText);
  let newHash;
  let newSize;

  before(() => {
    work = tempFolder('velto-kill-');
    folder = path.join(work, 'articles');
    fs.mkdirSync(folder);
    target = path.join(folder, 'long read.article');
    picture = pictureUrl(1024);
  });
  after(() => {
    if (work) fs.rmSync(work, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  });

  // Puts the big article on screen through the page's own functions: a fresh article,
  // then picture blocks, with fixed ids so that every launch holds the same records.
  async function showBigArticle(app) {
    const made = await app.run(async (url, count) => {
      await window.setBlocks();
      for (let i = 0; i < count; i++) {
        await window.addBlock(-1, 'image', { url, id: 1700000000000 + i, width: 320, height: 320 });
      }
      Object.assign(window.blocks[0], { id: 1699999999999, title: 'A long read', author: 'The kill test' });
      return window.blocks.length;
    }, picture, PICTURES);
    assert.deepEqual(made, { ok: true, value: PICTURES + 1 });
    await waitFor(() => app.execute(`return document.querySelectorAll('img[src^="data:image/png"]').length === ${PICTURES}`),
      { timeoutMs: 30000, what: 'the pictures to show' });
  }

  async function launchWithBigArticle() {
    const app = await launch({ scriptTimeoutMs: 120000 });
    try {
      await showBigArticle(app);
      return app;
    } catch (error) {
      await app.close();
      throw error;
    }
  }

  function restoreOld() {
    const fd = fs.openSync(target, 'w');
    fs.writeSync(fd, oldText);
    fs.fsyncSync(fd);
    fs.closeSync(fd);
  }

  const strays = () => fs.readdirSync(folder).filter((name) => name !== path.basename(target));

  it('leaves the complete old or the complete new article, never anything between', { timeout: 20 * 60000 }, async (t) => {
    // The first save runs to its end: it gives the new text's digest and how long the
    // phases of a save take, so that the kills after it can be spread over all of
    // them. Half of the kills fall anywhere in the save, counted from the click; the
    // other half while the file system is written, counted from the moment the
    // temporary file shows. Each kill of a half takes a random point in its own slice
    // of the span, so together they cover all of it.
    //
    // The next program starts while the current one saves, as a second process would
    // on a busy desktop; the first save shares the machine the same way, so its timing
    // holds for the kills.
    const timing = {};
    // Both spans run on to the notice, a little past it for the first, so that some
    // kills land after the rename too.
    const plan = (i) => {
      const end = timing.noticeAt;
      const diskStart = Math.min(timing.tempAt ?? 0, end);
      const share = (Math.floor(i / 2) + Math.random()) / (KILLS / 2);
      return i % 2 === 0
        ? { from: 'click', delay: Math.round(share * end * 1.1) }
        : { from: 'temporary file', delay: Math.round(share * Math.max(end - diskStart, 200)) };
    };

    const outcomes = [];
    let next = launchWithBigArticle();
    next.catch(() => {}); // awaited below; a failure must not go unhandled meanwhile
    try {
      for (let round = 0; round <= KILLS; round++) {
        const app = await next;
        next = null;
        restoreOld();
        const before = new Set(strays());
        let tempShown;
        const tempFile = new Promise((resolve) => { tempShown = resolve; });
        const start = Date.now();
        const watcher = fs.watch(folder, (event, name) => {
          if (!name?.endsWith('.tmp') || before.has(name)) return;
          tempShown();
          if (round === 0) timing.tempAt ??= Date.now() - start;
        });
        const kill = round === 0 ? null : plan(round - 1);
        try {
          const pointer = await pointerFor(app);
          app.setDialogs([target]);
          await pointer.click(buttonNamed('Save'));
          if (round < KILLS) {
            next = launchWithBigArticle();
            next.catch(() => {});
          }
          if (!kill) {
            await waitFor(() => fs.statSync(target).size !== oldText.length, { timeoutMs: 120000, intervalMs: 20, what: 'the save' });
            timing.renameAt = Date.now() - start;
            await waitForNotice(app, '__success', `Saved To ${target}`, 120000);
            timing.noticeAt = Date.now() - start;
          } else {
            if (kill.from === 'temporary file') await Promise.race([tempFile, sleep(60000)]);
            await sleep(kill.delay);
            const victims = killProgram(app);
            await waitFor(() => victims.every((pid) => !isRunning(pid)), { what: 'the killed processes to end' });
          }
        } finally {
          watcher.close();
          await app.close();
        }
        const text = fs.readFileSync(target);
        if (!kill) {
          newHash = sha256(text);
          newSize = text.length;
          assert.notEqual(newHash, oldHash);
          assert.ok(newSize > 95e6, `the article is only ${newSize} bytes`);
          assert.deepEqual(strays(), [], 'an uninterrupted save left files beside the article');
          t.diagnostic(`uninterrupted save of ${newSize} bytes: temporary file after ${timing.tempAt} ms, ` +
            `renamed after ${timing.renameAt} ms, notice after ${timing.noticeAt} ms`);
          continue;
        }
        const digest = sha256(text);
        const state = digest === oldHash ? 'old' : digest === newHash ? 'new' : `torn (${text.length} bytes)`;
        outcomes.push({ ...kill, state, left: strays().filter((name) => !before.has(name)) });
      }
    } finally {
      if (next) await next.then((app) => app.close(), () => {});
    }

    const summary = outcomes.map((o) => `${o.delay} ms after the ${o.from}: ${o.state}${o.left.length ? `, left ${o.left.join(' ')}` : ''}`);
    t.diagnostic(`kills: ${summary.join('; ')}`);
    const torn = outcomes.filter((o) => o.state !== 'old' && o.state !== 'new');
    assert.deepEqual(torn, [], 'a kill left a file that is neither the old nor the new article');
  });

  it('leaves no temporary file beside the article once the next save has succeeded', { timeout: 5 * 60000 }, async (t) => {
    assert.ok(newHash, 'the kills did not run');
    const leftByKills = strays();
    t.diagnostic(`files beside the article after the kills: ${leftByKills.join(', ') || 'none'}`);
    const app = await launchWithBigArticle();
    try {
      const pointer = await pointerFor(app);
      app.setDialogs([target]);
      await pointer.click(buttonNamed('Save'));
      await waitForNotice(app, '__success', `Saved To ${target}`, 120000);
    } finally {
      await app.close();
    }
    assert.equal(sha256(fs.readFileSync(target)), newHash);
    assert.deepEqual(strays(), [], 'temporary files of killed saves are still there after a successful save');
  });
});

// ---------------------------------------------------------------------------
// File-system faults
// ---------------------------------------------------------------------------

// Runs one open or save through the real buttons with the dialog answering `chosen`,
// and checks the outcome: one error notice that names the path and the reason, and a
// screen that has not changed.
async function failingAttempt(app, pointer, { action, chosen, reason }) {
  await waitFor(async () => (await notices(app)).length === 0, { timeoutMs: 6000, what: 'earlier notices to go' });
  const before = await screenDigest(app);
  app.setDialogs([chosen]);
  // The article on screen has its file, where Save writes without asking; Save As
  // (Ctrl+Shift+S) asks where to save, and the case's fault is in its answer.
  if (action === 'open') await pointer.click(buttonNamed('Open'));
  else pointer.key('ctrl+shift+s');
  const verb = action === 'open' ? 'open' : 'save';
  await waitFor(async () => (await notices(app)).length > 0, { timeoutMs: 15000, intervalMs: 40, what: `a notice after the ${verb}` });
  // Anything else that would show or change has had its chance by now.
  await sleep(300);
  const shown = await notices(app);
  assert.equal(shown.length, 1, `more than one notice: ${JSON.stringify(shown)}`);
  assert.equal(shown[0].kind, '__error', `the ${verb} did not fail: "${shown[0].text}"`);
  const prefix = `Could not ${verb}: ${chosen}: `;
  assert.ok(shown[0].text.startsWith(prefix), `"${shown[0].text}" does not begin with "${prefix}"`);
  assert.match(shown[0].text.slice(prefix.length), reason);
  assert.deepEqual(await screenDigest(app), before, 'the screen changed');
}

// The article on screen while faults are tried: a picture and some text, about 2 MB, big
// enough to overflow the small file system.
function articleOnScreen() {
  const records = JSON.parse(smallArticle('On screen', 5));
  records.push({ placeholder: 'Type Paragraph', url: pictureUrl(700), id: 500, width: 320, height: 320, type: 'image' });
  return JSON.stringify(records);
}

describe('file-system faults end in an error notice and change nothing', { timeout: 300000 }, () => {
  let app;
  let pointer;
  let work;

  before(async () => {
    work = tempFolder('velto-faults-');
    const opened = path.join(work, 'on screen.article');
    fs.writeFileSync(opened, articleOnScreen());
    app = await launch({ dialogs: [opened] });
    pointer = await pointerFor(app);
    await pointer.click(buttonNamed('Open Blocks'));
    await waitForNotice(app, '__success', 'File Open');
    await waitFor(() => app.execute('return document.querySelectorAll(\'img[src^="data:image/png"]\').length === 1'),
      { what: 'the opened picture' });
  });
  after(async () => {
    await app?.close();
    if (work) fs.rmSync(work, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  });

  // Each case makes its fault in a folder of its own and gives back what the dialog
  // answers, the folder whose files must not change, and how to undo the fault.
  const cases = [
    {
      name: 'a save over an article on a file system that fills up', action: 'save', skip: needsRoot,
      reason: /no space left on device/i,
      make(dir) {
        mount(['-t', 'tmpfs', '-o', 'size=1m,mode=0755', 'tmpfs', dir]);
        fs.writeFileSync(path.join(dir, 'kept.article'), smallArticle('Kept whole', 400));
        return { chosen: path.join(dir, 'kept.article'), undo: () => unmount(dir) };
      },
    },
    {
      name: 'an open of a file removed after it was chosen', action: 'open',
      reason: /no such file or directory/i,
      make(dir) {
        const chosen = path.join(dir, 'gone.article');
        fs.writeFileSync(chosen, smallArticle('Gone', 1));
        fs.rmSync(chosen);
        return { chosen };
      },
    },
    {
      name: 'a save into a read-only folder', action: 'save', skip: needsRoot,
      reason: /read-only file system/i,
      make(dir) {
        fs.writeFileSync(path.join(dir, 'kept.article'), smallArticle('Kept whole', 3));
        const view = `${dir}-read-only`;
        fs.mkdirSync(view);
        mount(['--bind', dir, view]);
        mount(['-o', 'remount,ro,bind', view]);
        return { chosen: path.join(view, 'kept.article'), undo: () => { unmount(view); fs.rmdirSync(view); } };
      },
    },
    {
      name: 'a save over an immutable file', action: 'save', skip: needsRoot,
      reason: /operation not permitted/i,
      make(dir, t) {
        const chosen = path.join(dir, 'kept.article');
        fs.writeFileSync(chosen, smallArticle('Kept whole', 3));
        try {
          execFileSync('chattr', ['+i', chosen], { stdio: 'pipe' });
        } catch (error) {
          t.skip(`this file system has no immutable flag: ${String(error.stderr).trim()}`);
          return null;
        }
        return { chosen, undo: () => execFileSync('chattr', ['-i', chosen]) };
      },
    },
    ...['open', 'save'].map((action) => ({
      name: `${action === 'open' ? 'an open' : 'a save'} through a symbolic-link loop`, action,
      reason: /too many levels of symbolic links/i,
      make(dir) {
        fs.symlinkSync('loop-b', path.join(dir, 'loop-a'));
        fs.symlinkSync('loop-a', path.join(dir, 'loop-b'));
        return { chosen: path.join(dir, 'loop-a', 'article.article') };
      },
    })),
    {
      // The looping link is the chosen name itself: the link must stay as it is.
      name: 'a save onto a symbolic link that loops', action: 'save',
      reason: /too many levels of symbolic links/i,
      make(dir) {
        fs.symlinkSync('loop-b.article', path.join(dir, 'loop-a.article'));
        fs.symlinkSync('loop-a.article', path.join(dir, 'loop-b.article'));
        return { chosen: path.join(dir, 'loop-a.article') };
      },
    },
    ...['open', 'save'].map((action) => ({
      name: `${action === 'open' ? 'an open' : 'a save'} of a folder named like an article`, action,
      reason: /is a directory/i,
      make(dir) {
        const chosen = path.join(dir, 'folder.article');
        fs.mkdirSync(chosen);
        fs.writeFileSync(path.join(chosen, 'inside.txt'), 'untouched');
        return { chosen };
      },
    })),
  ];

  for (const fault of cases) {
    it(fault.name, { skip: fault.skip, timeout: 60000 }, async (t) => {
      const dir = fs.mkdtempSync(path.join(work, 'case-'));
      let made = null;
      try {
        made = fault.make(dir, t);
        if (!made) return;
        const files = folderState(dir);
        await failingAttempt(app, pointer, { action: fault.action, chosen: made.chosen, reason: fault.reason });
        assert.deepEqual(folderState(dir), files, 'the files changed');
      } finally {
        made?.undo?.();
      }
    });
  }
});

// Root reads every file, so the program runs as "nobody" here. WebKitWebDriver starts
// a small wrapper that drops to that user before it runs the program; the program then
// needs an X authority and runtime folder it may read.
describe('permission faults for a program run by an ordinary user', { timeout: 180000, skip: needsRoot }, () => {
  let app;
  let pointer;
  let work;
  let opened;

  before(async () => {
    work = tempFolder('velto-nobody-');
    fs.chmodSync(work, 0o755);
    const runtime = path.join(work, 'runtime');
    fs.mkdirSync(runtime, { mode: 0o700 });
    fs.chownSync(runtime, 65534, 65534);
    const env = {
      HOME: runtime, XDG_RUNTIME_DIR: runtime, XDG_CACHE_HOME: runtime, XDG_CONFIG_HOME: runtime, XDG_DATA_HOME: runtime,
      MESA_SHADER_CACHE_DISABLE: 'true',
    };
    if (process.env.XAUTHORITY) {
      env.XAUTHORITY = path.join(work, 'xauthority');
      fs.copyFileSync(process.env.XAUTHORITY, env.XAUTHORITY);
      fs.chmodSync(env.XAUTHORITY, 0o644);
    }
    // The checkout may lie in a folder only root can enter: the program runs from a
    // copy that its user can reach.
    const program = path.join(work, 'velto-editor');
    fs.copyFileSync(automationBinary, program);
    fs.chmodSync(program, 0o755);
    const wrapper = path.join(work, 'velto-editor-as-nobody');
    fs.writeFileSync(wrapper,
      `#!/bin/sh\nexec setpriv --reuid=nobody --regid=nogroup --clear-groups -- ${JSON.stringify(program)} "$@"\n`,
      { mode: 0o755 });
    opened = path.join(work, 'on screen.article');
    fs.writeFileSync(opened, smallArticle('Readable by all', 3));
    app = await launch({ binary: wrapper, env });
    // The scripted dialogs live in the harness's private folder; the program's user
    // must be able to take lines from it.
    fs.chmodSync(app.tempDir, 0o777);
    fs.chmodSync(app.dialogFile, 0o666);
    const uid = fs.readFileSync(`/proc/${app.programPids()[0]}/status`, 'utf8').match(/^Uid:\s+(\d+)/m)[1];
    assert.equal(uid, '65534', 'the program does not run as nobody');
    pointer = await pointerFor(app);
    app.setDialogs([opened]);
    await pointer.click(buttonNamed('Open Blocks'));
    await waitForNotice(app, '__success', 'File Open');
  });
  after(async () => {
    // Its folders can only go once every process of the program has ended.
    const processes = app ? app.programPids().flatMap((pid) => [pid, ...descendants(pid)]) : [];
    await app?.close();
    await waitFor(() => processes.every((pid) => !isRunning(pid)), { what: 'the program to end' }).catch(() => {});
    if (work) fs.rmSync(work, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  });

  it('an open of a file the user may not read', { timeout: 60000 }, async () => {
    const dir = fs.mkdtempSync(path.join(work, 'case-'));
    fs.chmodSync(dir, 0o755);
    const chosen = path.join(dir, 'private.article');
    fs.writeFileSync(chosen, smallArticle('Private', 2), { mode: 0o600 });
    const files = folderState(dir);
    await failingAttempt(app, pointer, { action: 'open', chosen, reason: /permission denied/i });
    assert.deepEqual(folderState(dir), files);
  });

  it('a save into a folder the user may not write', { timeout: 60000 }, async () => {
    const dir = fs.mkdtempSync(path.join(work, 'case-'));
    fs.chmodSync(dir, 0o755);
    fs.writeFileSync(path.join(dir, 'theirs.article'), smallArticle('Theirs', 2), { mode: 0o644 });
    const files = folderState(dir);
    await failingAttempt(app, pointer, { action: 'save', chosen: path.join(dir, 'theirs.article'), reason: /permission denied/i });
    assert.deepEqual(folderState(dir), files);
  });
});
