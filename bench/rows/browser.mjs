// Rows measured in Chromium through the page itself (build/page on loopback, with the
// page tests' fake bridge in place of the host): open_5000 and keystroke_scaling.
import fs from 'node:fs';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { openEditor } from '../../tests/page/harness.mjs';
import { interleave, summarize } from '../lib/stats.mjs';
import { onCleanup } from '../lib/procs.mjs';

// The flags the comparison is defined with; both sides share one browser.
export const CHROMIUM_ARGS = ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--no-first-run'];

export async function launchChromium() {
  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: CHROMIUM_ARGS,
  });
  onCleanup(() => browser.close());
  return browser;
}

// Puts an article file into the fake bridge and answers the next open dialog with it.
async function offerFile(page, name, text) {
  await page.evaluate(({ name, text }) => {
    window.__fake.files[name] = text;
    window.__fake.openAnswers.push(name);
  }, { name, text });
}

// The page's own flow: "Open Blocks" on the home screen, the dialog's answer, the read,
// the parse, the records, and the block list drawn. The clock stops once the list
// says that every block view is built (data-built="all"), every view is in the
// document, and a frame has been painted after it.
async function openInPage(page, want) {
  return page.evaluate(async (want) => {
    const button = [...document.querySelectorAll('#app button')].find((b) => b.textContent.trim() === 'Open Blocks');
    if (!button) throw new Error('the home screen has no "Open Blocks" button');
    // Every block view's root and the "+ Add Block" box carry the class __block.
    const frames = document.getElementsByClassName('__block');
    const shown = () => [...frames].filter((el) => !el.classList.contains('__button')).length;
    const built = () => document.querySelector('.__page > div')?.getAttribute('data-built') === 'all';
    const t0 = performance.now();
    button.click();
    const deadline = t0 + 120000;
    // The live collection is cheap to read; counting precisely happens only once
    // the list says it is complete.
    while (!built() || frames.length < want + 1) {
      if (performance.now() > deadline) throw new Error(`only ${shown()} of ${want} blocks were shown`);
      await new Promise((r) => setTimeout(r, 0));
    }
    if (shown() !== want) throw new Error(`the list said it was complete with ${shown()} of ${want} blocks`);
    await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
    return performance.now() - t0;
  }, want);
}

function countBlocks(text) {
  return JSON.parse(text).filter((r) => r.type !== 'meta').length;
}

export async function openRow({ browser, server, inputs, pairs, log }) {
  const text = fs.readFileSync(path.join(inputs, 'article-5000.article'), 'utf8');
  const want = countBlocks(text);
  const viewport = { width: 1200, height: 800 };

  const ours = async () => {
    const { context, page, errors } = await openEditor(browser, server, viewport);
    try {
      await offerFile(page, '/bench/article-5000.article', text);
      const ms = await openInPage(page, want);
      if (errors.length) throw new Error(`the page reported errors: ${errors.slice(0, 3).join('; ')}`);
      return ms;
    } finally {
      await context.close();
    }
  };
  const reference = async () => {
    const context = await browser.newContext({ viewport });
    try {
      const page = await context.newPage();
      await page.goto(`${server.url}/bench/editorjs-reference.html`);
      await page.evaluate(() => window.benchReady);
      const r = await page.evaluate((t) => window.benchOpen(t), text);
      if (r.blocks !== want) throw new Error(`the reference showed ${r.blocks} of ${want} blocks`);
      return r.ms;
    } finally {
      await context.close();
    }
  };
  const runs = await interleave({ pairs, warmup: 1, runA: ours, runB: reference, log });
  return summarize('open_5000', 0.15, runs, { unit: 'ms', blocks: want });
}

// Time per keystroke typed at the end of the article's first paragraph: the editing
// command, the input handler that writes the record, whatever the framework then
// does, and the style and layout that reading a layout property forces. Measured in
// the page over many keystrokes, so the browser's coarse clock does not matter.
async function typeInPage(page, { keys, warm }) {
  return page.evaluate(async ({ keys, warm }) => {
    const el = document.querySelector('._2_ #editor');
    if (!el) throw new Error('the article has no paragraph at index 2');
    el.focus();
    const range = document.createRange();
    range.selectNodeContents(el);
    range.collapse(false);
    const selection = document.getSelection();
    selection.removeAllRanges();
    selection.addRange(range);
    // A task boundary lets the framework's queued work (run as microtasks) finish,
    // as it would between two real keystrokes.
    const channel = new MessageChannel();
    const hop = () => new Promise((r) => { channel.port1.onmessage = () => r(); channel.port2.postMessage(0); });
    const type = async (n) => {
      for (let i = 0; i < n; i++) {
        document.execCommand('insertText', false, i % 9 === 8 ? ' ' : 'e');
        await hop();
        void document.body.offsetHeight;
      }
    };
    await hop();
    await type(warm);
    const before = el.textContent.length;
    const t0 = performance.now();
    await type(keys);
    const ms = (performance.now() - t0) / keys;
    if (el.textContent.length !== before + keys) throw new Error('not every keystroke reached the paragraph');
    return ms;
  }, { keys, warm });
}

