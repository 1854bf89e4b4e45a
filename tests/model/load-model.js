// Loads the model script the way the page does: the file's text run as a classic script
// in a fresh global, whose `window` is that global and whose `window.bridge` is a
// scripted fake that keeps the host's contract (promises; null for a closed dialog; a
// rejection with a short text for a failure).
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

const modelFile = path.resolve(__dirname, '..', '..', 'src', 'assets', 'js', 'veltoEditor.js');
const modelText = fs.readFileSync(modelFile, 'utf8');

// A fake bridge. `openAnswers` and `saveAnswers` are the dialogs' answers in order (a
// missing answer is null, a closed dialog); `files` maps a path to a string (readText)
// or bytes (readBytes); `failures` maps a path to the text that any read or write there
// rejects with. Every call is recorded in `calls`, every successful write in `writes`.
function fakeBridge({ openAnswers = [], saveAnswers = [], files = {}, failures = {} } = {}) {
  const calls = [];
  const writes = [];
  const missing = (p) => (p === null || p === undefined ? 'no path was given'
    : failures[p] || (p in files ? null : `${p}: no such file or directory`));
  return {
    calls,
    writes,
    files,
    pickOpenPath(options) {
      calls.push({ op: 'pickOpenPath', args: [options] });
      return Promise.resolve(openAnswers.length ? openAnswers.shift() : null);
    },
    pickSavePath(options) {
      calls.push({ op: 'pickSavePath', args: [options] });
      return Promise.resolve(saveAnswers.length ? saveAnswers.shift() : null);
    },
    readText(p) {
      calls.push({ op: 'readText', args: [p] });
      const failure = missing(p);
      return failure ? Promise.reject(failure) : Promise.resolve(String(files[p]));
    },
    readBytes(p) {
      calls.push({ op: 'readBytes', args: [p] });
      const failure = missing(p);
      if (failure) return Promise.reject(failure);
      const entry = files[p];
      return Promise.resolve(typeof entry === 'string' ? new TextEncoder().encode(entry) : entry);
    },
    writeText(p, text) {
      calls.push({ op: 'writeText', args: [p, text] });
      if (p === null || p === undefined) return Promise.reject('no path was given');
      if (failures[p]) return Promise.reject(failures[p]);
      files[p] = text;
      writes.push({ path: p, text });
      return Promise.resolve();
    },
  };
}

// Runs the model in a fresh context. `now` fixes the clock; `globals` adds or replaces
// properties of the page's global object before the script runs.
function loadModel({ bridge = fakeBridge(), now, globals = {} } = {}) {
  const sandbox = { btoa, atob, TextEncoder };
  const context = vm.createContext(sandbox);
  sandbox.window = context;
  sandbox.bridge = bridge;
  for (const [name, descriptor] of Object.entries(globals)) {
    Object.defineProperty(context, name, descriptor);
  }
  if (now !== undefined) vm.runInContext(`Date.now = () => ${Number(now)};`, context);
  vm.runInContext(modelText, context, { filename: modelFile });
  const run = (code) => vm.runInContext(code, context);
  return {
    context,
    bridge,
    run,
    editor: run('new Editor()'),
    Editor: run('Editor'),
    Image: run('Image'),
    encode: run('_arrayBufferToBase64'),
  };
}

// The record's keys in order, as the article file writes them.
const keysOf = (record) => Object.keys(JSON.parse(JSON.stringify(record)));

module.exports = { loadModel, fakeBridge, keysOf, modelFile };
