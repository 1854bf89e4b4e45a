// The real program in a real window: its window, the page files it serves, the safe
// forms around the web view, and every bridge operation called from the real page.
// Runs under Xvfb (make test); see driver.mjs for the harness and the scripted dialogs.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import {
  childrenOf, driverBinary, freePort, isRunning, launch, pageDir, programBinary, programWindows, root, sleep,
  waitFor, windowPid,
} from './driver.mjs';

const fixtures = path.join(root, 'tests', 'program', 'fixtures', 'bridge');

function tempFolder() {
  return fs.mkdtempSync(path.join(os.tmpdir(), 'velto-bridge-'));
}

// Starts the normal build directly, as a user would, and waits for its window.
async function startProgram(args = []) {
  const child = spawn(programBinary, args, { stdio: ['ignore', 'ignore', 'pipe'] });
  let stderr = '';
  child.stderr.on('data', (chunk) => { stderr += chunk; });
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  const window = await waitFor(
    () => programWindows().find((w) => windowPid(w.id) === child.pid),
    { timeoutMs: 30000, what: `the window of process ${child.pid}` });
  return { child, window, exited, stderr: () => stderr };
}

// A WM_DELETE_WINDOW message, as a window manager's close button sends it.
let closeWindowTool;
function closeWindow(id) {
  if (!closeWindowTool) {
    closeWindowTool = path.join(tempFolder(), 'close-window');
    execFileSync('cc', ['-o', closeWindowTool, path.join(fixtures, 'close-window.c'), '-lX11']);
  }
  execFileSync(closeWindowTool, [id]);
}

// A loopback HTTP server that records every connection and request it gets. A
// connection without a request counts too: the engine may connect ahead of a request.
async function startRecorder() {
  const requests = [];
  let connections = 0;
  const server = http.createServer((req, res) => {
    requests.push(req.url);
    res.writeHead(200, { 'Content-Type': 'text/plain', 'Access-Control-Allow-Origin': '*' });
    res.end('reached');
  });
  server.on('connection', () => { connections += 1; });
  const port = await freePort();
  await new Promise((resolve) => server.listen(port, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${port}`,
    requests,
    connections: () => connections,
    close: () => new Promise((resolve) => { server.closeAllConnections(); server.close(resolve); }),
  };
}

describe('the program window', { timeout: 240000 }, () => {
  it('opens one 1200×800 window titled veltoEditor with the app icon, leaves unknown options out, and ends when closed',
    { timeout: 60000 }, async () => {
      const program = await startProgram(['--anything', '-x']);
      try {
        const { window } = program;
        assert.equal(window.title, 'veltoEditor');
        assert.deepEqual([window.width, window.height], [1200, 800]);
        assert.equal(programWindows().filter((w) => windowPid(w.id) === program.child.pid).length, 1);
        const icon = execFileSync('xprop', ['-id', window.id, '_NET_WM_ICON'], { encoding: 'utf8' });
        assert.match(icon, /Icon \(16 x 16\)/);

        closeWindow(window.id);
        const { code } = await Promise.race([program.exited, sleep(10000).then(() => ({ code: 'still running' }))]);
        assert.equal(code, 0, program.stderr());
        assert.match(program.stderr(), /--anything is not an option of this program/);
      } finally {
        program.child.kill('SIGKILL');
      }
    });

  it('answers --help and --version with a text and no window', () => {
    for (const [option, text] of [['--help', /^Usage: velto-editor \[FILE\.\.\.\]/], ['--version', /^veltoEditor \d+\.\d+\.\d+\n$/]]) {
      const run = spawnSync(programBinary, [option, 'never-opened.article'], { encoding: 'utf8', timeout: 20000 });
      assert.equal(run.status, 0, option);
      assert.match(run.stdout, text, option);
    }
  });

  it('starts a second, independent process with its own window', { timeout: 90000 }, async () => {
    const first = await startProgram();
    let second;
    try {
      second = await startProgram();
      assert.notEqual(first.child.pid, second.child.pid);
      assert.notEqual(first.window.id, second.window.id);
      // Closing one leaves the other running.
      closeWindow(second.window.id);
      assert.equal((await second.exited).code, 0);
      assert.ok(isRunning(first.child.pid));
    } finally {
      first.child.kill('SIGKILL');
      second?.child.kill('SIGKILL');
    }
  });

  it('says that running the application failed when there is no display', { timeout: 20000 }, async () => {
    const env = { ...process.env };
    delete env.DISPLAY;
    delete env.WAYLAND_DISPLAY;
    const child = spawn(programBinary, [], { env, stdio: ['ignore', 'ignore', 'pipe'] });
    let stderr = '';
    child.stderr.on('data', (chunk) => { stderr += chunk; });
    const code = await new Promise((resolve) => child.on('exit', resolve));
    assert.equal(code, 1);
    assert.match(stderr, /^running the application failed: \S/m);
  });

  it('cannot be driven by a WebDriver in the normal build', { timeout: 40000 }, async () => {
    const port = await freePort();
    const driver = spawn(driverBinary, [`--port=${port}`, '--host=127.0.0.1'], { stdio: 'ignore' });
    try {
      await waitFor(async () => {
        try { return (await fetch(`http://127.0.0.1:${port}/status`)).ok; } catch { return false; }
      }, { what: 'WebKitWebDriver' });
      const attempt = fetch(`http://127.0.0.1:${port}/session`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: programBinary, args: [] } } } }),
        signal: AbortSignal.timeout(12000),
      }).then((r) => r.json(), (error) => ({ aborted: String(error) }));
      // The program did start and show its window: the refusal is not a crash.
      const program = await waitFor(() => childrenOf(driver.pid).find((pid) => isRunning(pid)),
        { timeoutMs: 15000, what: 'the program to start' });
      await waitFor(() => programWindows().find((w) => windowPid(w.id) === program), { what: 'its window' });
      const answer = await attempt;
      assert.ok(answer.aborted || answer.value?.error, `a session was created: ${JSON.stringify(answer)}`);
    } finally {
      for (const pid of childrenOf(driver.pid)) process.kill(pid, 'SIGKILL');
      driver.kill('SIGKILL');
    }
  });
});

