// Shared harness for the program tests: drives the real program, in its own web view and
// real window, through WebKitWebDriver and the W3C WebDriver HTTP API. Run the tests under
// an X server (make test uses xvfb-run); nothing here downloads a driver or a browser.
//
//   import { launch } from './driver.mjs';
//   const app = await launch({ dialogs: ['/tmp/out'] });
//   try {
//     const result = await app.run(async (name) => bridge.invoke('greet', { name }), 'Ann');
//     // result is { ok: true, value } or { ok: false, error, type } (a rejection)
//   } finally {
//     await app.close();
//   }
//
// The program is the automation build, build/automation/velto-editor (or the file named by
// VELTO_AUTOMATION_BINARY). WebKitWebDriver starts it with the address of its inspector
// server in WEBKIT_INSPECTOR_SERVER; only that build answers it, and it hands the WebDriver
// session its one web view. The driver passes its own environment on to the program, which
// is how the variables below reach it.
//
// Scripted dialogs. In the automation build, when VELTO_TEST_DIALOGS names a file, every
// native dialog is replaced by a stand-in that takes (and removes) the first line of that
// file: a file dialog answers with the line as a path, or closes without a choice for
// "cancel"; a question answers yes/OK for "yes" or "ok", no/cancel otherwise; the
// question before unsaved work is lost (bridge.askToSave) answers "save" or "discard" for
// those lines and cancel for anything else; a message dialog just takes its line. When no
// line is left every dialog counts as closed. Each dialog shown, and each link that would
// have gone to the browser, is appended as one line to "<file>.log" (the question as
// "askToSave Save changes to “<name>” before closing?"; see
// host/src/bridge/scripted_host.h). launch({ dialogs }) writes
// the file; app.setDialogs(lines) replaces its lines, app.dialogLog() reads the log.
//
// Chosen paths. The bridge's file operations reach only paths the user chose, and a
// dialog's answer is one. app.grant(...paths) chooses paths as a user would: each is the
// answer of an open dialog that the page shows (through the scripted stand-in, so it
// adds a line to the log as well).
//
// Recovery copies. The program keeps copies of unsaved work under $XDG_STATE_HOME. Each
// launch() gets a state folder of its own (removed by app.close()), so that no test sees
// the copies of another or of the machine's user; a test that starts the program again
// on the same copies passes env: { XDG_STATE_HOME } itself.
//
// The token. The automation build writes the run's bridge token to the file named by
// VELTO_TEST_TOKEN_FILE (launch() sets it); app.token() reads it. Tests use it to play a
// sender that holds the real token where only the page's own bridge should: a frame, or
// page script hunting for it.
//
// The page's alert, confirm and prompt. The program shows them as its own small window;
// under WebDriver the engine's dialog stays in their place, because WebDriver's alert
// commands (GET /alert/text, POST /alert/accept, ...) reach only that one. With
// VELTO_TEST_OWN_PAGE_DIALOGS=1 in env the program's own window is shown even then, to
// be answered with real keys; each one shown adds a line "page <kind> <title>: <text>"
// to the dialog log.
//
// Printing. With VELTO_TEST_PRINT_TO=<file.pdf> in env, bridge.print() prints into that
// PDF file with no dialog; without it the desktop's print dialog opens.
//
// The desktop's recent list. GTK keeps it in $XDG_DATA_HOME/recently-used.xbel; each
// launch gives the program a data folder of its own there (app.dataHome), so that no
// run sees what another saved, unless a test passes the same folder on (env).
//
// Network. A WebDriver session manages the web view's network proxy from its own
// capabilities, so the closed proxy that the normal build sends every request to is not in
// force here; what a test of the network sees is the content-security policy, the
// navigation policy and the injected link guard.
//
// Cleanup. app.close() ends the session, stops the driver and kills any program it left;
// a process exit handler does the same for anything still running, so a failed or
// timed-out test never leaves a driver or a window behind.
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
export const automationBinary =
  process.env.VELTO_AUTOMATION_BINARY || path.join(root, 'build', 'automation', 'velto-editor');
