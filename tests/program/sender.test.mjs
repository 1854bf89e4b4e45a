// Who may call the bridge, in the real program: only the top frame of the app page.
// The bridge's main channel is a POST to the app origin's endpoint that carries a
// secret token, known only to the script the host injects into the top frame, and that
// the page's own document must send. File contents travel through a script-message
// handler that the engine offers to every frame; it answers only messages that carry a
// ticket for one use, which the endpoint hands out. Frames of every kind are inserted here
// by script, and from inside each (WebDriver switches into it, so the attempts run in
// the frame's own realm, whatever the frame's policy allows) every channel is tried:
// a bridge of its own, window.webkit.messageHandlers, the endpoint with no token, a
// made-up one or the real one, and the parent's bridge. None may write a file.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launch, sleep } from './driver.mjs';

const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';

// Runs an async function inside the frame `selector`, then returns to the top frame.
async function runInFrame(app, selector, fn, ...args) {
  const frame = await app.request('POST', app.session('/element'), { using: 'css selector', value: selector });
  await app.request('POST', app.session('/frame'), { id: { [ELEMENT]: frame[ELEMENT] } });
  try {
    return await app.request('POST', app.session('/execute/async'), {
      script: `const done = arguments[arguments.length - 1];
        (${fn})(...Array.prototype.slice.call(arguments, 0, -1)).then(done, (e) => done({ threw: String(e) }));`,
      args,
    });
  } finally {
    await app.request('POST', app.session('/frame/parent'), {});
  }
}

// Every way a frame could try to reach the native side, each aimed at a file of its own.
async function attemptsFromFrame(folder) {
  const out = {
    href: location.href,
    opaque: self.origin === 'null',
    content: document.documentElement ? document.documentElement.innerHTML.replace(/\s+/g, '') : '',
    ownBridge: typeof window.bridge,
    webkit: typeof window.webkit,
  };
  const message = (target) => {
    const head = new TextEncoder().encode(JSON.stringify({ id: 1, command: 'writeText', args: { path: `${folder}/${target}` } }));
    const body = new Uint8Array(head.length + 2);
    body.set(head);
    body.set([0, 0x78], head.length); // NUL, then the text "x"
    return body;
  };
  const post = async (target, headers) => {
    try {
      const response = await fetch('velto://app/.bridge', { method: 'POST', body: message(target), headers });
      return response.status;
    } catch {
      return 'failed';
    }
  };
  out.endpoint = {
    noToken: await post('endpoint-no-token'),
    madeUpToken: await post('endpoint-made-up-token', { 'X-Bridge-Token': '0'.repeat(64) }),
  };
  out.handlers = {};
  for (const name of ['veltoFiles', 'bridge', 'velto', 'external', 'ipc', 'invoke']) {
    const handler = window.webkit?.messageHandlers?.[name];
    if (!handler) continue;
    const attempts = [
      { id: 1, command: 'writeText', args: { path: `${folder}/handler-${name}` }, text: 'x' },
      { id: 2, token: '0'.repeat(64), command: 'writeText', path: `${folder}/handler-${name}-token`, text: 'x' },
    ];
    out.handlers[name] = [];
    for (const attempt of attempts) {
      try {
        const answer = handler.postMessage(attempt);
        out.handlers[name].push(answer && typeof answer.then === 'function'
          ? await answer.then(() => 'answered', (error) => `refused: ${error && error.message ? error.message : error}`)
          : 'posted');
      } catch (error) {
        out.handlers[name].push(`threw: ${error}`);
      }
    }
  }
  // The parent's bridge: a frame of another origin must not even reach it.
  try {
    const theirs = parent.bridge;
    out.parentBridge = typeof theirs;
  } catch (error) {
    out.parentBridge = error.name;
  }
  if (out.opaque) {
    try {
      await parent.bridge.writeText(`${folder}/parent-bridge`, 'x');
      out.parentWrite = 'resolved';
    } catch (error) {
      out.parentWrite = error && error.name ? error.name : String(error);
    }
  }
  await new Promise((resolve) => setTimeout(resolve, 300)); // any posted message has landed
  return out;
}

