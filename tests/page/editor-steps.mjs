// Steps that the editor page tests share: one browser and one server per test
// file, a fresh browser context per test, and the few user actions that many
// tests take (start an article, add blocks, select text, read records).
import assert from 'node:assert/strict';
import { before, after, afterEach } from 'node:test';
import { startServer, launchBrowser, openEditor } from './harness.mjs';

// Sets up the browser and server for one test file and hands out editors. Every
// editor is closed after its test, and the test fails if the page logged a
// console error or threw.
export function useEditor() {
  const env = { browser: null, server: null, open: [] };
  before(async () => {
    env.server = await startServer();
    env.browser = await launchBrowser();
  });
  afterEach(async () => {
    const opened = env.open.splice(0);
    for (const editor of opened) await editor.context.close();
    for (const editor of opened) {
      assert.deepEqual(editor.errors, [], 'the page logged errors');
    }
  });
  after(async () => {
    await env.browser?.close();
    await env.server?.close();
  });
  return async function editor(options) {
    const opened = await openEditor(env.browser, env.server, options);
    opened.server = env.server;
    env.open.push(opened);
    return opened;
  };
}

// Starts a fresh article from the home screen.
export async function createArticle(page) {
  await page.getByRole('button', { name: 'Create Blocks' }).click();
  await page.locator('.__page').waitFor();
}

// Adds a block through the block picker, as a user does.
export async function pickBlock(page, label) {
  await page.locator('.__block.__button').click();
  await page.locator('.__show_left .__options button', { hasText: label }).click();
  await page.locator('.__show_left').waitFor({ state: 'detached' });
}

// The article that `App` holds, as plain data. window.blocks is refreshed only by
// adds, moves and deletes, so the tests read the application's own state.
export function article(page) {
  return page.evaluate(() => {
    const app = document.querySelector('#app')._vnode.component.proxy;
    return JSON.parse(JSON.stringify(app.blocks));
  });
}

// Puts the document selection on `text` inside the element matched by `selector`.
export function selectText(page, selector, text) {
  return page.evaluate(([selector, text]) => {
    const root = document.querySelector(selector);
    const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const at = node.data.indexOf(text);
      if (at < 0) continue;
      const range = document.createRange();
      range.setStart(node, at);
      range.setEnd(node, at + text.length);
      const selection = document.getSelection();
      selection.removeAllRanges();
      selection.addRange(range);
      return;
    }
    throw new Error(`"${text}" is not in ${selector}`);
  }, [selector, text]);
}

// Lets the open dialog answer with `path`, which holds `text`.
export function offerFile(page, path, text) {
  return page.evaluate(([path, text]) => {
    window.__fake.files[path] = text;
    window.__fake.openAnswers.push(path);
  }, [path, text]);
}

export async function openArticle(page, path, value) {
  await offerFile(page, path, typeof value === 'string' ? value : JSON.stringify(value));
  const since = await page.evaluate(() => Date.now());
  const open = page.locator('.__float button', { hasText: 'Open' });
  if (await open.count()) await open.click();
  else await page.getByRole('button', { name: 'Open Blocks' }).click();
  await page.waitForFunction((since) => document.querySelector('#app')._vnode.component.proxy.notices
    .some((n) => n.message === 'File Open' && n.id >= since), since);
}

// Saves through the floating action bar and returns the text written.
export async function saveArticle(page, path = '/home/ann/article.article') {
  const before = await page.evaluate(() => window.__fake.writes.length);
  await page.evaluate((path) => window.__fake.saveAnswers.push(path), path);
  await page.locator('.__float button', { hasText: 'Save' }).click();
  await page.waitForFunction((n) => window.__fake.writes.length > n, before);
  return page.evaluate(() => window.__fake.writes.at(-1).text);
}

// Texts of the notices on screen, with their kind.
export function notices(page) {
  return page.evaluate(() => [...document.querySelectorAll('.__popups .__notification')].map((el) => ({
    message: el.innerText.trim(),
    kind: ['__success', '__warn', '__error'].find((c) => el.classList.contains(c)),
  })));
}

// A small article with one block of each kind, as a file would hold it.
export function sampleArticle() {
  return [
    { id: 1700000000001, summary: 'A summary', featured: '', author: 'Ann', categories: 'news,tech', title: 'Sample', type: 'meta' },
    { placeholder: 'Type Heading', id: 1700000000002, text: 'The heading', level: 2, bold: true, italic: false, underline: false, type: 'heading' },
    { placeholder: 'Type Paragraph Here', id: 1700000000003, text: 'Some <b>bold</b> words', fontSize: 18, bold: false, italic: false, underline: false, isSelected: false, type: 'paragraph' },
    { placeholder: 'Type Paragraph', list: [{ text: 'first', id: 1700000000010 }, { text: 'second <i>item</i>', id: 1700000000011 }], id: 1700000000004, selected: '', style: 'none', type: 'list' },
    { placeholder: 'Type Paragraph', columns: 3, id: 1700000000005, data: [{ row: ['a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'].map((text) => ({ text })), id: 1700000000012 }], type: 'table', selected: '', row: '' },
    { placeholder: '// Code Here', id: 1700000000006, text: 'let x = 1;', type: 'code' },
    { placeholder: 'Type Paragraph', url: '/assets/img/placeholder.png', id: 1700000000007, width: 320, height: 320, type: 'image' },
  ];
}