export const programBinary = process.env.VELTO_BINARY || path.join(root, 'build', 'velto-editor');
export const pageDir = process.env.VELTO_PAGE_DIR || path.join(root, 'build', 'page');
export const driverBinary = process.env.WEBKIT_WEBDRIVER || '/usr/bin/WebKitWebDriver';

const live = new Set(); // pids of drivers and programs still running

process.on('exit', () => {
  for (const pid of live) {
    try { process.kill(pid, 'SIGKILL'); } catch { /* already gone */ }
  }
});

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// A loopback port that was free a moment ago.
export function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// Polls `check` until it returns a truthy value or `timeoutMs` passes. A check that
// throws counts as "not yet" (an X client may fail to connect for a moment while other
// programs start); its last error is reported if time runs out.
export async function waitFor(check, { timeoutMs = 10000, intervalMs = 100, what = 'a condition' } = {}) {
  const end = Date.now() + timeoutMs;
  let lastError;
  for (;;) {
    try {
      const value = await check();
      if (value) return value;
    } catch (error) {
      lastError = error;
    }
    if (Date.now() > end) {
      throw new Error(`timed out after ${timeoutMs} ms waiting for ${what}${lastError ? `: ${lastError.message}` : ''}`);
    }
    await sleep(intervalMs);
  }
}

// Waits until the block list has built the view of every record of the article it
// shows: a long article's views are built a few at a time after the open, and the
// list then carries data-built="all". Open a new article only once the last one's
// list has gone or been replaced, or this may see the old list's mark.
export function viewsBuilt(app, { timeoutMs = 60000 } = {}) {
  return waitFor(() => app.execute('const list = document.querySelector(".__page > div"); return !!list && list.getAttribute("data-built") === "all"'),
    { timeoutMs, what: 'every block view to be built' });
}

// The processes whose parent is `pid`, read from /proc.
export function childrenOf(pid) {
  const found = [];
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      // The command name may hold spaces and parentheses; the fields after it do not.
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      if (Number(fields[1]) === pid) found.push(Number(entry));
    } catch { /* the process ended meanwhile */ }
  }
  return found;
}

export function isRunning(pid) {
  try {
    process.kill(pid, 0);
    // A zombie still answers signals; it has ended all the same.
    const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2)[0] !== 'Z';
  } catch {
    return false;
  }
}

function killTree(pid) {
  for (const child of childrenOf(pid)) killTree(child);
  try { process.kill(pid, 'SIGKILL'); } catch { /* already gone */ }
  live.delete(pid);
}

// Top-level X windows whose class is the program's, with their geometry, from xwininfo.
// GTK also makes a 1×1 leader window; it is left out.
export function programWindows(windowClass = 'app.velto.Editor') {
  const tree = execFileSync('xwininfo', ['-root', '-children'], { encoding: 'utf8' });
  const windows = [];
  for (const line of tree.split('\n')) {
    const m = line.match(/^\s*(0x[0-9a-f]+) "(.*)": \("([^"]*)" "([^"]*)"\)\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+)/);
    if (!m || m[4] !== windowClass) continue;
    const [, id, title, , , width, height, x, y] = m;
    if (Number(width) <= 1 && Number(height) <= 1) continue;
    windows.push({ id, title, width: Number(width), height: Number(height), x: Number(x), y: Number(y) });
  }
  return windows;
}

// The process that owns an X window (_NET_WM_PID).
export function windowPid(id) {
  const out = execFileSync('xprop', ['-id', id, '_NET_WM_PID'], { encoding: 'utf8' });
  const m = out.match(/= (\d+)/);
  return m ? Number(m[1]) : null;
}

class WebDriverError extends Error {}

