// Rows measured in the real program (the automation build, driven through WebDriver
// with scripted file dialogs): save_big, open_big, export_html and embed_picture.
//
// How a time is taken, from outside the program as far as possible:
//   start  the moment the scripted dialog answered. The dialog stand-in takes its answer
//          by rewriting the script file (atomically), so the file's mtime is that moment.
//   end    Date.now() in the page when the result is visible: every block view in the
//          document and a frame painted after it (open), the "Saved To" notice, which
//          the page raises only once the host has written the file (save), the
//          "Exported To" notice, raised likewise (export), or the picture record's url
//          holding the data URL (embed).
// Both are readings of the system's wall clock, so they compare directly.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { spawnSync } from 'node:child_process';
import { launch, automationBinary } from '../../tests/program/driver.mjs';
import { onCleanup } from '../lib/procs.mjs';
import { summarize } from '../lib/stats.mjs';

const nowMs = () => Number(process.hrtime.bigint()) / 1e6;

// In-page helpers, installed once per session. They only read the page and press its
// buttons, as a user would; the program itself runs unchanged.
function installHelpers() {
  const button = (label) => [...document.querySelectorAll('#app button')].find((b) => b.textContent.trim() === label);
  const frames = document.getElementsByClassName('__block');
  const shown = () => [...frames].filter((el) => !el.classList.contains('__button')).length;
  const painted = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
  const until = async (check, what, ms = 600000) => {
    const end = Date.now() + ms;
    while (!check()) {
      if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
      await new Promise((r) => setTimeout(r, 0));
    }
  };
  window.__bench = {
    button, shown, painted, until,
    // A fresh, empty article: the views of the last one are gone before anything is timed.
    async fresh() {
      const b = button('New Block') || button('Create Blocks');
      b.click();
      await until(() => shown() === 0 && button('Open'), 'an empty article');
      await painted();
    },
    async open(want) {
      const clicked = Date.now();
      button('Open').click();
      await until(() => frames.length >= want + 1 && shown() >= want, `${want} blocks`);
      await painted();
      return { clicked, end: Date.now(), shown: shown() };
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
    // The clock stops when the picture record's `url` takes the data URL. The record's
    // own field is watched through an accessor on the plain record (the framework's
    // wrapper passes every write on to it), and put back as a plain field afterwards,
    // once the view shows the picture too; the time until then is kept beside the row.
    async embed() {
      const img = document.querySelector('.__image img, .__img img, .__block img');
      const blocks = window.__bench.articleArray();
      const record = blocks[blocks.length - 1].__v_raw || blocks[blocks.length - 1];
      if (record.type !== 'image') throw new Error('the last block is not the picture');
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
        await until(() => set && /^(data|blob):/.test(img.getAttribute('src') || ''), 'the picture to be embedded');
        return { clicked, end: set, shown: Date.now(), length: value.length, srcLength: img.getAttribute('src').length };
      } finally {
        Object.defineProperty(record, 'url', { value, writable: true, configurable: true, enumerable: true });
      }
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
  const r = await app.run(fn, ...args);
  if (!r.ok) throw new Error(`in the page: ${r.error}`);
  return r.value;
}

export async function programRows({ display, inputs, pairs, wanted, log }) {
  if (!fs.existsSync(automationBinary)) throw new Error(`${automationBinary} is missing; run "make automation"`);
  process.env.DISPLAY = display;
  const big = path.join(inputs, 'big-5000.article');
  const picture = path.join(inputs, 'picture-20mb.jpg');
  const want = JSON.parse(fs.readFileSync(path.join(inputs, 'article-5000.article'), 'utf8')).length - 1;
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'velto-bench-out-'));
  onCleanup(() => fs.rmSync(work, { recursive: true, force: true }));

  const app = await launch({ dialogs: [], scriptTimeoutMs: 600000, startTimeoutMs: 60000 });
  onCleanup(() => app.close());
  try {
    await inPage(app, `async () => { (${installHelpers.toString()})(); }`);
    await inPage(app, () => window.__bench.until(() => document.querySelector('#app .__home'), 'the home screen'));
    // The same text the program reads, kept in the page for the parse reference.
    // The bridge reads only what the user chose: the file is chosen first, as in an open.
    await app.grant(big);
    app.setDialogs([]);
    await inPage(app, async (p) => { window.__benchText = await window.bridge.readText(p); return window.__benchText.length; }, big);

    const rows = { open: { a: [], b: [] }, save: { a: [], b: [] }, exportHtml: { a: [], b: [] }, embed: { a: [], b: [] } };
    const extra = { save: [], open: [], exportHtml: [], embed: [] };
    const doExport = wanted('export_html');
    const doOpenSave = doExport || wanted('open_big', 'save_big');
    const doEmbed = wanted('embed_picture');
    for (let i = 0; i <= pairs; i++) {
      const kept = i > 0; // the first round warms the engine up and is not recorded
      const label = kept ? `pair ${i}/${pairs}` : 'warm-up';
      if (doOpenSave) {
        // open_big: the program ...
        await inPage(app, () => window.__bench.fresh());
        app.setDialogs([big]);
        const o = await inPage(app, (n) => window.__bench.open(n), want);
        if (o.shown !== want) throw new Error(`the program showed ${o.shown} of ${want} blocks`);
        const openA = o.end - answeredAt(app, o.clicked);
        // ... and its reference: reading the bytes natively, then parsing in the page.
        let t = nowMs();
        fs.readFileSync(big);
        const read = nowMs() - t;
        const parse = await inPage(app, () => { const t0 = performance.now(); JSON.parse(window.__benchText); return performance.now() - t0; });
        const openB = read + parse;

        // save_big: the program writes the article it just opened ...
        const target = path.join(work, `saved-${i}.article`);
        app.setDialogs([target]);
        const s = await inPage(app, (p) => window.__bench.save(p), target);
        const saveA = s.end - answeredAt(app, s.clicked);
        const bytes = fs.readFileSync(target);
        // ... and its reference: serialising the same array in the page, then writing
        // the same bytes natively (as cp would: no flush to disk).
        const stringify = await inPage(app, () => {
          const blocks = window.__bench.articleArray();
          const t0 = performance.now();
          const text = JSON.stringify(blocks);
          const ms = performance.now() - t0;
          return { ms, length: text.length };
        });
        const copy = path.join(work, `copy-${i}.article`);
        t = nowMs();
        fs.writeFileSync(copy, bytes);
        const write = nowMs() - t;
        // The program flushes the file and its folder to disk before it reports success
        // (its writes are atomic and durable); the time a flush takes is kept beside the row.
        t = nowMs();
        const fd = fs.openSync(copy, 'r+');
        fs.fsyncSync(fd);
        fs.closeSync(fd);
        const flush = nowMs() - t;
        const saveB = stringify.ms + write;
        fs.rmSync(copy);
        fs.rmSync(target);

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
          if (kept) { rows.exportHtml.a.push(exportA); rows.exportHtml.b.push(saveA); extra.exportHtml.push(htmlBytes); }
        }
        log(`${label}: open ${openA.toFixed(0)} vs ${openB.toFixed(0)} ms (read ${read.toFixed(0)} + parse ${parse.toFixed(0)}), ` +
          `save ${saveA.toFixed(0)} vs ${saveB.toFixed(0)} ms (stringify ${stringify.ms.toFixed(0)} + write ${write.toFixed(0)}; flush ${flush.toFixed(0)})`);
        if (kept) {
          rows.open.a.push(openA); rows.open.b.push(openB);
          rows.save.a.push(saveA); rows.save.b.push(saveB);
          extra.open.push({ read, parse });
          extra.save.push({ stringify: stringify.ms, write, flush, bytes: bytes.length });
        }
      }
      if (doEmbed) {
        await inPage(app, () => window.__bench.fresh());
        await inPage(app, () => window.__bench.addPicture());
        app.setDialogs([picture]);
        const e = await inPage(app, () => window.__bench.embed());
        const answered = answeredAt(app, e.clicked);
        const embedA = e.end - answered;
        const shown = e.shown - answered;
        const expected = 'data:image/png;base64,'.length + Math.ceil(fs.statSync(picture).size / 3) * 4;
        if (e.length !== expected || e.srcLength !== expected) {
          throw new Error(`the embedded picture has ${e.length} characters (${e.srcLength} shown), not ${expected}`);
        }
        const devnull = fs.openSync('/dev/null', 'w');
        const t = nowMs();
        const r = spawnSync('base64', ['-w0', picture], { stdio: ['ignore', devnull, 'inherit'] });
        const embedB = nowMs() - t;
        fs.closeSync(devnull);
        if (r.status !== 0) throw new Error('base64 failed');
        log(`${label}: embed ${embedA.toFixed(0)} vs ${embedB.toFixed(0)} ms (picture shown after ${shown.toFixed(0)} ms)`);
        if (kept) { rows.embed.a.push(embedA); rows.embed.b.push(embedB); extra.embed.push(shown); }
      }
    }
    await inPage(app, () => window.__bench.fresh());

    const median = (xs) => [...xs].sort((a, b) => a - b)[xs.length >> 1];
    const out = [];
    if (doOpenSave) {
      out.push(summarize('save_big', 1.5, rows.save, {
        unit: 'ms', bytes: extra.save[0].bytes,
        reference_parts_ms: { stringify: median(extra.save.map((x) => x.stringify)), write: median(extra.save.map((x) => x.write)) },
        flush_ms: median(extra.save.map((x) => x.flush)),
      }));
      out.push(summarize('open_big', 1.5, rows.open, {
        unit: 'ms',
        reference_parts_ms: { read: median(extra.open.map((x) => x.read)), parse: median(extra.open.map((x) => x.parse)) },
      }));
    }
    if (doExport) {
      out.push(summarize('export_html', 1.5, rows.exportHtml, { unit: 'ms', bytes: extra.exportHtml[0] }));
    }
    if (doEmbed) {
      out.push(summarize('embed_picture', 2.0, rows.embed, {
        unit: 'ms', bytes: fs.statSync(picture).size, shown_ms: median(extra.embed),
      }));
    }
    return out;
  } finally {
    await app.close();
  }
}
