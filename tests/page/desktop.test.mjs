// Articles and pictures that come from outside the page: the recent list on the home
// screen, a path the host hands over (the command line, a drop), and a dropped picture.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { useEditor, article, notices, sampleArticle, createArticle } from './editor-steps.mjs';

const editor = useEditor();
const dot = 'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';

// Shows the home screen again, so that it reads the host's lists anew.
async function homeAgain(page) {
  await page.evaluate(() => { document.querySelector('#app')._vnode.component.proxy.blocks = [editor.createBlock('meta', null)]; });
  await page.evaluate(() => { document.querySelector('#app')._vnode.component.proxy.blocks = null; });
}

describe('from outside the page', { timeout: 120_000 }, () => {
  test('the home screen lists up to eight recent articles, each opened with one click', async () => {
    const { page } = await editor();
    await page.evaluate((text) => {
      for (let i = 1; i <= 10; i++) window.__fake.recent.push({ path: `/home/ann/a${i}.article`, name: `a${i}.article`, time: i });
      window.__fake.files['/home/ann/a2.article'] = text;
    }, JSON.stringify(sampleArticle()));
    await homeAgain(page);
    const entries = page.locator('.__recent button');
    await entries.first().waitFor();
    assert.deepEqual(await entries.allInnerTexts(), ['a1', 'a2', 'a3', 'a4', 'a5', 'a6', 'a7', 'a8'].map((n) => `${n}.article`));
    await entries.nth(1).click();
    await page.locator('.__page').waitFor();
    assert.deepEqual(await article(page), sampleArticle());
    assert.equal(await page.evaluate(() => document.title), 'a2.article — veltoEditor');
  });

  test('a path handed over opens, after the question; a missing one is told as a failed Open is', async () => {
    const { page } = await editor();
    await page.evaluate((text) => { window.__fake.files['/home/ann/given.article'] = text; }, JSON.stringify(sampleArticle()));
    await page.evaluate(() => window.openArticlePath('/home/ann/missing.article'));
    await page.waitForSelector('.__error');
    assert.deepEqual((await notices(page)).filter((n) => n.kind === '__error').map((n) => n.message),
      ['Could not open: /home/ann/missing.article: no such file or directory']);
    await createArticle(page);
    await page.locator('.__block.__button').click();
    await page.locator('.__show_left .__options button', { hasText: 'Paragraph' }).click();
    await page.evaluate(() => window.__fake.askAnswers.push('cancel'));
    await page.evaluate(() => window.openArticlePath('/home/ann/given.article'));
    assert.equal((await article(page)).length, 2, 'cancel keeps the article');
    await page.evaluate(() => window.__fake.askAnswers.push('discard'));
    await page.evaluate(() => window.openArticlePath('/home/ann/given.article'));
    assert.deepEqual(await article(page), sampleArticle());
  });

  test('a dropped picture file becomes an embedded picture block', async () => {
    const { page } = await editor();
    await createArticle(page);
    await page.evaluate((dot) => { window.__fake.files['/home/ann/dot.png'] = { base64: dot }; }, dot);
    await page.evaluate(() => window.addPictureFile('/home/ann/dot.png'));
    const blocks = await article(page);
    assert.deepEqual([blocks[1].type, blocks[1].url], ['image', `data:image/png;base64,${dot}`]);
  });
});