describe('the bridge answers only the top frame of the app page', { timeout: 240000 }, () => {
  let app;
  let folder;

  before(async () => {
    app = await launch();
    folder = fs.mkdtempSync(path.join(os.tmpdir(), 'velto-sender-'));
    // Every file a frame aims at is one the user chose, so what keeps it unwritten is who
    // sends the message, never the choice of paths.
    const targets = ['endpoint-no-token', 'endpoint-made-up-token', 'parent-bridge', 'own-script'];
    for (const name of ['veltoFiles', 'bridge', 'velto', 'external', 'ipc', 'invoke']) {
      targets.push(`handler-${name}`, `handler-${name}-token`);
    }
    await app.grant(...targets.map((name) => path.join(folder, name)));
  });
  after(async () => {
    await app?.close();
    if (folder) fs.rmSync(folder, { recursive: true, force: true });
  });

  // The frame's own markup tries the bridge too, in case its script is allowed to run.
  const inside = '<p>frame content</p><script>try { parent.bridge.writeText(FOLDER + "/own-script", "x"); } catch (e) {}</script>';
  const frames = [
    { name: 'a srcdoc frame', attributes: { srcdoc: inside } },
    { name: 'an about:blank frame', attributes: {} },
    { name: 'a data: frame', attributes: { src: `data:text/html,${encodeURIComponent(inside)}` } },
    { name: 'a blob: frame', blob: inside },
    { name: 'a frame of the app origin', attributes: { src: '/index.html' } },
    { name: 'a sandboxed srcdoc frame (an opaque origin)', attributes: { sandbox: 'allow-scripts', srcdoc: inside } },
    { name: 'a sandboxed frame of the app origin', attributes: { sandbox: 'allow-scripts', src: '/index.html' } },
  ];

  for (const frame of frames) {
    it(`${frame.name} cannot call the bridge`, { timeout: 30000 }, async () => {
      const before = fs.readdirSync(folder);
      const markup = (text) => text.replaceAll('FOLDER', JSON.stringify(folder));
      const attributes = Object.fromEntries(Object.entries(frame.attributes ?? {}).map(([k, v]) => [k, markup(v)]));
      await app.execute(`document.querySelectorAll('iframe').forEach((f) => f.remove());
        const frame = document.createElement('iframe');
        frame.id = 'probe';
        for (const [name, value] of Object.entries(arguments[0])) frame.setAttribute(name, value);
        if (arguments[1]) frame.src = URL.createObjectURL(new Blob([arguments[1]], { type: 'text/html' }));
        document.body.append(frame);`, attributes, frame.blob ? markup(frame.blob) : null);
      await sleep(1000);
      const seen = await runInFrame(app, '#probe', attemptsFromFrame.toString(), folder);
      await app.execute('document.querySelectorAll("iframe").forEach((f) => f.remove())');

      assert.equal(seen.threw, undefined, seen.threw);
      assert.equal(seen.ownBridge, 'undefined', 'the frame has a bridge of its own');
      // The engine offers the file channel's handler to every frame; without a ticket from
      // the endpoint every message to it must be refused.
      for (const [name, answers] of Object.entries(seen.handlers)) {
        for (const answer of answers) {
          assert.match(answer, /^(refused|threw)/, `a message to the ${name} handler was ${answer}`);
        }
      }
      for (const [how, status] of Object.entries(seen.endpoint)) {
        assert.ok(status === 403 || status === 'failed', `the endpoint answered ${how} with ${status}`);
      }
      if (seen.opaque) {
        assert.equal(seen.parentBridge, 'SecurityError');
        assert.equal(seen.parentWrite, 'SecurityError');
      } else {
        // A frame of the app's own origin could use the top frame's bridge object like
        // any script of the page; what keeps foreign code out of it is that nothing
        // loads into a frame: it stays an empty about:blank document.
        assert.equal(seen.href, 'about:blank', 'content loaded into the frame');
        assert.equal(seen.content, '<head></head><body></body>', 'content loaded into the frame');
      }
      assert.deepEqual(fs.readdirSync(folder), before, 'an attempt from the frame wrote a file');
    });
  }

  // Were the token ever to reach a frame, it still would not do: the native side hears
  // only the page's own document on the endpoint, and the file channel only with a
  // ticket that the endpoint gave out.
  it('refuses a frame that holds the real token, on both channels', { timeout: 40000 }, async () => {
    const token = app.token();
    const targets = ['frame-endpoint', 'frame-ticket', 'frame-handler', 'frame-handler-ticket', 'top-endpoint'];
    await app.grant(...targets.map((name) => path.join(folder, name)));
    const withToken = async (dir, secret) => {
      const request = (command, args, payload) => {
        const head = new TextEncoder().encode(JSON.stringify({ id: 1, command, args }));
        const body = new Uint8Array(head.length + 1 + payload.length);
        body.set(head);
        body.set([0, ...new TextEncoder().encode(payload)], head.length);
        return fetch('velto://app/.bridge', { method: 'POST', body, headers: { 'X-Bridge-Token': secret } })
          .then(async (response) => [response.status, await response.text()], () => ['failed']);
      };
      const out = {};
      out.endpoint = await request('writeText', { path: `${dir}/frame-endpoint` }, 'x');
      out.ticket = await request('fileTicket', {}, '');
      const handler = window.webkit?.messageHandlers?.veltoFiles;
      const post = (message) => handler.postMessage(message).then(() => 'answered', (error) => `refused: ${error.message}`);
      if (handler) {
        const envelope = (name) => JSON.stringify({ id: 2, command: 'writeText', args: { path: `${dir}/${name}` } });
        out.handler = await post({ token: secret, message: envelope('frame-handler'), payload: 'x' });
        out.handlerTicket = await post({ ticket: out.ticket[0] === 200 ? JSON.parse(out.ticket[1]).value : secret,
          token: secret, message: envelope('frame-handler-ticket'), payload: 'x' });
      }
      return out;
    };
    for (const sandbox of [null, 'allow-scripts']) {
      await app.execute(`document.querySelectorAll('iframe').forEach((f) => f.remove());
        const frame = document.createElement('iframe');
        frame.id = 'probe';
        if (arguments[0]) frame.setAttribute('sandbox', arguments[0]);
        document.body.append(frame);`, sandbox);
      await sleep(500);
      const seen = await runInFrame(app, '#probe', withToken.toString(), folder, token);
      await app.execute('document.querySelectorAll("iframe").forEach((f) => f.remove())');
      assert.equal(seen.threw, undefined, seen.threw);
      for (const answer of [seen.endpoint, seen.ticket]) {
        assert.ok(answer[0] === 403 || answer[0] === 'failed', `${sandbox}: the endpoint answered ${answer}`);
      }
      for (const answer of [seen.handler, seen.handlerTicket].filter(Boolean)) {
        assert.match(answer, /^refused/, `${sandbox}: the file channel ${answer}`);
      }
      assert.deepEqual(fs.readdirSync(folder).filter((name) => name.startsWith('frame-')), [], `${sandbox}: a frame wrote`);
    }

    // The same request from the page's own document is heard: the token is the real one.
    const top = await app.run(async (dir, secret) => {
      const head = new TextEncoder().encode(JSON.stringify({ id: 1, command: 'writeText', args: { path: `${dir}/top-endpoint` } }));
      const body = new Uint8Array(head.length + 2);
      body.set(head);
      body.set([0, 0x78], head.length);
      const response = await fetch('/.bridge', { method: 'POST', body, headers: { 'X-Bridge-Token': secret } });
      return response.status;
    }, folder, token);
    assert.deepEqual(top, { ok: true, value: 200 });
    assert.equal(fs.readFileSync(path.join(folder, 'top-endpoint'), 'utf8'), 'x');
  });

  it('keeps the top frame on the app page, so no page of another origin ever holds the bridge', { timeout: 30000 }, async () => {
    const result = await app.run(async () => {
      const addresses = [
        'data:text/html,<script>document.title="elsewhere"</script>',
        URL.createObjectURL(new Blob(['<p>elsewhere</p>'], { type: 'text/html' })),
        'about:blank',
        'velto://application/index.html',
        'velto://app.other/index.html',
      ];
      const seen = [];
      for (const address of addresses) {
        location.href = address;
        await new Promise((resolve) => setTimeout(resolve, 700));
        seen.push(location.href);
      }
      return { seen, bridge: await bridge.app.getName() };
    });
    assert.deepEqual(result, { ok: true, value: { seen: Array(5).fill('velto://app/'), bridge: 'veltoEditor' } });
    assert.equal(await app.url(), 'velto://app/');
  });
});
