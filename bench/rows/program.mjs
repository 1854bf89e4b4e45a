// Rows measured in the real program, driven through WebDriver with scripted file
// dialogs: open_first_screen, open_all_built, open_big, save_big (and its second
// reference, save_big_transfer), export_html, embed_picture, picture_shown and
// typing_while_building.
//
// The program is the bench's own build (build/bench, `make bench-build`): the
// automation build plus one script-message handler, "veltoBenchTransfer", that
// answers the same payloads as the program's file channel and does no other work
// (host/src/platform/gtk/bench_transfer.h). Its answers are the engine's bare
// transfer, the second reference of the save and the reference of picture_shown.
//
// How a time is taken, from outside the program as far as possible:
//   start  the moment the scripted dialog answered. The dialog stand-in takes its answer
//          by rewriting the script file (atomically), so the file's mtime is that moment.
//   end    Date.now() in the page when the result is visible: the first screen of
//          views and a frame painted after it (open_first_screen), the list saying
//          every view is built and a frame painted after it (open_all_built, and
//          open_big, the same moment under the row's old name), the "Saved To"
//          notice, which the page raises only once the host has written the file
//          (save), the "Exported To" notice, raised likewise (export), the picture record's url holding the data URL (embed), or the
//          picture decoded in its <img> and a frame painted after it (picture_shown).
// Both are readings of the system's wall clock, so they compare directly.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { spawnSync } from 'node:child_process';
import { launch } from '../../tests/program/driver.mjs';
import { onCleanup } from '../lib/procs.mjs';
import { summarize, median } from '../lib/stats.mjs';
import { root } from '../lib/server.mjs';

export const benchBinary = process.env.VELTO_BENCH_BINARY || path.join(root, 'build', 'bench', 'velto-editor');

const nowMs = () => Number(process.hrtime.bigint()) / 1e6;

// Saves the changed article to a scratch file (untimed) and removes it: a fresh
// article or an open asks first about unsaved changes, and nothing may ask here.
async function settle(app, work, name) {
  const file = path.join(work, name);
  app.setDialogs([file]);
  await inPage(app, (p) => window.__bench.save(p), file);
  fs.rmSync(file, { force: true });
}