class App {
  constructor(driver, driverUrl, tempDir) {
    this.driver = driver;
    this.driverUrl = driverUrl;
    this.tempDir = tempDir;
    this.dialogFile = path.join(tempDir, 'dialogs');
    this.sessionId = null;
  }

  async request(method, route, body, { timeoutMs = 60000 } = {}) {
    const response = await fetch(`${this.driverUrl}${route}`, {
      method,
      headers: { 'Content-Type': 'application/json; charset=utf-8' },
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: AbortSignal.timeout(timeoutMs),
    });
    const answer = await response.json();
    // A WebDriver error is { error, message, stacktrace }; a rejection that run() reports
    // is { ok: false, error, type } and is an answer, not an error of the driver.
    if (!response.ok || (answer.value && answer.value.error && 'message' in answer.value)) {
      throw new WebDriverError(`${method} ${route}: ${answer.value?.error}: ${answer.value?.message}`);
    }
    return answer.value;
  }

  session(route) {
    return `/session/${this.sessionId}${route}`;
  }

  // Runs a synchronous script in the page (its body, as WebDriver takes it).
  execute(script, ...args) {
    return this.request('POST', this.session('/execute/sync'), { script, args });
  }

  // Runs `fn` (an async function, or its source) in the page with `args` and settles to
  // { ok: true, value } or { ok: false, error, type }. A rejection is kept as it is: the
  // bridge rejects with short texts, so `error` is normally a string and `type` "string".
  // Uint8Array results come back as { uint8array: [numbers] }.
  async run(fn, ...args) {
    const source = typeof fn === 'function' ? fn.toString() : fn;
    const script = `
      const done = arguments[arguments.length - 1];
      const args = Array.prototype.slice.call(arguments, 0, arguments.length - 1);
      const wrap = (v) => v instanceof Uint8Array ? { uint8array: Array.from(v) } : v;
      Promise.resolve().then(() => (${source})(...args)).then(
        (value) => done({ ok: true, value: wrap(value) === undefined ? null : wrap(value) }),
        (error) => done({ ok: false, type: typeof error,
                          error: typeof error === 'string' ? error : String(error && error.message || error) }));`;
    return this.request('POST', this.session('/execute/async'), { script, args });
  }

  title() { return this.request('GET', this.session('/title')); }
  url() { return this.request('GET', this.session('/url')); }

  setDialogs(lines) {
    fs.writeFileSync(this.dialogFile, lines.map((line) => `${line}\n`).join(''));
  }

  async grant(...paths) {
    this.setDialogs(paths);
    const answered = await this.run(async (count) => {
      const chosen = [];
      for (let i = 0; i < count; i++) chosen.push(await bridge.pickOpenPath({ multiple: false }));
      return chosen;
    }, paths.length);
    if (!answered.ok || JSON.stringify(answered.value) !== JSON.stringify(paths)) {
      throw new Error(`the open dialog did not answer ${JSON.stringify(paths)}: ${JSON.stringify(answered)}`);
    }
  }

  token() {
    return fs.readFileSync(path.join(this.tempDir, 'token'), 'utf8');
  }

  dialogLog() {
    const file = `${this.dialogFile}.log`;
    return fs.existsSync(file) ? fs.readFileSync(file, 'utf8').split('\n').filter(Boolean) : [];
  }

  // The program's process: the driver's child.
  programPids() {
    return childrenOf(this.driver.pid);
  }

  async close() {
    if (this.sessionId) {
      try {
        await this.request('DELETE', this.session(''), undefined, { timeoutMs: 5000 });
      } catch { /* the program may be gone already */ }
      this.sessionId = null;
    }
    if (this.driver.pid) killTree(this.driver.pid);
    fs.rmSync(this.tempDir, { recursive: true, force: true });
  }
}

