// The page side of the bridge. The shell injects this script into the top frame of the
// app origin before any page script runs, calling it with the run's secret token, the
// address of the bridge endpoint and the name of the file channel. It defines one frozen
// global, window.bridge.
//
// Every operation returns a Promise. A failure rejects with a short text; a dialog that
// was closed without a choice resolves with null.
//
//   bridge.pickOpenPath({ multiple, filters: [{ name, extensions }] })  -> path | [paths] | null
//   bridge.pickSavePath({ filters })       -> path | null (the first extension of the first
//                                             filter is added to a name typed without one)
//   bridge.readText(path)                  -> string (UTF-8; a leading BOM stays)
//   bridge.readBytes(path)                 -> Uint8Array
//   bridge.writeText(path, text)           -> undefined (UTF-8 without BOM, replaced atomically)
//   bridge.writeExport(path, text, pictures) -> undefined: pictures ([{ name, bytes }], bytes a
//                                             Uint8Array, name a plain file name such as "1.png")
//                                             go into the folder "<stem>.assets" beside path,
//                                             then the text to path; each file atomically, and
//                                             a failure leaves no part of the export behind
//   bridge.print()                         -> true once printed, null when the print dialog
//                                             was closed
//   bridge.recent.list()                   -> [{ path, name, time }]: up to eight articles the
//                                             user opened or saved lately that still exist,
//                                             newest first (time in ms since 1970)
//   bridge.invoke(command, args)           -> the program's own commands ("greet")
//   bridge.askToSave(name)                 -> 'save' | 'discard' | 'cancel': the native question
//                                             "Save changes to “name” before closing?"
//
//   bridge.fs.readDir(path)                -> [{ name, isDirectory, isFile, isSymlink }]
//   bridge.fs.copyFile(from, to)           bridge.fs.rename(from, to)
//   bridge.fs.createDir(path, { recursive })   bridge.fs.removeDir(path, { recursive })
//   bridge.fs.removeFile(path)             bridge.fs.exists(path) -> boolean
//
//   bridge.dialog.message(text, { title, kind: 'info' | 'warning' | 'error' }) -> null
//   bridge.dialog.ask(text, { title })     -> boolean (Yes / No)
//   bridge.dialog.confirm(text, { title }) -> boolean (OK / Cancel)
//
//   bridge.path.resolve(...paths)  bridge.path.normalize(path)  bridge.path.join(...paths)
//   bridge.path.dirname(path)  bridge.path.extname(path)  bridge.path.basename(path, ext)
//   bridge.path.isAbsolute(path)           (all "/"-separated, answered natively)
//
//   bridge.app.getName()  bridge.app.getVersion()
//   bridge.app.closeWindow()               -> closes the window at once, without asking the
//                                             page first (call it once the user has agreed)
//
//   bridge.recovery.save(text, path)       -> undefined: this window's recovery copy becomes
//                                             the text, and the article's file (a chosen path,
//                                             or null)
//   bridge.recovery.clear()                -> undefined: this window's copy goes (none is fine)
//   bridge.recovery.list()                 -> [{ id, path, name, time }], newest first: the
//                                             copies of programs that are no longer running
//                                             (name: the file's base name or "Untitled";
//                                             time: ms since 1970)
//   bridge.recovery.open(id)               -> { path, text }: the copy becomes this window's,
//                                             and its path one the file operations may use
//
//   bridge.event.listen(event, handler)    -> a function that stops listening
//   bridge.event.unlisten(event, handler)
//   bridge.event.emit(event, payload)      -> delivers { event, payload } to the page's listeners
//
//   bridge.shell.open(url)                 -> opens an http(s) address in the system browser
//
//   bridge.window.*, bridge.notification.*, bridge.process.*: every call rejects; this
//   program does not let the page control windows, notifications or other programs.
//
// File paths must be absolute, and a path with a ".." component is refused. The file
// operations (readText, readBytes, writeText, writeExport and every fs.* call) reach only
// the paths the user chose: each path of a pickOpenPath or pickSavePath answer, and those
// the program itself was given (the command line, a drop on the window, each path that
// recent.list answers). That exact
// path only: the folder of a chosen file is not chosen. Any other path rejects with
// "not allowed: <path>"; fs.copyFile and fs.rename need both of their paths chosen.
//
// Messages travel two ways. The small commands go as POST requests to the endpoint: the
// JSON text { id, command, args }, the run's token in a request header. The native side
// answers one only when it carries the token and was sent by the page's own document,
// which the request's referrer tells. Those that carry file contents (readText,
// readBytes, writeText, writeExport, recovery.save) go through the script-message handler `channel`, so
// that a file crosses in one piece: the text to write as a string, read text as a string,
// read bytes as their base64 text, and an export's pictures as base64 text in front of
// its text. Every frame can see that handler, and the engine does not tell
// the native side which frame posted, so a message there carries no token but a ticket
// for one use, which this script fetches from the endpoint just before.
//
// Page script shares the built-in objects with this script and may have planted getters
// on their prototypes. So every object this script hands to the engine has no prototype
// and is frozen, the engine functions it calls were taken before any page script ran, and
// the promises it awaits carry their constructor themselves: no lookup of a member that
// is missing ever reaches a prototype that page script controls.
(function (token, endpoint, channel) {
  'use strict';
  if (window !== window.top) return;

  // A click on a link that leaves the app origin does nothing. The shell refuses such a
  // navigation anyway, but by the time it is asked the engine has already opened a
  // connection to the link's host; stopping the click keeps even that from happening.
  // This listener comes first, in the capture phase, and no page script can remove it.
  const appPrefix = endpoint.slice(0, endpoint.lastIndexOf('/') + 1);
  const call = Reflect.apply;
  const toText = String;
  const startsWith = String.prototype.startsWith;
  const stayHome = (event) => {
    const link = event.target instanceof Element ? event.target.closest('a[href], area[href]') : null;
    if (link && !call(startsWith, toText(link.href), [appPrefix])) event.preventDefault();
  };
  window.addEventListener('click', stayHome, true);
  window.addEventListener('auxclick', stayHome, true);

  // Taken now, before any page script could replace them.
  const post = window.fetch.bind(window);
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers[channel];
  const postMessage = handler ? handler.postMessage.bind(handler) : null;
  const stringify = JSON.stringify;
  const Bytes = Uint8Array;
  const isWellFormed = String.prototype.isWellFormed;
  const toWellFormed = String.prototype.toWellFormed;
  const responseOk = Object.getOwnPropertyDescriptor(Response.prototype, 'ok').get;
  const responseStatus = Object.getOwnPropertyDescriptor(Response.prototype, 'status').get;
  const responseText = Response.prototype.text;
  const parse = JSON.parse;
  // File bytes arrive as base64 text. The engine decodes it itself where it can.
  const engineFromBase64 = Uint8Array.fromBase64;
  const decodeBase64 = atob;
  const fromBase64 = (text) => {
    if (engineFromBase64) return call(engineFromBase64, Bytes, [text]);
    const binary = decodeBase64(text);
    const bytes = new Bytes(binary.length);
    for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
    return bytes;
  };
  // And bytes to write leave as base64 text, encoded by the engine where it can.
  const engineToBase64 = Bytes.prototype.toBase64;
  const encodeBase64 = btoa;
  const fromCharCode = String.fromCharCode;
  const subarray = Bytes.prototype.subarray;
  const byteLength = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(Bytes.prototype), 'length').get;
  const toBase64 = (bytes) => {
    if (engineToBase64) return call(engineToBase64, bytes, []);
    // btoa takes a string of byte-sized characters; made in pieces, since one call with
    // every byte as an argument would overflow the stack for a large picture.
    const length = call(byteLength, bytes, []);
    let binary = '';
    for (let at = 0; at < length; at += 0x8000) {
      binary += call(fromCharCode, null, call(subarray, bytes, [at, at + 0x8000]));
    }
    return encodeBase64(binary);
  };
  const isArray = Array.isArray;
  const freeze = Object.freeze;
  const create = Object.create;
  const assign = Object.assign;
  const defineProperty = Object.defineProperty;
  const NativePromise = Promise;
  let nextId = 1;

  // A frozen copy of `fields` without a prototype. The engine looks up many members of
  // what it is given that are not there (fetch asks its options for credentials, mode,
  // signal and more, and the headers whether they are iterable); on an ordinary object
  // each such lookup ends at Object.prototype, where a getter of page script would be
  // called with the object itself, token and all. Here it finds nothing.
  const bare = (fields) => freeze(assign(create(null), fields));

  // `await` asks a promise for its constructor. On an engine promise that lookup reaches
  // Promise.prototype, where a getter of page script would get the promise and could
  // follow it to its answer (a ticket, a file). With the constructor as its own member
  // the lookup stops at the promise.
  const ownConstructor = bare({ value: NativePromise });
  const settled = (promise) => defineProperty(promise, 'constructor', ownConstructor);

  const envelope = (command, args) => stringify(bare({ id: nextId++, command, args: bare(args) }));

  async function send(command, args) {
    const body = envelope(command, args);
    let response;
    try {
      response = await settled(post(endpoint, bare({
        method: 'POST',
        headers: bare({ 'X-Bridge-Token': token }),
        body,
        cache: 'no-store',
        // The native side checks that the request comes from this document: its address
        // goes along whatever referrer policy page script sets for the document.
        referrerPolicy: 'same-origin',
      })));
    } catch {
      throw 'the native side did not answer';
    }
    if (!call(responseOk, response, [])) {
      throw (await settled(call(responseText, response, []))) ||
        `the native side refused the call (${call(responseStatus, response, [])})`;
    }
    // Read as text and parsed here: a promise that resolves with an object asks it for a
    // `then` member, which Object.prototype could answer with a getter of page script.
    const answer = parse(await settled(call(responseText, response, [])));
    if (!answer.ok) throw answer.error;
    return answer.value;
  }

  // One round trip on the file channel, with a fresh ticket from the endpoint. The answer
  // is a string (the file's text, or the base64 text of its bytes), or the JSON answer
  // object { ok, value | error }.
  async function sendFile(command, args, payload) {
    if (!postMessage) throw 'the native side did not answer';
    const ticket = await settled(send('fileTicket', {}));
    const message = bare({ ticket, message: envelope(command, args), payload });
    let answer;
    try {
      answer = await settled(postMessage(message));
    } catch (error) {
      throw (error && error.message) || 'the native side did not answer';
    }
    if (typeof answer === 'string') return answer;
    if (!answer || !answer.ok) throw (answer && answer.error) || 'the native side gave no answer';
    return answer.value;
  }

  const missing = (value) => value === null || value === undefined;

  async function readText(path) {
    if (missing(path)) throw 'no path was given';
    return sendFile('readText', { path });
  }

  async function readBytes(path) {
    if (missing(path)) throw 'no path was given';
    const base64 = await sendFile('readBytes', { path });
    if (typeof base64 !== 'string') throw 'the native side gave no bytes';
    return fromBase64(base64);
  }

  // A lone surrogate has no UTF-8 form; like TextEncoder, it is written as U+FFFD.
  const wellFormed = (text) => (call(isWellFormed, text, []) ? text : call(toWellFormed, text, []));

  async function writeText(path, text) {
    if (missing(path)) throw 'no path was given';
    if (typeof text !== 'string') throw 'the text to write must be a string';
    await sendFile('writeText', { path }, wellFormed(text));
  }

  // A copy may be as large as the article with its pictures: it takes the file channel.
  async function saveCopy(text, path) {
    if (typeof text !== 'string') throw 'the text to keep must be a string';
    await sendFile('recovery.save', { path: missing(path) ? null : path }, wellFormed(text));
  }

  async function writeExport(path, text, pictures) {
    if (missing(path)) throw 'no path was given';
    if (typeof text !== 'string') throw 'the text to write must be a string';
    if (!isArray(pictures)) throw 'the pictures must be a list';
    const listed = [];
    let payload = '';
    for (let i = 0; i < pictures.length; i++) {
      const picture = pictures[i];
      const name = picture ? picture.name : undefined;
      const bytes = picture ? picture.bytes : undefined;
      if (typeof name !== 'string') throw 'each picture needs a name and its bytes';
      if (!(bytes instanceof Bytes)) throw `${name}: the picture's bytes must be a Uint8Array`;
      const digits = toBase64(bytes);
      listed[i] = bare({ name, length: digits.length });
      payload += digits;
    }
    payload += wellFormed(text);
    await sendFile('writeExport', { path, pictures: listed }, payload);
  }

  const listeners = new Map();

  async function listen(event, handler) {
    if (typeof event !== 'string' || event === '') throw 'an event needs a name';
    if (typeof handler !== 'function') throw 'a listener must be a function';
    if (!listeners.has(event)) listeners.set(event, new Set());
    listeners.get(event).add(handler);
    return () => unlisten(event, handler);
  }

  async function unlisten(event, handler) {
    const set = listeners.get(event);
    if (set) set.delete(handler);
  }

  async function emit(event, payload) {
    const delivered = await send('event.emit', { event, payload });
    for (const handler of [...(listeners.get(delivered.event) || [])]) {
      try {
        handler(freeze({ event: delivered.event, payload: delivered.payload }));
      } catch (error) {
        // One failing listener must not keep the event from the others.
        queueMicrotask(() => { throw error; });
      }
    }
  }

  // A family the program does not offer: any operation of it rejects.
  const refused = (family) => new Proxy(freeze({}), {
    // "then" stays undefined so that awaiting the namespace itself does not call home.
    get: (target, name) => (typeof name === 'string' && name !== 'then'
      ? (...args) => send(`${family}.${name}`, { args })
      : undefined),
  });

  const bridge = freeze({
    pickOpenPath: async (options = {}) => send('pickOpenPath', { multiple: !!options.multiple, filters: options.filters || [] }),
    pickSavePath: async (options = {}) => send('pickSavePath', { filters: options.filters || [] }),
    readText,
    readBytes,
    writeText,
    writeExport,
    print: async () => send('print', {}),
    recent: freeze({
      list: async () => send('recent.list', {}),
    }),
    invoke: async (command, args) => send('invoke', { command, args }),
    askToSave: async (name) => send('askToSave', { name }),
    fs: freeze({
      readDir: async (path) => send('fs.readDir', { path }),
      copyFile: async (from, to) => send('fs.copyFile', { from, to }),
      createDir: async (path, options = {}) => send('fs.createDir', { path, recursive: !!options.recursive }),
      removeDir: async (path, options = {}) => send('fs.removeDir', { path, recursive: !!options.recursive }),
      removeFile: async (path) => send('fs.removeFile', { path }),
      rename: async (from, to) => send('fs.rename', { from, to }),
      exists: async (path) => send('fs.exists', { path }),
    }),
    dialog: freeze({
      message: async (message, options = {}) => send('dialog.message', { message, title: options.title, kind: options.kind }),
      ask: async (message, options = {}) => send('dialog.ask', { message, title: options.title }),
      confirm: async (message, options = {}) => send('dialog.confirm', { message, title: options.title }),
    }),
    path: freeze({
      resolve: async (...paths) => send('path.resolve', { paths }),
      normalize: async (path) => send('path.normalize', { path }),
      join: async (...paths) => send('path.join', { paths }),
      dirname: async (path) => send('path.dirname', { path }),
      extname: async (path) => send('path.extname', { path }),
      basename: async (path, ext) => send('path.basename', { path, ext }),
      isAbsolute: async (path) => send('path.isAbsolute', { path }),
    }),
    app: freeze({
      getName: async () => send('app.getName', {}),
      getVersion: async () => send('app.getVersion', {}),
      closeWindow: async () => { await send('app.closeWindow', {}); },
    }),
    recovery: freeze({
      save: saveCopy,
      clear: async () => { await send('recovery.clear', {}); },
      list: async () => send('recovery.list', {}),
      open: async (id) => send('recovery.open', { id }),
    }),
    event: freeze({ listen, unlisten, emit }),
    shell: freeze({
      open: async (url) => send('shell.open', { url }),
    }),
    window: refused('window'),
    notification: refused('notification'),
    process: refused('process'),
  });

  Object.defineProperty(window, 'bridge', { value: bridge, enumerable: true, writable: false, configurable: false });
})