// In-page helpers, installed once per session. They only read the page and press its
// buttons, as a user would; the program itself runs unchanged.
function installHelpers() {
  const button = (label) => [...document.querySelectorAll('#app button')].find((b) => b.textContent.trim() === label);
  const frames = document.getElementsByClassName('__block');
  const shown = () => [...frames].filter((el) => !el.classList.contains('__button')).length;
  const list = () => document.querySelector('.__page > div');
  const painted = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
  const frame = () => new Promise((r) => requestAnimationFrame(r));
  const until = async (check, what, ms = 600000) => {
    const end = Date.now() + ms;
    while (!check()) {
      if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
      await new Promise((r) => setTimeout(r, 0));
    }
  };
  const transfer = (message) => window.webkit.messageHandlers.veltoBenchTransfer.postMessage(message);
  window.__bench = {
    button, shown, painted, until,
    // A fresh, empty article: the views of the last one are gone before anything is timed.
    async fresh() {
      const b = button('New Block') || button('Create Blocks');
      b.click();
      await until(() => shown() === 0 && button('Open') && list() && list().getAttribute('data-built') === 'all', 'an empty article');
      await painted();
    },
    // The open, from the click: the first screen painted, then every view built.
    // The first check runs in each frame before it is painted, so the first frame
    // that holds views is the one the first screen is painted in.
    async open(want) {
      const sheet = list();
      let builtAt = 0;
      const onBuilt = () => { builtAt = Date.now(); };
      sheet.addEventListener('blocks-built', onBuilt);
      try {
        const clicked = Date.now();
        button('Open').click();
        const end = Date.now() + 600000;
        while (frames.length <= 1) {
          if (Date.now() > end) throw new Error('timed out waiting for the first screen');
          await frame();
        }
        await new Promise((r) => setTimeout(r, 0));
        const first = Date.now();
        const firstViews = shown();
        await until(() => builtAt && shown() >= want, `${want} blocks`);
        await painted();
        return { clicked, first, firstViews, all: Date.now(), builtAt, shown: shown() };
      } finally {
        sheet.removeEventListener('blocks-built', onBuilt);
      }
    },
    // An entry of the file menu ("Save As…", "Export…"), clicked as a user does.
    async fromFileMenu(label) {
      const item = () => [...document.querySelectorAll('.__file_menu_list button')]
        .find((b) => b.textContent.trim().startsWith(label));
      document.querySelector('.__file_menu > button').click();
      await until(item, 'the file menu');
      const clicked = Date.now();
      item().click();
      return clicked;
    },
    // "Save As…": the article opened from a file has that file, which "Save" would
    // write without asking; the row times the save to the name the dialog answers.
    async save(target) {
      const notices = () => [...document.querySelectorAll('.__popups')].map((el) => el.textContent).join('\n');
      const clicked = await window.__bench.fromFileMenu('Save As');
      await until(() => notices().includes(`Saved To ${target}`) || /Could not save/.test(notices()), 'the save notice');
      const end = Date.now();
      if (/Could not save/.test(notices())) throw new Error(notices());
      return { clicked, end };
    },
    // The dialog's answer names an HTML file.
    async exportAs(target) {
      const notices = () => [...document.querySelectorAll('.__popups')].map((el) => el.textContent).join('\n');
      const clicked = await window.__bench.fromFileMenu('Export');
      await until(() => notices().includes(`Exported To ${target}`) || /Could not export/.test(notices()), 'the export notice');
      const end = Date.now();
      if (/Could not export/.test(notices())) throw new Error(notices());
      return { clicked, end };
    },
    // A picture block, selected, so that its toolbar shows the picture button.
    async addPicture() {
      document.querySelector('.__block.__button').click();
      await until(() => button('Image'), 'the block picker');
      button('Image').click();
      await until(() => document.querySelector('button[aria-label="Choose picture"]'), 'the picture toolbar');
      await painted();
    },
    // Two clocks: one stops when the picture record's `url` takes the data URL (the
    // record's own field is watched through an accessor on the plain record, which
    // the framework's wrapper passes every write on to, and put back as a plain field
    // afterwards); the other when the <img> has decoded the picture it shows and a
    // frame is painted after that.
    async embed() {
      const img = document.querySelector('.__image img');
      const blocks = window.__bench.articleArray();
      const record = blocks[blocks.length - 1].__v_raw || blocks[blocks.length - 1];
      if (record.type !== 'image') throw new Error('the last block is not the picture');
      const before = img.getAttribute('src');
      let value = record.url;
      let set = 0;
      Object.defineProperty(record, 'url', {
        configurable: true, enumerable: true,
        get() { return value; },
        set(v) { value = v; if (!set && String(v).startsWith('data:')) set = Date.now(); },
      });
      try {
        const clicked = Date.now();
        document.querySelector('button[aria-label="Choose picture"]').click();
        const end = Date.now() + 600000;
        while (!(set && img.getAttribute('src') !== before && img.complete && img.naturalWidth > 0)) {
          if (Date.now() > end) throw new Error('timed out waiting for the picture to show');
          await frame();
        }
        await new Promise((r) => setTimeout(r, 0));
        return { clicked, end: set, shown: Date.now(), length: value.length, src: img.getAttribute('src').slice(0, 5) };
      } finally {
        Object.defineProperty(record, 'url', { value, writable: true, configurable: true, enumerable: true });
      }
    },
    // Time per keystroke typed at the end of the third block's text, as the
    // keystroke row in Chromium takes it: the editing command, a task boundary (the
    // framework's queued work runs, as between two real keystrokes) and a forced
    // style and layout. `building` says whether the list was still building views
    // when the last keystroke was timed.
    async type(keys, warm) {
      const el = document.querySelector('._2_ #editor');
      if (!el) throw new Error('the article has no text block at index 2');
      el.focus();
      const range = document.createRange();
      range.selectNodeContents(el);
      range.collapse(false);
      document.getSelection().removeAllRanges();
      document.getSelection().addRange(range);
      const channel = new MessageChannel();
      const hop = () => new Promise((r) => { channel.port1.onmessage = () => r(); channel.port2.postMessage(0); });
      const type = async (n) => {
        for (let i = 0; i < n; i++) {
          document.execCommand('insertText', false, i % 9 === 8 ? ' ' : 'e');
          await hop();
          void document.body.offsetHeight;
        }
      };
      await type(warm);
      const before = el.textContent.length;
      const t0 = performance.now();
      await type(keys);
      const ms = (performance.now() - t0) / keys;
      if (el.textContent.length !== before + keys) throw new Error('not every keystroke reached the text');
      return { ms, building: list().getAttribute('data-built') !== 'all', views: shown() };
    },
    async firstScreen() {
      const end = Date.now() + 600000;
      while (frames.length <= 1) {
        if (Date.now() > end) throw new Error('timed out waiting for the first screen');
        await frame();
      }
      await painted();
    },
    async allBuilt(want) {
      await until(() => list().getAttribute('data-built') === 'all' && shown() >= want, 'every view');
      // A few frames, so the sheet is at rest.
      for (let i = 0; i < 5; i++) await painted();
    },
    // The engine's bare transfers (the bench build's handler).
    hold: (p) => transfer({ op: 'hold', path: p }),
    async bareBytes() {
      const t0 = performance.now();
      const text = await transfer({ op: 'bytes' });
      return { ms: performance.now() - t0, length: text.length };
    },
    async bareText() {
      const text = window.__benchSaved;
      const t0 = performance.now();
      await transfer({ op: 'text', text });
      return { ms: performance.now() - t0, length: text.length };
    },
    // The article array that "Save" hands to the model, as the page holds it.
    articleArray() {
      // The framework keeps the root's vnode on the mount element, in production builds too.
      return document.querySelector('#app')._vnode.component.proxy.blocks;
    },
  };
}

