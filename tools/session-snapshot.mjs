// Plays one scripted editing session on a page tree in Chromium (the page tests'
// fake bridge and a fixed clock) and prints what it left: the DOM of the app after
// each step and the bytes of every save. Run it on two page trees and compare the
// outputs to show that a change of the view's code changed nothing a user sees or
// saves:
//
//   node tools/session-snapshot.mjs build/page > after.json
//   node tools/session-snapshot.mjs /tmp/old-page > before.json && cmp before.json after.json
import path from 'node:path';
import { startServer, launchBrowser, openEditor } from '../tests/page/harness.mjs';

const dir = path.resolve(process.argv[2] || 'build/page');
const server = await startServer(dir);
const browser = await launchBrowser();
const { page, errors, context } = await openEditor(browser, server, { clock: true });
// Ids are the clock at the moment of making: a fixed clock that each step moves on
// makes them the same in every run.
const start = new Date('2026-01-02T03:04:05Z').getTime();
let moves = 0;
await page.clock.setFixedTime(new Date(start));

const steps = [];
// The notices are left out: they leave on a timer, whose firing depends on how
// fast the machine runs the steps. Object URLs are new on every run, so only their
// scheme is kept.
const snap = async (name) => {
  const dom = await page.locator('#app').evaluate((app) => {
    const copy = app.cloneNode(true);
    copy.querySelector('.__popups')?.replaceChildren();
    return copy.innerHTML.replace(/"blob:[^"]*"/g, '"blob:"');
  });
  steps.push({ name, dom });
};
const tick = async () => page.clock.setFixedTime(new Date(start + ++moves * 1000));
const click = async (locator) => { await locator.click(); await tick(); };
const pick = async (label) => {
  await click(page.locator('.__block.__button'));
  await click(page.locator('.__show_left .__options button', { hasText: label }));
  await page.locator('.__show_left').waitFor({ state: 'detached' });
};
const typeInto = async (selector, text) => {
  await page.locator(selector).click();
  await page.keyboard.press('Control+A');
  await page.keyboard.type(text);
};
const selectAll = (selector) => page.evaluate((selector) => {
  const range = document.createRange();
  range.selectNodeContents(document.querySelector(selector));
  document.getSelection().removeAllRanges();
  document.getSelection().addRange(range);
}, selector);
const save = async (file) => {
  await page.evaluate((file) => window.__fake.saveAnswers.push(file), file);
  const before = await page.evaluate(() => window.__fake.writes.length);
  await click(page.locator('.__float button', { hasText: 'Save' }));
  await page.waitForFunction((n) => window.__fake.writes.length > n, before);
};

await click(page.getByRole('button', { name: 'Create Blocks' }));
await snap('fresh');
for (const label of ['Heading', 'Paragraph', 'List', 'Code', 'Table', 'Image']) {
  await pick(label);
  await snap(`add ${label}`);
}
await typeInto('._1_ #editor', 'A title');
await page.locator('.__block.__heading').click();
await click(page.getByRole('button', { name: 'Italic' }));
await click(page.getByRole('button', { name: 'Heading level H3' }));
await click(page.getByRole('button', { name: 'Level 2' }));
await snap('heading');
await typeInto('._2_ #editor', 'Some words to format');
await selectAll('._2_ #editor');
await click(page.getByRole('button', { name: 'Bold' }));
await click(page.getByRole('button', { name: 'Font size F16' }));
await click(page.getByRole('button', { name: '24 pixels' }));
await snap('paragraph');
await page.locator('.__block.__list').click();
await click(page.getByRole('button', { name: 'Add New Item' }));
await click(page.getByRole('button', { name: 'Add New Item' }));
await typeInto('.__lists li:first-child p', 'first item');
await snap('list');
await typeInto('._4_ #editor', 'let x = 1;');
await page.locator('.__block.__table').click();
await click(page.getByRole('button', { name: '+ Add Row' }));
await typeInto('.__table td >> nth=1', 'cell');
await click(page.getByRole('button', { name: 'Columns Col4' }));
await click(page.getByRole('button', { name: '3 columns' }));
await snap('table');
await page.locator('.__block.__paragraph').click();
await click(page.getByRole('button', { name: 'Move up' }));
await page.locator('.__block.__code').click();
await click(page.getByRole('button', { name: 'Move down' }));
await snap('moves');
await page.locator('.__block.__image').click();
await page.evaluate(() => {
  window.__fake.files['/pics/dot.png'] = { base64: 'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==' };
  window.__fake.openAnswers.push('/pics/dot.png');
});
await click(page.getByRole('button', { name: 'Choose picture' }));
await page.waitForFunction(() => /^(data|blob):/.test(document.querySelector('.__image img').src));
await click(page.getByRole('button', { name: 'Edit Meta' }));
await page.locator('#meta-title').fill('The title');
await page.locator('#meta-author').fill('Ann');
await click(page.getByRole('button', { name: 'Done' }));
await snap('meta');
await save('/home/ann/session.article');
await page.locator('.__block.__heading').click();
await click(page.getByRole('button', { name: 'Delete block' }));
await snap('delete');
await save('/home/ann/session-2.article');

const writes = await page.evaluate(() => window.__fake.writes);
console.log(JSON.stringify({ steps, writes, errors }, null, 1));
await context.close();
await browser.close();
await server.close();