describe('the served page', { timeout: 120000 }, () => {
  let app;
  before(async () => { app = await launch(); });
  after(async () => { await app?.close(); });

  it('serves every page file with its bytes and content type, and 404 for anything else', { timeout: 30000 }, async () => {
    const types = {
      '.html': 'text/html', '.css': 'text/css', '.js': 'text/javascript', '.png': 'image/png',
      '.woff2': 'font/woff2', '.svg': 'image/svg+xml', '.json': 'application/json',
    };
    const files = [];
    const walk = (dir, base) => {
      for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
        if (entry.isDirectory()) walk(path.join(dir, entry.name), `${base}/${entry.name}`);
        else files.push(`${base}/${entry.name}`);
      }
    };
    walk(pageDir, '');
    assert.ok(files.includes('/index.html'));
    const expected = files.map((key) => {
      const bytes = fs.readFileSync(path.join(pageDir, key));
      return { key, type: types[path.extname(key)], size: bytes.length, sum: bytes.reduce((a, b) => (a * 31 + b) >>> 0, 7) };
    });
    const served = await app.run(async (keys) => {
      const out = [];
      for (const key of keys) {
        const response = await fetch(key);
        const bytes = new Uint8Array(await response.arrayBuffer());
        out.push({
          key, status: response.status, type: response.headers.get('Content-Type'),
          size: bytes.length, sum: bytes.reduce((a, b) => (a * 31 + b) >>> 0, 7),
        });
      }
      return out;
    }, files);
    assert.ok(served.ok, served.error);
    for (const [i, file] of expected.entries()) {
      assert.deepEqual(served.value[i], { ...file, status: 200 }, file.key);
    }

    const probes = await app.run(async () => {
      const probe = async (url) => {
        const response = await fetch(url);
        const text = await response.text();
        return [response.status, response.headers.get('Content-Type'), text.length];
      };
      return {
        origin: await probe('velto://app'),
        slash: await probe('/'),
        entry: await probe('/index.html'),
        query: await probe('/assets/css/main.css?v=3#top'),
        css: await probe('/assets/css/main.css'),
        encoded: await probe('/assets/css/m%61in.css'),
        encodedDot: await probe('/assets/js/vue%2Eprod.js'),
        missing: (await probe('/no-such-file.html'))[0],
        badEscape: (await probe('/assets/%ZZ.css'))[0],
        notUtf8: (await probe('/assets/%FF.css'))[0],
        policy: (await fetch('/')).headers.get('Content-Security-Policy'),
      };
    });
    assert.ok(probes.ok, probes.error);
    const p = probes.value;
    assert.deepEqual(p.origin, p.entry);
    assert.deepEqual(p.slash, p.entry);
    assert.equal(p.entry[1], 'text/html');
    assert.deepEqual(p.query, p.css);
    assert.deepEqual(p.encoded, p.css);
    assert.equal(p.css[1], 'text/css');
    assert.deepEqual(p.encodedDot.slice(0, 2), [200, 'text/javascript']);
    assert.deepEqual([p.missing, p.badEscape, p.notUtf8], [404, 404, 404]);
    assert.match(p.policy, /default-src 'self'/);
    assert.match(p.policy, /frame-src 'none'/);
  });

  it('lets only the page\'s own scripts run: no inline handler, no injected inline script, no eval', { timeout: 20000 }, async () => {
    const result = await app.run(async () => {
      const violations = [];
      document.addEventListener('securitypolicyviolation', (e) => violations.push(e.effectiveDirective || e.violatedDirective));
      const attempt = (fn) => { try { fn(); return 'ran'; } catch (e) { return e.name; } };
      const evaluated = attempt(() => eval('window.__evaluated = 1'));
      const made = attempt(() => new Function('window.__made = 1')());
      const button = document.createElement('button');
      button.setAttribute('onclick', 'window.__handler = 1');
      document.body.appendChild(button);
      button.click();
      const script = document.createElement('script');
      script.textContent = 'window.__inline = 1';
      document.body.appendChild(script);
      await new Promise((resolve) => setTimeout(resolve, 300));
      button.remove();
      script.remove();
      return {
        evaluated, made,
        ran: ['__evaluated', '__made', '__handler', '__inline'].filter((name) => name in window),
        refused: [...new Set(violations)].sort(),
        policy: (await fetch('/')).headers.get('Content-Security-Policy'),
        // The page itself still started: its start-up module is the inline script the policy names.
        started: typeof window.editor === 'object' && !!document.querySelector('#app .__home, #app .__page'),
      };
    });
    assert.ok(result.ok, result.error);
    const { policy, refused, ...seen } = result.value;
    assert.deepEqual(seen, { evaluated: 'EvalError', made: 'EvalError', ran: [], started: true });
    assert.ok(refused.every((d) => d.startsWith('script-src')) && refused.length > 0, refused.join());
    const scripts = policy.split(';').map((d) => d.trim()).find((d) => d.startsWith('script-src'));
    assert.match(scripts, /^script-src 'self' 'sha256-[A-Za-z0-9+/]{43}='$/);
  });

  it('runs the module scripts and publishes a frozen bridge before the page scripts', { timeout: 20000 }, async () => {
    const result = await app.run(async () => {
      const vue = await import('/assets/js/vue.prod.js');
      const descriptor = Object.getOwnPropertyDescriptor(window, 'bridge');
      window.bridge = {};
      return {
        contentType: document.contentType,
        url: location.href,
        createApp: typeof vue.createApp,
        frozen: Object.isFrozen(window.bridge) && Object.isFrozen(window.bridge.fs),
        configurable: descriptor.configurable,
        writable: descriptor.writable,
        stillOurs: typeof window.bridge.readText,
        operations: ['pickOpenPath', 'pickSavePath', 'readText', 'readBytes', 'writeText', 'invoke']
          .every((name) => typeof window.bridge[name] === 'function'),
      };
    });
    assert.ok(result.ok, result.error);
    assert.deepEqual(result.value, {
      contentType: 'text/html', url: 'velto://app/', createApp: 'function', frozen: true,
      configurable: false, writable: false, stillOurs: 'function', operations: true,
    });
  });

  it('answers the file channel only with a ticket from the endpoint, from no frame', { timeout: 40000 }, async () => {
    const folder = tempFolder();
    try {
      // Both files are chosen, so that what keeps them from being written is the channel.
      await app.grant(path.join(folder, 'top'), path.join(folder, 'frame'));
      // The top frame itself, without a ticket, with a made-up one, or with the run's
      // token in its place: the token opens the endpoint, never the file channel.
      const top = await app.run(async (dir, token) => {
        const channel = window.webkit.messageHandlers.veltoFiles;
        const attempt = async (message) => {
          try { return `answered ${JSON.stringify(await channel.postMessage(message))}`; } catch (error) { return error.message; }
        };
        const envelope = JSON.stringify({ id: 1, command: 'writeText', args: { path: `${dir}/top` } });
        return [
          await attempt({ message: envelope, payload: 'x' }),
          await attempt({ ticket: 'f'.repeat(64), message: envelope, payload: 'x' }),
          await attempt({ ticket: null, message: envelope, payload: 'x' }),
          await attempt({ token, message: envelope, payload: 'x' }),
          await attempt({ ticket: token, message: envelope, payload: 'x' }),
          await attempt('writeText'),
        ];
      }, folder, app.token());
      assert.deepEqual(top, { ok: true, value: Array(6).fill('the bridge answers only the editor page') });

      // A frame of the app's origin and a sandboxed one (an opaque origin) see the handler
      // too, since the engine offers it to every frame; what they lack is the token.
      for (const sandbox of [null, 'allow-scripts']) {
        await app.execute(`const frame = document.createElement('iframe');
          frame.id = 'probe';
          if (arguments[0]) frame.setAttribute('sandbox', arguments[0]);
          frame.srcdoc = '<p>frame</p>';
          document.body.append(frame);`, sandbox);
        await sleep(500);
        const element = await app.request('POST', app.session('/element'), { using: 'css selector', value: '#probe' });
        await app.request('POST', app.session('/frame'), { id: element });
        let seen;
        try {
          seen = await app.run(async (dir) => {
            const channel = window.webkit?.messageHandlers?.veltoFiles;
            if (!channel) return 'no handler';
            const envelope = JSON.stringify({ id: 1, command: 'writeText', args: { path: `${dir}/frame` } });
            try { await channel.postMessage({ ticket: '0'.repeat(64), message: envelope, payload: 'x' }); return 'answered'; } catch (error) { return error.message; }
          }, folder);
        } finally {
          await app.request('POST', app.session('/frame/parent'), {});
          await app.execute('document.getElementById("probe").remove()');
        }
        assert.ok(seen.ok, seen.error);
        assert.ok(['no handler', 'the bridge answers only the editor page'].includes(seen.value), `${sandbox}: ${seen.value}`);
      }
      assert.deepEqual(fs.readdirSync(folder), []);
    } finally {
      fs.rmSync(folder, { recursive: true, force: true });
    }
  });

  it('keeps the token from page script that plants getters on the built-in prototypes', { timeout: 40000 }, async () => {
    const folder = tempFolder();
    try {
      const file = path.join(folder, 'probe.article');
      fs.writeFileSync(file, 'probe');
      app.setDialogs([file]);
      const result = await app.run(async () => {
        // Every string a planted getter can reach from the object it is called on: own
        // members, their members, and the entries of a Headers object.
        const seen = new Set();
        const { getOwnPropertyNames, getOwnPropertyDescriptor, defineProperty, getPrototypeOf } = Object;
        const headersEntries = Headers.prototype.entries;
        const promiseThen = Promise.prototype.then;
        let busy = false;
        const collect = (value, depth) => {
          if (typeof value === 'string') { seen.add(value); return; }
          if (value === null || (typeof value !== 'object' && typeof value !== 'function') || depth > 3) return;
          if (value instanceof Headers) for (const [k, v] of headersEntries.call(value)) { seen.add(k); seen.add(v); }
          for (const name of getOwnPropertyNames(value)) {
            const d = getOwnPropertyDescriptor(value, name);
            if (d && 'value' in d) { seen.add(name); collect(d.value, depth + 1); }
          }
        };
        const spy = (self) => {
          if (busy) return;
          busy = true;
          try { collect(self, 0); } finally { busy = false; }
        };
        // Members that fetch, the engine's message conversion, JSON and await look up;
        // enumerable, so that code that walks an object's members with its prototype
        // meets them too.
        const names = ['credentials', 'mode', 'signal', 'referrer', 'referrerPolicy', 'integrity', 'keepalive',
          'redirect', 'window', 'priority', 'duplex', 'headers', 'body', 'method', 'cache', 'token', 'ticket',
          'message', 'payload', 'X-Bridge-Token', 'toJSON', 'then', 'id', 'command', 'args', 'ok', 'error',
          Symbol.iterator];
        const planted = [];
        const plant = (target, name, original) => {
          defineProperty(target, name, {
            configurable: true, enumerable: true,
            get() { spy(this); return original; },
            set(v) { spy(this); defineProperty(this, name, { value: v, writable: true, enumerable: true, configurable: true }); },
          });
          planted.push(() => {
            if (original === undefined) delete target[name];
            else defineProperty(target, name, { value: original, writable: true, configurable: true, enumerable: false });
          });
        };
        for (const name of names) plant(Object.prototype, name, undefined);
        for (const [proto, name] of [[Headers.prototype, Symbol.iterator], [Headers.prototype, 'entries'],
          [Headers.prototype, 'forEach'], [Array.prototype, Symbol.iterator], [Response.prototype, 'json'],
          [Response.prototype, 'text']]) {
          plant(proto, name, proto[name]);
        }
        // Whoever awaits an engine promise asks it for its constructor: a getter there can
        // follow the promise to its answer.
        const constructor = Promise.prototype.constructor;
        defineProperty(Promise.prototype, 'constructor', {
          configurable: true,
          get() {
            // then() asks for the constructor itself: the flag keeps that from recursing.
            if (!busy) {
              busy = true;
              try { promiseThen.call(this, (v) => spy(v), () => {}); } finally { busy = false; }
            }
            return constructor;
          },
        });
        planted.push(() => defineProperty(Promise.prototype, 'constructor', { value: constructor, writable: true, configurable: true }));
        try {
          const chosen = await bridge.pickOpenPath({ multiple: false });
          const outcomes = [
            await bridge.app.getName(),
            await bridge.readText(chosen),
            (await bridge.readBytes(chosen)).length,
            await bridge.writeText(chosen, 'written'),
            await bridge.fs.exists(chosen),
            await bridge.path.join('/a', 'b'),
          ];
          return { outcomes, seen: [...seen] };
        } finally {
          for (const undo of planted.reverse()) undo();
          if (getPrototypeOf(Promise.prototype) !== Object.prototype) throw new Error('the prototypes were not restored');
        }
      });
      assert.ok(result.ok, result.error);
      assert.deepEqual(result.value.outcomes, ['veltoEditor', 'probe', 5, null, true, '/a/b']);
      assert.equal(fs.readFileSync(file, 'utf8'), 'written');
      const token = app.token();
      assert.match(token, /^[0-9a-f]{64}$/);
      // Neither the token nor any other secret of its shape reached a getter.
      assert.deepEqual(result.value.seen.filter((text) => text.includes(token) || /[0-9a-f]{64}/.test(text)), []);
      assert.ok(result.value.seen.length > 0, 'no getter ever ran: the probe tests nothing');
    } finally {
      fs.rmSync(folder, { recursive: true, force: true });
    }
  });

  it('answers bridge requests only with the token of the top frame', { timeout: 20000 }, async () => {
    const result = await app.run(async () => {
      const body = JSON.stringify({ id: 1, command: 'app.getName', args: {} });
      const noToken = await fetch('/.bridge', { method: 'POST', body });
      const wrongToken = await fetch('/.bridge', { method: 'POST', body, headers: { 'X-Bridge-Token': 'f'.repeat(64) } });
      const frame = document.createElement('iframe');
      document.body.append(frame);
      await new Promise((resolve) => setTimeout(resolve, 300));
      const inFrame = typeof frame.contentWindow.bridge;
      frame.remove();
      return { noToken: noToken.status, wrongToken: wrongToken.status, inFrame, top: await bridge.app.getName() };
    });
    assert.ok(result.ok, result.error);
    assert.deepEqual(result.value, { noToken: 403, wrongToken: 403, inFrame: 'undefined', top: 'veltoEditor' });
  });

  it('sends no request to the network and never leaves the app origin', { timeout: 30000 }, async () => {
    const recorder = await startRecorder();
    try {
      const result = await app.run(async (remote) => {
        const outcomes = {};
        // The page has a block class named Image, so the element is made by tag name.
        const img = document.createElement('img');
        img.src = `${remote}/picture.png`;
        document.body.append(img);
        try { await fetch(`${remote}/fetch`); outcomes.fetch = 'loaded'; } catch { outcomes.fetch = 'blocked'; }
        try { await fetch(`${remote}/no-cors`, { mode: 'no-cors' }); outcomes.noCors = 'loaded'; } catch { outcomes.noCors = 'blocked'; }
        const style = document.createElement('style');
        style.textContent = `@import url("${remote}/import.css");
          @font-face { font-family: Remote; src: url("${remote}/font.woff2"); }
          body { background-image: url("${remote}/background.png"); font-family: Remote; }`;
        document.head.append(style);
        const link = document.createElement('link');
        link.rel = 'stylesheet';
        link.href = `${remote}/linked.css`;
        document.head.append(link);
        const frame = document.createElement('iframe');
        frame.src = `${remote}/frame.html`;
        document.body.append(frame);
        const script = document.createElement('script');
        script.src = `${remote}/script.js`;
        document.head.append(script);
        navigator.sendBeacon?.(`${remote}/beacon`, 'x');
        outcomes.opened = window.open(`${remote}/window`) === null ? 'no window' : 'window';
        const anchor = document.createElement('a');
        anchor.href = `${remote}/clicked`;
        document.body.append(anchor);
        anchor.click();
        await new Promise((resolve) => setTimeout(resolve, 1500));
        outcomes.afterClick = location.href;
        for (const element of [img, style, link, frame, script, anchor]) element.remove();
        return outcomes;
      }, recorder.url);
      assert.ok(result.ok, result.error);
      assert.deepEqual(result.value, { fetch: 'blocked', noCors: 'blocked', opened: 'no window', afterClick: 'velto://app/' });

      // A page that tries to go elsewhere, or a dropped file that would open in its place,
      // stays where it is.
      const stayed = await app.run(async (remote) => {
        const wait = () => new Promise((resolve) => setTimeout(resolve, 1000));
        location.href = `${remote}/navigated`;
        await wait();
        location.href = 'file:///etc/hostname';
        await wait();
        return location.href;
      }, recorder.url);
      assert.deepEqual(stayed, { ok: true, value: 'velto://app/' });
      assert.equal(await app.url(), 'velto://app/');
      assert.equal(await app.execute('return typeof window.bridge'), 'object');
      assert.deepEqual(recorder.requests, []);
      assert.equal(recorder.connections(), 0);
    } finally {
      await recorder.close();
    }
  });
});