// When the dialog answered: the script file's mtime, which must lie after the click
// that opened the dialog (else the dialog never took its line).
function answeredAt(app, clicked) {
  const at = fs.statSync(app.dialogFile).mtimeMs;
  if (at < clicked - 20) throw new Error('the scripted dialog did not answer');
  return at;
}

async function inPage(app, fn, ...args) {
  if (process.env.BENCH_TRACE) console.log("  in page:", String(fn).slice(0, 60).replace(/\s+/g, " "));
  const r = await app.run(fn, ...args);
  if (!r.ok) throw new Error(`in the page: ${r.error}`);
  return r.value;
}

export async function programRows({ display, inputs, pairs, wanted, log }) {
  if (!fs.existsSync(benchBinary)) throw new Error(`${benchBinary} is missing; run "make bench-build"`);
  process.env.DISPLAY = display;
  const big = path.join(inputs, 'big-5000.article');
  const long = path.join(inputs, 'article-5000.article');
  const picture = path.join(inputs, 'picture-20mb.jpg');
  const want = JSON.parse(fs.readFileSync(long, 'utf8')).length - 1;
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'velto-bench-out-'));
  onCleanup(() => fs.rmSync(work, { recursive: true, force: true }));

  const app = await launch({ binary: benchBinary, dialogs: [], scriptTimeoutMs: 600000, startTimeoutMs: 60000 });
  onCleanup(() => app.close());
  try {
    await inPage(app, `async () => { (${installHelpers.toString()})(); }`);
    await inPage(app, () => window.__bench.until(() => document.querySelector('#app .__home'), 'the home screen'));
    // The same text the program reads, kept in the page for the parse reference.
    // The bridge reads only what the user chose: the file is chosen first, as in an open.
    await app.grant(big);
    app.setDialogs([]);
    await inPage(app, async (p) => { window.__benchText = await window.bridge.readText(p); return window.__benchText.length; }, big);

    const runs = { open: [], save: [], exportHtml: [], embed: [], typing: [] };
    const doExport = wanted('export_html');
    const doOpenSave = doExport || wanted('open_first_screen', 'open_all_built', 'open_big', 'save_big', 'save_big_transfer');
    const doEmbed = wanted('embed_picture', 'picture_shown');
    const doTyping = wanted('typing_while_building');
    for (let i = 0; i <= pairs; i++) {
      const kept = i > 0; // the first round warms the engine up and is not recorded
      const label = kept ? `pair ${i}/${pairs}` : 'warm-up';
      if (doOpenSave) {
        // The open: the program ...
        await inPage(app, () => window.__bench.fresh());
        app.setDialogs([big]);
        const o = await inPage(app, (n) => window.__bench.open(n), want);
        if (o.shown !== want) throw new Error(`the program showed ${o.shown} of ${want} blocks`);
        const answered = answeredAt(app, o.clicked);
        const first = o.first - answered;
        const all = o.all - answered;
        // ... and its reference: reading the bytes natively, then parsing in the page.
        let t = nowMs();
        fs.readFileSync(big);
        const read = nowMs() - t;
        const parse = await inPage(app, () => { const t0 = performance.now(); JSON.parse(window.__benchText); return performance.now() - t0; });
        const openRef = read + parse;

        // save_big: the program writes the article it just opened ...
        const target = path.join(work, `saved-${i}.article`);
        app.setDialogs([target]);
        const s = await inPage(app, (p) => window.__bench.save(p), target);
        const saveA = s.end - answeredAt(app, s.clicked);
        const bytes = fs.readFileSync(target);
        // ... and its references: serialising the same array in the page, then writing
        // the same bytes natively (as cp would: no flush to disk); and the engine's bare
        // transfer of the same text to the program, then writing and flushing natively,
        // as the program's atomic save must.
        const stringify = await inPage(app, () => {
          const blocks = window.__bench.articleArray();
          const t0 = performance.now();
          const text = JSON.stringify(blocks);
          const ms = performance.now() - t0;
          window.__benchSaved = text;
          return { ms, length: text.length };
        });
        if (stringify.length !== bytes.length) throw new Error('the saved file is not the serialised article');
        const bare = await inPage(app, () => window.__bench.bareText());
        const copy = path.join(work, `copy-${i}.article`);
        t = nowMs();
        fs.writeFileSync(copy, bytes);
        const write = nowMs() - t;
        t = nowMs();
        const fd = fs.openSync(copy, 'r+');
        fs.fsyncSync(fd);
        fs.closeSync(fd);
        const flush = nowMs() - t;
        fs.rmSync(copy);
        fs.rmSync(target);
        await inPage(app, () => { window.__benchSaved = null; });
        log(`${label}: open first screen ${first.toFixed(0)} (${o.firstViews} views), all ${all.toFixed(0)} vs ${openRef.toFixed(0)} ms ` +
          `(read ${read.toFixed(0)} + parse ${parse.toFixed(0)}); save ${saveA.toFixed(0)} vs ${(stringify.ms + write).toFixed(0)} ms ` +
          `(stringify ${stringify.ms.toFixed(0)} + write ${write.toFixed(0)}), vs bare ${(bare.ms + write + flush).toFixed(0)} ms ` +
          `(transfer ${bare.ms.toFixed(0)} + write ${write.toFixed(0)} + flush ${flush.toFixed(0)})`);

        // export_html: the same article exported as one HTML file, against the save of it
        // just timed: both turn the whole article into one text and write it atomically.
        let exportA = null;
        if (doExport) {
          const html = path.join(work, `exported-${i}.html`);
          app.setDialogs([html]);
          const x = await inPage(app, (p) => window.__bench.exportAs(p), html);
          exportA = x.end - answeredAt(app, x.clicked);
          const htmlBytes = fs.statSync(html).size;
          fs.rmSync(html);
          log(`${label}: export ${exportA.toFixed(0)} ms (${(htmlBytes / 2 ** 20).toFixed(1)} MiB) vs save ${saveA.toFixed(0)} ms`);
          if (kept) runs.exportHtml.push({ a: exportA, b: saveA, bytes: htmlBytes });
        }
        if (kept) {
          runs.open.push({ a: { first, all }, b: { ref: openRef }, read, parse, firstViews: o.firstViews });
          runs.save.push({ a: { ms: saveA }, b: { native: stringify.ms + write, bare: bare.ms + write + flush },
            stringify: stringify.ms, write, flush, transfer: bare.ms, bytes: bytes.length });
        }
      }
      if (doEmbed) {
        await inPage(app, () => window.__bench.fresh());
        await inPage(app, () => window.__bench.addPicture());
        app.setDialogs([picture]);
        const e = await inPage(app, () => window.__bench.embed());
        const answered = answeredAt(app, e.clicked);
        const urlAt = e.end - answered;
        const shownAt = e.shown - answered;
        // The record's data URL names the type its bytes tell: the bench picture is a JPEG.
        const prefix = 'data:image/jpeg;base64,';
        const expected = prefix.length + Math.ceil(fs.statSync(picture).size / 3) * 4;
        if (e.length !== expected) throw new Error(`the embedded picture has ${e.length} characters, not ${expected}`);
        // The old reference: base64 -w0 of the file.
        const devnull = fs.openSync('/dev/null', 'w');
        const t = nowMs();
        const r = spawnSync('base64', ['-w0', picture], { stdio: ['ignore', devnull, 'inherit'] });
        const base64Cli = nowMs() - t;
        fs.closeSync(devnull);
        if (r.status !== 0) throw new Error('base64 failed');
        // The new one: the engine's bare transfer of the same bytes (as the base64
        // text the file channel sends) plus the program's own native base64.
        const held = await inPage(app, (p) => window.__bench.hold(p), picture);
        const bare = await inPage(app, () => window.__bench.bareBytes());
        if (bare.length !== expected - prefix.length) throw new Error('the bare transfer carried other bytes');
        const bareRef = bare.ms + held.base64Ms;
        log(`${label}: embed url ${urlAt.toFixed(0)} vs ${base64Cli.toFixed(0)} ms (base64 -w0); ` +
          `shown ${shownAt.toFixed(0)} (${e.src}) vs ${bareRef.toFixed(0)} ms (transfer ${bare.ms.toFixed(0)} + base64 ${held.base64Ms.toFixed(0)})`);
        if (kept) runs.embed.push({ a: { url: urlAt, shown: shownAt }, b: { cli: base64Cli, bare: bareRef }, transfer: bare.ms, base64: held.base64Ms });
        await settle(app, work, `embedded-${i}.article`);
      }
      if (doTyping) {
        // Typing while the rest is built, against the same sheet once it is at rest.
        await inPage(app, () => window.__bench.fresh());
        app.setDialogs([long]);
        await inPage(app, () => { window.__bench.button('Open').click(); });
        await inPage(app, () => window.__bench.firstScreen());
        const during = await inPage(app, () => window.__bench.type(200, 20));
        if (!during.building) throw new Error('every view was built before the typing ended: the row measured an idle sheet');
        await inPage(app, (n) => window.__bench.allBuilt(n), want);
        const idle = await inPage(app, () => window.__bench.type(200, 20));
        await settle(app, work, `typed-${i}.article`);
        log(`${label}: typing ${during.ms.toFixed(2)} ms/key while building (${during.views} views built at the end) vs ${idle.ms.toFixed(2)} at rest`);
        if (kept) runs.typing.push({ a: { ms: during.ms }, b: { ms: idle.ms }, views: during.views });
      }
    }
    await inPage(app, () => window.__bench.fresh());

    const out = [];
    if (runs.open.length) {
      const parts = { read: median(runs.open.map((x) => x.read)), parse: median(runs.open.map((x) => x.parse)) };
      const ref = runs.open.map((x) => x.b.ref);
      out.push(summarize('open_first_screen', 1.5, { a: runs.open.map((x) => x.a.first), b: ref }, {
        unit: 'ms', reference_parts_ms: parts, first_screen_views: median(runs.open.map((x) => x.firstViews)),
      }));
      out.push(summarize('open_all_built', null, { a: runs.open.map((x) => x.a.all), b: ref }, { unit: 'ms', reference_parts_ms: parts }));
      // The old row, every block shown and painted: the same moment as open_all_built.
      out.push(summarize('open_big', 1.5, { a: runs.open.map((x) => x.a.all), b: ref }, { unit: 'ms', reference_parts_ms: parts }));
    }
    if (runs.save.length) {
      const extra = {
        unit: 'ms', bytes: runs.save[0].bytes, flush_ms: median(runs.save.map((x) => x.flush)),
        reference_parts_ms: { stringify: median(runs.save.map((x) => x.stringify)), write: median(runs.save.map((x) => x.write)) },
      };
      out.push(summarize('save_big', 1.5, { a: runs.save.map((x) => x.a.ms), b: runs.save.map((x) => x.b.native) }, extra));
      out.push(summarize('save_big_transfer', 1.2, { a: runs.save.map((x) => x.a.ms), b: runs.save.map((x) => x.b.bare) }, {
        unit: 'ms', bytes: runs.save[0].bytes,
        reference_parts_ms: { transfer: median(runs.save.map((x) => x.transfer)), write: extra.reference_parts_ms.write, flush: extra.flush_ms },
      }));
    }
    if (runs.exportHtml.length) {
      out.push(summarize('export_html', 1.5, { a: runs.exportHtml.map((x) => x.a), b: runs.exportHtml.map((x) => x.b) }, {
        unit: 'ms', bytes: runs.exportHtml[0].bytes,
      }));
    }
    if (runs.embed.length) {
      const bytes = fs.statSync(picture).size;
      out.push(summarize('embed_picture', 2.0, { a: runs.embed.map((x) => x.a.url), b: runs.embed.map((x) => x.b.cli) }, {
        unit: 'ms', bytes, shown_ms: median(runs.embed.map((x) => x.a.shown)),
      }));
      out.push(summarize('picture_shown', 1.5, { a: runs.embed.map((x) => x.a.shown), b: runs.embed.map((x) => x.b.bare) }, {
        unit: 'ms', bytes,
        reference_parts_ms: { transfer: median(runs.embed.map((x) => x.transfer)), base64: median(runs.embed.map((x) => x.base64)) },
      }));
    }
    if (runs.typing.length) {
      out.push(summarize('typing_while_building', 1.5, { a: runs.typing.map((x) => x.a.ms), b: runs.typing.map((x) => x.b.ms) }, {
        unit: 'ms per keystroke', keystrokes: 200, views_built_when_typing_ended: median(runs.typing.map((x) => x.views)),
      }));
    }
    return out;
  } finally {
    await app.close();
  }
}
