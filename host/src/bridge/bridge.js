// The page side of the bridge. The shell injects this script into the top frame of the
// app origin before any page script runs, calling it with the run's secret token and
// the address of the bridge endpoint. It defines one frozen global, window.bridge.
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
//   bridge.invoke(command, args)           -> the program's own commands ("greet")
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
// File paths must be absolute, and a path with a ".." component is refused.
//
// Messages travel as POST requests to the endpoint: the JSON text { id, command, args },
// then, for writeText, a NUL byte and the text's UTF-8 bytes. File contents come back as
// raw bytes, so they never cross as JSON arrays of numbers. The token in a request header
// is what lets the native side tell these requests from any other.
(function (token, endpoint) {
  'use strict';
  if (window !== window.top) return;

  // A click on a link that leaves the app origin does nothing. The shell refuses such a
  // navigation anyway, but by the time it is asked the engine has already opened a
  // connection to the link's host; stopping the click keeps even that from happening.
  // This listener comes first, in the capture phase, and no page script can remove it.
  const appPrefix = endpoint.slice(0, endpoint.lastIndexOf('/') + 1);
  const stayHome = (event) => {
    const link = event.target instanceof Element ? event.target.closest('a[href], area[href]') : null;
    if (link && !String(link.href).startsWith(appPrefix)) event.preventDefault();
  };
  window.addEventListener('click', stayHome, true);
  window.addEventListener('auxclick', stayHome, true);

  // Taken now, before any page script could replace them.
  const post = window.fetch.bind(window);
  const encoder = new TextEncoder();
  const freeze = Object.freeze;
  let nextId = 1;

  async function send(command, args, payload) {
    let body = encoder.encode(JSON.stringify({ id: nextId++, command, args }));
    if (payload) {
      const joined = new Uint8Array(body.length + 1 + payload.length);
      joined.set(body);
      joined.set(payload, body.length + 1);
      body = joined;
    }
    let response;
    try {
      response = await post(endpoint, {
        method: 'POST',
        headers: { 'X-Bridge-Token': token },
        body,
        cache: 'no-store',
      });
    } catch {
      throw 'the native side did not answer';
    }
    if (!response.ok) throw (await response.text()) || `the native side refused the call (${response.status})`;
    if ((response.headers.get('Content-Type') || '').startsWith('application/octet-stream')) {
      return new Uint8Array(await response.arrayBuffer());
    }
    const answer = await response.json();
    if (!answer.ok) throw answer.error;
    return answer.value;
  }

  const missing = (value) => value === null || value === undefined;

  async function readText(path) {
    if (missing(path)) throw 'no path was given';
    const bytes = await send('readText', { path });
    // The native side has checked that the bytes are UTF-8. ignoreBOM keeps a leading BOM.
    return new TextDecoder('utf-8', { ignoreBOM: true }).decode(bytes);
  }

  async function readBytes(path) {
    if (missing(path)) throw 'no path was given';
    return send('readBytes', { path });
  }

  async function writeText(path, text) {
    if (missing(path)) throw 'no path was given';
    if (typeof text !== 'string') throw 'the text to write must be a string';
    await send('writeText', { path }, encoder.encode(text));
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
    invoke: async (command, args) => send('invoke', { command, args }),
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
