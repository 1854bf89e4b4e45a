// Shared set-up for the page tests: serves build/page on loopback, drives Debian's
// Chromium through playwright-core, and puts a scripted fake in place of the host's
// window.bridge before any page script runs.
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
export const pageDir = process.env.VELTO_PAGE_DIR || path.join(root, 'build', 'page');
export const artefactDir = path.join(root, 'test-results', 'page');

const types = {
  '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.png': 'image/png',
  '.svg': 'image/svg+xml', '.woff2': 'font/woff2', '.json': 'application/json',
};

// Serves the page tree read-only. Every request is recorded, so tests can tell
// what the page asked for.
export function startServer(dir = pageDir) {
  const requests = [];
  const server = http.createServer((req, res) => {
    requests.push(req.url);
    let key = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    if (key === '/') key = '/index.html';
    const file = path.join(dir, path.normalize(key));
    if (!file.startsWith(dir) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404); res.end(); return;
    }
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    res.end(fs.readFileSync(file));
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => {
    resolve({ url: `http://127.0.0.1:${server.address().port}`, requests, close: () => new Promise((r) => server.close(r)) });
  }));
}

export async function launchBrowser() {
  return chromium.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--no-first-run', '--disable-quic'],
  });
}

// The fake bridge keeps the host's contract: promises, null for a closed dialog,
// a rejection with a short text for a failure. Tests script it through
// window.__fake: queue dialog answers, place files, read what was written.
function fakeBridgeScript() {
  const fake = {
    openAnswers: [],   // answers of pickOpenPath, in order; a missing answer is null (cancel)
    saveAnswers: [],   // answers of pickSavePath
    files: {},         // path -> string (text) or { bytes: [..] } / { base64: '..' }
    failures: {},      // path -> failure text for any read or write there
    writes: [],        // { path, text } of every successful writeText
    calls: [],         // { op, args } of every call
    askAnswers: [],    // answers of askToSave, in order; a missing answer is "cancel"
    copies: [],        // recovery copies other runs left: { id, path, name, time, text }
    copy: null,        // this window's recovery copy: { text, path }
    closed: 0,         // how often the page asked to close the window
    exports: [],       // { path, text, pictures: [{ name, bytes: [..] }] } of every writeExport
    printed: 0,        // how often the page asked to print
    recent: [],        // the recent list: { path, name, time }
    held: {},          // path -> reads of it wait until release(path); see hold()
  };
  // A read of `path` waits until `release(path)`, so a test can look at the page
  // while a file is on its way.
  fake.hold = (path) => {
    let release;
    const until = new Promise((resolve) => { release = resolve; });
    fake.held[path] = { until, release };
  };
  fake.release = (path) => {
    const entry = fake.held[path];
    delete fake.held[path];
    if (entry) entry.release();
  };
  const whenFree = (path) => (fake.held[path] ? fake.held[path].until : null);
  const toBytes = (entry) => {
    if (typeof entry === 'string') return new TextEncoder().encode(entry);
    if (entry.base64 !== undefined) return Uint8Array.from(atob(entry.base64), (c) => c.charCodeAt(0));
    return Uint8Array.from(entry.bytes);
  };
  const lookup = (op, path) => {
    if (path === null || path === undefined) return Promise.reject('no path was given');
    if (fake.failures[path]) return Promise.reject(fake.failures[path]);
    if (!(path in fake.files)) return Promise.reject(`${path}: no such file or directory`);
    return null;
  };
  const bridge = {
    pickOpenPath(options) {
      fake.calls.push({ op: 'pickOpenPath', args: [options] });
      return Promise.resolve(fake.openAnswers.length ? fake.openAnswers.shift() : null);
    },
    pickSavePath(options) {
      fake.calls.push({ op: 'pickSavePath', args: [options] });
      return Promise.resolve(fake.saveAnswers.length ? fake.saveAnswers.shift() : null);
    },
    readText(path) {
      fake.calls.push({ op: 'readText', args: [path] });
      const failed = lookup('readText', path);
      if (failed) return failed;
      const entry = fake.files[path];
      if (typeof entry === 'string') return Promise.resolve(entry);
      try {
        return Promise.resolve(new TextDecoder('utf-8', { fatal: true, ignoreBOM: true }).decode(toBytes(entry)));
      } catch {
        return Promise.reject(`${path}: the file is not valid UTF-8 text`);
      }
    },
    readBytes(path) {
      fake.calls.push({ op: 'readBytes', args: [path] });
      const answer = () => lookup('readBytes', path) || Promise.resolve(toBytes(fake.files[path]));
      const held = whenFree(path);
      return held ? held.then(answer) : answer();
    },
    writeText(path, text) {
      fake.calls.push({ op: 'writeText', args: [path, typeof text] });
      if (path === null || path === undefined) return Promise.reject('no path was given');
      if (fake.failures[path]) return Promise.reject(fake.failures[path]);
      fake.files[path] = text;
      fake.writes.push({ path, text });
      return Promise.resolve();
    },
    writeExport(path, text, pictures) {
      fake.calls.push({ op: 'writeExport', args: [path] });
      if (fake.failures[path]) return Promise.reject(fake.failures[path]);
      fake.files[path] = text;
      fake.exports.push({ path, text, pictures: pictures.map((p) => ({ name: p.name, bytes: Array.from(p.bytes) })) });
      return Promise.resolve();
    },
    recent: Object.freeze({
      list() { return Promise.resolve(fake.recent.map((entry) => ({ ...entry }))); },
    }),
    print() {
      fake.printed++;
      return Promise.resolve();
    },
    askToSave(name) {
      fake.calls.push({ op: 'askToSave', args: [name] });
      return Promise.resolve(fake.askAnswers.length ? fake.askAnswers.shift() : 'cancel');
    },
    recovery: Object.freeze({
      save(text, path) {
        fake.calls.push({ op: 'recovery.save', args: [path] });
        fake.copy = { text, path };
        return Promise.resolve();
      },
      clear() {
        fake.calls.push({ op: 'recovery.clear', args: [] });
        fake.copy = null;
        return Promise.resolve();
      },
      list() {
        return Promise.resolve(fake.copies.map(({ id, path, name, time }) => ({ id, path, name, time })));
      },
      open(id) {
        const copy = fake.copies.find((c) => c.id === id);
        if (!copy) return Promise.reject(`no recovery copy ${id}`);
        fake.copies = fake.copies.filter((c) => c !== copy);
        fake.copy = { text: copy.text, path: copy.path };
        return Promise.resolve({ path: copy.path, text: copy.text });
      },
    }),
    app: Object.freeze({
      closeWindow() { fake.closed++; return Promise.resolve(); },
    }),
    invoke(command, args) {
      fake.calls.push({ op: 'invoke', args: [command, args] });
      return Promise.reject(`command ${command} not found`);
    },
  };
  Object.defineProperty(window, '__fake', { value: fake });
  Object.defineProperty(window, 'bridge', { value: Object.freeze(bridge), enumerable: true });
}

// Opens the editor page in a fresh context. Collects console errors, uncaught
// page errors and any request that leaves the test server.
export async function openEditor(browser, server, { width = 1200, height = 800, clock = false } = {}) {
  const context = await browser.newContext({ viewport: { width, height } });
  const page = await context.newPage();
  const errors = [];
  const foreignRequests = [];
  page.on('console', (msg) => { if (msg.type() === 'error') errors.push(msg.text()); });
  page.on('pageerror', (err) => errors.push(String(err)));
  page.on('request', (req) => { if (!req.url().startsWith(server.url)) foreignRequests.push(req.url()); });
  if (clock) await page.clock.install();
  await page.addInitScript(fakeBridgeScript);
  await page.goto(`${server.url}/`);
  await page.waitForSelector('#app .__home, #app .__page', { timeout: 10000 });
  return { context, page, errors, foreignRequests };
}

export async function screenshot(page, name) {
  fs.mkdirSync(artefactDir, { recursive: true });
  await page.screenshot({ path: path.join(artefactDir, `${name}.png`) });
}