// Starts WebKitWebDriver on a free loopback port and opens a session on the program.
// Options:
//   dialogs      lines for the scripted dialogs (see above); [] answers every dialog "closed"
//   env          more environment variables for the program
//   binary       the program to start (default: the automation build)
//   args         arguments for the program (files to open)
//   cwd          the working folder of the driver, and so of the program
//   scriptTimeoutMs  how long one run() may take in the page (default 15 s)
//   startTimeoutMs   how long the session may take to start (default 30 s)
// Where the page sits inside the program's window, for real X input: finds the window
// of `app`'s processes, then learns the page's offset from one real pointer move.
// Returns { win, offset }, where a page point (x, y) is window point (x + offset[0],
// y + offset[1]).
export async function locatePage(app) {
  const pids = app.programPids();
  const win = await waitFor(() => programWindows().find((w) => pids.includes(windowPid(w.id))),
    { timeoutMs: 15000, what: 'the program window' });
  await app.execute(`window.__pointer = null;
    addEventListener('mousemove', (e) => { window.__pointer = [e.clientX, e.clientY]; });`);
  execFileSync('xdotool', ['mousemove', '--window', win.id, '40', '40', 'mousemove', '--window', win.id, '41', '41']);
  const seen = await waitFor(() => app.execute('return window.__pointer'), { what: 'the pointer to reach the page' });
  return { win, offset: [41 - seen[0], 41 - seen[1]] };
}

export async function launch({
  dialogs = [], env = {}, binary = automationBinary, args = [], cwd, scriptTimeoutMs = 15000, startTimeoutMs = 30000,
} = {}) {
  if (!fs.existsSync(binary)) throw new Error(`${binary} is missing; build it with "make automation"`);
  if (!process.env.DISPLAY && !process.env.WAYLAND_DISPLAY) {
    throw new Error('no display: run the program tests under xvfb-run');
  }
  const tempDir = fs.mkdtempSync(path.join(os.tmpdir(), 'velto-program-'));
  const port = await freePort();
  const driverEnv = {
    ...process.env,
    VELTO_TEST_DIALOGS: path.join(tempDir, 'dialogs'),
    VELTO_TEST_TOKEN_FILE: path.join(tempDir, 'token'),
    XDG_STATE_HOME: path.join(tempDir, 'state'),
    XDG_DATA_HOME: path.join(tempDir, 'data'),
    ...env,
  };
  const driver = spawn(driverBinary, [`--port=${port}`, '--host=127.0.0.1'], {
    env: driverEnv, cwd, stdio: ['ignore', 'ignore', 'pipe'],
  });
  live.add(driver.pid);
  let driverLog = '';
  driver.stderr.on('data', (chunk) => { driverLog = (driverLog + chunk).slice(-4000); });

  const app = new App(driver, `http://127.0.0.1:${port}`, tempDir);
  app.dataHome = driverEnv.XDG_DATA_HOME;
  app.setDialogs(dialogs);
  try {
    await waitFor(async () => {
      try { return (await app.request('GET', '/status', undefined, { timeoutMs: 1000 })).ready; } catch { return false; }
    }, { timeoutMs: 10000, what: 'WebKitWebDriver to listen' });
    const session = await app.request('POST', '/session', {
      capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary, args } } },
    }, { timeoutMs: startTimeoutMs });
    app.sessionId = session.sessionId;
    for (const pid of app.programPids()) live.add(pid);
    await app.request('POST', app.session('/timeouts'), { script: scriptTimeoutMs });
    // The session starts on the entry page; wait until it has loaded and has the bridge.
    await waitFor(async () => app.execute('return document.readyState === "complete" && !!window.bridge'),
      { timeoutMs: 15000, what: 'the entry page to load' });
    return app;
  } catch (error) {
    await app.close();
    if (!driverLog) throw error;
    // Some errors (a timed-out request's) have a read-only message: report a new one.
    throw new Error(`${error.message}\n--- WebKitWebDriver and program output ---\n${driverLog}`, { cause: error });
  }
}