export async function keystrokeRow({ browser, server, inputs, pairs, log }) {
  const big = fs.readFileSync(path.join(inputs, 'article-5000.article'), 'utf8');
  const small = fs.readFileSync(path.join(inputs, 'article-10.article'), 'utf8');
  const keys = 200;
  const session = (text) => async () => {
    const { context, page, errors } = await openEditor(browser, server, { width: 1200, height: 800 });
    try {
      await offerFile(page, '/bench/article.article', text);
      await openInPage(page, countBlocks(text));
      const ms = await typeInPage(page, { keys, warm: 20 });
      if (errors.length) throw new Error(`the page reported errors: ${errors.slice(0, 3).join('; ')}`);
      return ms;
    } finally {
      await context.close();
    }
  };
  const runs = await interleave({ pairs, warmup: 1, runA: session(big), runB: session(small), log });
  return summarize('keystroke_scaling', 1.2, runs, { unit: 'ms per keystroke', keystrokes: keys });
}

// Time of one undo and one redo of a keystroke typed at the end of the article's first
// paragraph: the store's step, the element shown again with the caret, and the style
// and layout that reading a layout property forces. The same step is undone and
// redone many times, through the keys the user presses.
async function undoInPage(page, { rounds, warm }) {
  return page.evaluate(async ({ rounds, warm }) => {
    const el = document.querySelector('._2_ #editor');
    if (!el) throw new Error('the article has no paragraph at index 2');
    el.focus();
    const range = document.createRange();
    range.selectNodeContents(el);
    range.collapse(false);
    document.getSelection().removeAllRanges();
    document.getSelection().addRange(range);
    const channel = new MessageChannel();
    const hop = () => new Promise((r) => { channel.port1.onmessage = () => r(); channel.port2.postMessage(0); });
    const press = (key, shiftKey) => document.activeElement.dispatchEvent(
      new KeyboardEvent('keydown', { key, ctrlKey: true, shiftKey, bubbles: true, cancelable: true }));
    document.execCommand('insertText', false, 'e');
    await hop();
    const typed = el.textContent;
    const round = async (n) => {
      for (let i = 0; i < n; i++) {
        press('z', false);
        await hop();
        void document.body.offsetHeight;
        press('z', true);
        await hop();
        void document.body.offsetHeight;
      }
    };
    await round(warm);
    const t0 = performance.now();
    await round(rounds);
    const ms = (performance.now() - t0) / rounds;
    if (el.textContent !== typed) throw new Error('undo and redo did not bring the keystroke back');
    press('z', false);
    await hop();
    if (el.textContent === typed) throw new Error('undo did not take the keystroke back');
    return ms;
  }, { rounds, warm });
}

export async function undoRow({ browser, server, inputs, pairs, log }) {
  const big = fs.readFileSync(path.join(inputs, 'article-5000.article'), 'utf8');
  const small = fs.readFileSync(path.join(inputs, 'article-10.article'), 'utf8');
  const rounds = 100;
  const session = (text) => async () => {
    const { context, page, errors } = await openEditor(browser, server, { width: 1200, height: 800 });
    try {
      await offerFile(page, '/bench/article.article', text);
      await openInPage(page, countBlocks(text));
      const ms = await undoInPage(page, { rounds, warm: 10 });
      if (errors.length) throw new Error(`the page reported errors: ${errors.slice(0, 3).join('; ')}`);
      return ms;
    } finally {
      await context.close();
    }
  };
  const runs = await interleave({ pairs, warmup: 1, runA: session(big), runB: session(small), log });
  return summarize('undo_scaling', 1.2, runs, { unit: 'ms per undo and redo', rounds });
}

// Time to find a word in every text of the article through the find bar (the count
// it shows is ready when the input handler returns), against String.prototype.indexOf
// counting the same word over the same texts joined, in the same page.
export async function findRow({ browser, server, inputs, pairs, log }) {
  const big = fs.readFileSync(path.join(inputs, 'article-5000.article'), 'utf8');
  const { context, page, errors } = await openEditor(browser, server, { width: 1200, height: 800 });
  try {
    await offerFile(page, '/bench/article.article', big);
    await openInPage(page, countBlocks(big));
    await page.keyboard.press('Control+f');
    await page.locator('.__find input').waitFor();
    const words = ['the', 'editor', 'paragraph', 'zebra', 'lorem', 'block'];
    const runs = await interleave({
      pairs, warmup: 1, log,
      runA: () => page.evaluate((words) => {
        const input = document.querySelector('.__find input');
        const t0 = performance.now();
        for (const word of words) {
          input.value = word;
          input.dispatchEvent(new Event('input'));
        }
        return (performance.now() - t0) / words.length;
      }, words),
      runB: () => page.evaluate((words) => {
        const blocks = document.querySelector('#app')._vnode.component.proxy.blocks.__v_raw;
        const texts = [];
        for (const b of blocks) {
          for (const t of [b.title, b.summary, b.author, b.categories, b.text]) if (typeof t === 'string') texts.push(t);
          for (const i of b.list || []) if (typeof i.text === 'string') texts.push(i.text);
          for (const r of b.data || []) for (const c of r.row || []) if (typeof c.text === 'string') texts.push(c.text);
        }
        const t0 = performance.now();
        let found = 0;
        for (const word of words) {
          const joined = texts.join('\n');
          for (let at = joined.indexOf(word); at !== -1; at = joined.indexOf(word, at + word.length)) found++;
        }
        if (found < 0) throw new Error('unreachable');
        return (performance.now() - t0) / words.length;
      }, words),
    });
    if (errors.length) throw new Error(`the page reported errors: ${errors.slice(0, 3).join('; ')}`);
    return summarize('find_5000', 3, runs, { unit: 'ms', words: words.length });
  } finally {
    await context.close();
  }
}