describe('the bridge operations', { timeout: 180000 }, () => {
  let app;
  let folder;
  before(async () => {
    app = await launch();
    folder = tempFolder();
  });
  after(async () => {
    await app?.close();
    if (folder) fs.rmSync(folder, { recursive: true, force: true });
  });

  it('writes and reads files as UTF-8 text and as bytes', { timeout: 30000 }, async () => {
    const file = path.join(folder, 'article.page');
    await app.grant(...['article.page', 'bom.txt', 'picture.png', 'empty.png', 'odd.txt', 'odd.txt.empty', 'big.article']
      .map((name) => path.join(folder, name)));
    const text = '[{"type":"meta","title":"Café ☕ 😀"}]';
    const written = await app.run((p, t) => bridge.writeText(p, t), file, text);
    assert.deepEqual(written, { ok: true, value: null });
    assert.deepEqual(fs.readFileSync(file), Buffer.from(text, 'utf8'));  // no BOM added
    assert.deepEqual(fs.readdirSync(folder), ['article.page']);         // no temporary file left

    fs.writeFileSync(path.join(folder, 'bom.txt'), Buffer.from([0xef, 0xbb, 0xbf, 0x68, 0xc3, 0xa9]));
    const read = await app.run(async (p) => {
      const s = await bridge.readText(p);
      return [s.length, s.charCodeAt(0), s.slice(1)];
    }, path.join(folder, 'bom.txt'));
    assert.deepEqual(read, { ok: true, value: [3, 0xfeff, 'hé'] });

    // Every byte value, in a length that is no multiple of three, and an empty file.
    const bytes = Buffer.from([...Array(256).keys(), 0x89, 0x50, 0x4e, 0x47].reverse());
    fs.writeFileSync(path.join(folder, 'picture.png'), bytes);
    fs.writeFileSync(path.join(folder, 'empty.png'), '');
    const readBytes = await app.run(async (p, empty) => {
      const b = await bridge.readBytes(p);
      const none = await bridge.readBytes(empty);
      return { isUint8Array: b instanceof Uint8Array, bytes: Array.from(b), empty: [none instanceof Uint8Array, none.length] };
    }, path.join(folder, 'picture.png'), path.join(folder, 'empty.png'));
    assert.deepEqual(readBytes, { ok: true, value: { isUint8Array: true, bytes: [...bytes], empty: [true, 0] } });

    // NUL characters cross both ways; a lone surrogate has no UTF-8 form and is written as
    // U+FFFD, as TextEncoder writes it; an empty text empties the file.
    const odd = path.join(folder, 'odd.txt');
    const oddText = await app.run(async (p) => {
      await bridge.writeText(p, 'a\u0000b\ud800c\u{1F600}');
      const back = await bridge.readText(p);
      await bridge.writeText(`${p}.empty`, '');
      return [...back].map((c) => c.codePointAt(0));
    }, odd);
    assert.deepEqual(fs.readFileSync(odd), Buffer.from('a\u0000b\ufffdc\u{1F600}', 'utf8'));
    assert.deepEqual(oddText, { ok: true, value: [0x61, 0, 0x62, 0xfffd, 0x63, 0x1f600] });
    assert.equal(fs.readFileSync(`${odd}.empty`, 'utf8'), '');

    // A big article (pictures embedded as data URLs) crosses whole, both ways.
    const big = path.join(folder, 'big.article');
    const roundTrip = await app.run(async (p) => {
      const chunk = 'data:image/png;base64,' + 'QUJD'.repeat(1000) + 'é';
      const textOut = JSON.stringify(Array.from({ length: 1200 }, (_, i) => ({ id: i, url: chunk })));
      await bridge.writeText(p, textOut);
      const back = await bridge.readText(p);
      const raw = await bridge.readBytes(p);
      return { same: back === textOut, chars: back.length, bytes: raw.length };
    }, big);
    assert.ok(roundTrip.ok, roundTrip.error);
    assert.equal(roundTrip.value.same, true);
    assert.equal(roundTrip.value.bytes, fs.statSync(big).size);
    assert.ok(roundTrip.value.bytes > 4_000_000);
  });

  it('replaces a file atomically and keeps its permission bits', { timeout: 20000 }, async () => {
    const file = path.join(folder, 'kept.article');
    fs.writeFileSync(file, 'old');
    fs.chmodSync(file, 0o640);
    await app.grant(file);
    const result = await app.run((p) => bridge.writeText(p, 'new'), file);
    assert.ok(result.ok, result.error);
    assert.equal(fs.readFileSync(file, 'utf8'), 'new');
    assert.equal(fs.statSync(file).mode & 0o7777, 0o640);
    assert.deepEqual(fs.readdirSync(folder).filter((name) => name.includes('kept')), ['kept.article']);
  });

  it('rejects failures with a short text', { timeout: 30000 }, async () => {
    const invalid = path.join(folder, 'latin1.txt');
    fs.writeFileSync(invalid, Buffer.from([0x63, 0x61, 0x66, 0xe9]));  // "café" in Latin-1
    const missing = path.join(folder, 'missing.article');
    // Chosen, so that what fails is the file itself, not the choice.
    await app.grant(missing, invalid, `${folder}/no/such/file`, folder);
    const result = await app.run(async (f) => {
      const outcome = async (promise) => {
        try { await promise; return 'resolved'; } catch (error) { return typeof error === 'string' ? error : `not a text: ${error}`; }
      };
      return {
        missing: await outcome(bridge.readText(f.missing)),
        missingBytes: await outcome(bridge.readBytes(f.missing)),
        invalid: await outcome(bridge.readText(f.invalid)),
        dotDot: await outcome(bridge.readText(`${f.folder}/../${f.folder.split('/').pop()}/latin1.txt`)),
        writeDotDot: await outcome(bridge.writeText(`${f.folder}/../escaped.txt`, 'x')),
        relative: await outcome(bridge.readBytes('latin1.txt')),
        nullRead: await outcome(bridge.readText(null)),
        nullWrite: await outcome(bridge.writeText(null, 'x')),
        undefinedWrite: await outcome(bridge.writeText(undefined, 'x')),
        noFolder: await outcome(bridge.writeText(`${f.folder}/no/such/file`, 'x')),
        folderAsFile: await outcome(bridge.readText(f.folder)),
        notText: await outcome(bridge.writeText(f.missing, 42)),
      };
    }, { missing, invalid, folder });
    assert.ok(result.ok, result.error);
    assert.deepEqual(result.value, {
      missing: `${missing}: no such file or directory`,
      missingBytes: `${missing}: no such file or directory`,
      invalid: `${invalid}: the file is not valid UTF-8 text`,
      dotDot: `${folder}/../${path.basename(folder)}/latin1.txt: a path with a ".." component is refused`,
      writeDotDot: `${folder}/../escaped.txt: a path with a ".." component is refused`,
      relative: 'latin1.txt: the path is not absolute',
      nullRead: 'no path was given',
      nullWrite: 'no path was given',
      undefinedWrite: 'no path was given',
      noFolder: `${folder}/no/such/file: no such file or directory`,
      folderAsFile: `${folder}: is a directory`,
      notText: 'the text to write must be a string',
    });
    assert.equal(fs.existsSync(path.join(path.dirname(folder), 'escaped.txt')), false);
    assert.equal(fs.existsSync(missing), false);
  });

  it('reaches only the paths the user chose', { timeout: 30000 }, async () => {
    const chosen = path.join(folder, 'chosen', 'notes.article');
    fs.mkdirSync(path.dirname(chosen));
    fs.writeFileSync(chosen, 'chosen words');
    fs.writeFileSync(path.join(folder, 'chosen', 'beside.article'), 'beside');
    app.setDialogs([chosen]);
    const result = await app.run(async (dir) => {
      const outcome = async (promise) => {
        try { return ['resolved', await promise]; } catch (error) { return ['rejected', error]; }
      };
      const file = await bridge.pickOpenPath({ multiple: false });
      return {
        read: await outcome(bridge.readText(file)),
        write: await outcome(bridge.writeText(file, 'new words')),
        readBack: await outcome(bridge.readText(file)),
        environ: await outcome(bridge.readText('/proc/self/environ')),
        environBytes: await outcome(bridge.readBytes('/proc/self/environ')),
        beside: await outcome(bridge.readText(`${dir}/beside.article`)),
        writeBeside: await outcome(bridge.writeText(`${dir}/beside.article`, 'x')),
        folder: await outcome(bridge.fs.readDir(dir)),
        removeFolder: await outcome(bridge.fs.removeDir(dir, { recursive: true })),
        root: await outcome(bridge.fs.readDir('/root')),
        removeRoot: await outcome(bridge.fs.removeDir('/root', { recursive: true })),
        existsBeside: await outcome(bridge.fs.exists(`${dir}/beside.article`)),
        renameAway: await outcome(bridge.fs.rename(file, `${dir}/moved.article`)),
        copyOver: await outcome(bridge.fs.copyFile(`${dir}/beside.article`, file)),
      };
    }, path.dirname(chosen));
    assert.ok(result.ok, result.error);
    const dir = path.dirname(chosen);
    const notAllowed = (p) => ['rejected', `not allowed: ${p}`];
    assert.deepEqual(result.value, {
      read: ['resolved', 'chosen words'],
      write: ['resolved', null],
      readBack: ['resolved', 'new words'],
      environ: notAllowed('/proc/self/environ'),
      environBytes: notAllowed('/proc/self/environ'),
      beside: notAllowed(`${dir}/beside.article`),
      writeBeside: notAllowed(`${dir}/beside.article`),
      folder: notAllowed(dir),
      removeFolder: notAllowed(dir),
      root: notAllowed('/root'),
      removeRoot: notAllowed('/root'),
      existsBeside: notAllowed(`${dir}/beside.article`),
      renameAway: notAllowed(`${dir}/moved.article`),
      copyOver: notAllowed(`${dir}/beside.article`),
    });
    assert.deepEqual(fs.readdirSync(dir).sort(), ['beside.article', 'notes.article']);
    assert.equal(fs.readFileSync(chosen, 'utf8'), 'new words');
    assert.equal(fs.readFileSync(path.join(dir, 'beside.article'), 'utf8'), 'beside');
  });

  it('answers the file dialogs through the scripted stand-in', { timeout: 30000 }, async () => {
    const chosen = path.join(folder, 'chosen.article');
    fs.writeFileSync(chosen, '[]');
    app.setDialogs([path.join(folder, 'draft'), path.join(folder, 'named.page'), 'cancel', chosen, 'cancel']);
    const filters = [{ name: 'Article', extensions: ['article', 'page'] }];
    const result = await app.run(async (f) => ({
      typed: await bridge.pickSavePath({ filters: f }),
      withExtension: await bridge.pickSavePath({ filters: f }),
      cancelledSave: await bridge.pickSavePath({ filters: f }),
      opened: await bridge.pickOpenPath({ multiple: false, filters: f }),
      cancelledOpen: await bridge.pickOpenPath({ multiple: false, filters: f }),
      nothingLeft: await bridge.pickOpenPath({ multiple: false, filters: f }),
    }), filters);
    assert.ok(result.ok, result.error);
    assert.deepEqual(result.value, {
      typed: path.join(folder, 'draft.article'),
      withExtension: path.join(folder, 'named.page'),
      cancelledSave: null,
      opened: chosen,
      cancelledOpen: null,
      nothingLeft: null,
    });
    assert.deepEqual(app.dialogLog().slice(-6), [
      ...Array(3).fill('pickSavePath filters=Article:article,page'),
      ...Array(3).fill('pickOpenPath multiple=false filters=Article:article,page'),
    ]);
  });

  it('answers greet and rejects unknown commands and refused families', { timeout: 30000 }, async () => {
    const result = await app.run(async () => {
      const outcome = async (promise) => {
        try { return { value: await promise }; } catch (error) { return { error }; }
      };
      return {
        greet: await outcome(bridge.invoke('greet', { name: 'Ada Lovelace' })),
        noName: await outcome(bridge.invoke('greet', {})),
        numberName: await outcome(bridge.invoke('greet', { name: 7 })),
        unknown: await outcome(bridge.invoke('teleport', {})),
        window: await outcome(bridge.window.setTitle('x')),
        notification: await outcome(bridge.notification.send({ title: 'x' })),
        process: await outcome(bridge.process.exit(0)),
        fileLink: await outcome(bridge.shell.open('file:///etc/passwd')),
        scriptLink: await outcome(bridge.shell.open('javascript:alert(1)')),
      };
    });
    assert.ok(result.ok, result.error);
    const r = result.value;
    assert.equal(typeof r.greet.value, 'string');
    assert.match(r.greet.value, /Ada Lovelace/);
    assert.doesNotMatch(r.greet.value, /\n/);
    for (const rejected of [r.noName, r.numberName]) {
      assert.equal(typeof rejected.error, 'string');
      assert.match(rejected.error, /\bname\b/);
      assert.match(rejected.error, /\bgreet\b/);
    }
    assert.deepEqual(r.unknown, { error: 'command teleport not found' });
    assert.deepEqual(r.window, { error: 'window.setTitle: window operations are not allowed' });
    assert.deepEqual(r.notification, { error: 'notification.send: notification operations are not allowed' });
    assert.deepEqual(r.process, { error: 'process.exit: process operations are not allowed' });
    assert.match(r.fileLink.error, /only http and https/);
    assert.match(r.scriptLink.error, /only http and https/);
    assert.ok(!app.dialogLog().some((line) => line.startsWith('open ')), 'a refused link reached the browser');
  });

  it('answers the other families: files, dialogs, paths, app, events and links', { timeout: 30000 }, async () => {
    fs.writeFileSync(path.join(folder, 'source.txt'), 'copy me');
    await app.grant(...['source.txt', 'sub', 'sub/deeper', 'sub/copy.txt', 'sub/moved.txt'].map((name) => path.join(folder, name)));
    app.setDialogs(['yes', 'cancel', 'ok']);
    const result = await app.run(async (dir) => {
      const log = [];
      await bridge.fs.createDir(`${dir}/sub/deeper`, { recursive: true });
      await bridge.fs.copyFile(`${dir}/source.txt`, `${dir}/sub/copy.txt`);
      await bridge.fs.rename(`${dir}/sub/copy.txt`, `${dir}/sub/moved.txt`);
      const listing = (await bridge.fs.readDir(`${dir}/sub`)).map((e) => `${e.name}:${e.isDirectory ? 'dir' : 'file'}`);
      const moved = await bridge.readText(`${dir}/sub/moved.txt`);
      const existsBefore = await bridge.fs.exists(`${dir}/sub/moved.txt`);
      await bridge.fs.removeFile(`${dir}/sub/moved.txt`);
      await bridge.fs.removeDir(`${dir}/sub`, { recursive: true });
      const existsAfter = await bridge.fs.exists(`${dir}/sub`);

      const stop = await bridge.event.listen('saved', (e) => log.push(['first', e.event, e.payload]));
      const second = (e) => log.push(['second', e.payload.n]);
      await bridge.event.listen('saved', second);
      await bridge.event.emit('saved', { n: 1 });
      await stop();
      await bridge.event.unlisten('saved', second);
      await bridge.event.emit('saved', { n: 2 });

      return {
        listing, moved, existsBefore, existsAfter, log,
        ask: await bridge.dialog.ask('Replace the file?'),
        confirm: await bridge.dialog.confirm('Discard the article?', { title: 'Discard' }),
        message: await bridge.dialog.message('Saved', { kind: 'info' }),
        paths: [
          await bridge.path.join('/a', 'b', '../c.article'),
          await bridge.path.normalize('/a//./b/../c'),
          await bridge.path.resolve('/a', 'b', './c'),
          await bridge.path.dirname('/a/b/c.article'),
          await bridge.path.basename('/a/b/c.article', '.article'),
          await bridge.path.extname('/a/b/c.article'),
          await bridge.path.isAbsolute('a/b'),
        ],
        app: [await bridge.app.getName(), await bridge.app.getVersion()],
        link: await bridge.shell.open('https://example.org/docs'),
      };
    }, folder);
    assert.ok(result.ok, result.error);
    assert.deepEqual(result.value, {
      listing: ['deeper:dir', 'moved.txt:file'],
      moved: 'copy me',
      existsBefore: true,
      existsAfter: false,
      log: [['first', 'saved', { n: 1 }], ['second', 1]],
      ask: true,
      confirm: false,
      message: null,
      paths: ['/a/c.article', '/a/c', '/a/b/c', '/a/b', 'c', '.article', false],
      app: ['veltoEditor', '0.1.0'],
      link: null,
    });
    assert.deepEqual(app.dialogLog().slice(-4), [
      'ask veltoEditor: Replace the file?',
      'confirm Discard: Discard the article?',
      'message info veltoEditor: Saved',
      'open https://example.org/docs',
    ]);
  });
});
