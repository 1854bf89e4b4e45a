// Start-up, the home screen, notices, the floating action bar and the
// window-level functions that add, move and delete blocks.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { screenshot } from './harness.mjs';
import { useEditor, createArticle, pickBlock, article, notices, openArticle, sampleArticle } from './editor-steps.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const editor = useEditor();

describe('start-up and home screen', { timeout: 180_000 }, () => {
  test('the home screen shows with the start-up notice, and nothing of an article', async () => {
    const { page } = await editor();
    await assert.doesNotReject(page.locator('.__home', { hasText: 'Velto Editor' }).waitFor());
    assert.deepEqual(await notices(page), [{ message: 'Blocks Editor Open Successfully', kind: '__success' }]);
    assert.equal(await page.locator('.__page, .__float, .__drawer').count(), 0);
    assert.equal(await page.title(), 'veltoEditor');
    // The drawers publish their functions only once an article shows.
    assert.deepEqual(await page.evaluate(() => [typeof openDrawer, typeof openOptions, typeof setBlocks, window.blocks]),
      ['undefined', 'undefined', 'function', undefined]);
    await screenshot(page, 'home');
  });

  test('"Create Blocks" starts an article holding only a metadata record', async () => {
    const { page } = await editor();
    await createArticle(page);
    const blocks = await article(page);
    assert.equal(blocks.length, 1);
    assert.deepEqual(Object.keys(blocks[0]), ['id', 'summary', 'featured', 'author', 'categories', 'title', 'type']);
    assert.equal(blocks[0].type, 'meta');
    assert.equal(await page.locator('.__home').count(), 0);
    // The sheet holds only the "+ Add Block" box: the metadata record has no view.
    assert.deepEqual(await page.locator('.__page .__block').allInnerTexts(), ['+ Add Block']);
    assert.deepEqual(await page.locator('.__float button').allInnerTexts(), ['Edit Meta', 'New Block', 'Open', 'Save']);
    assert.equal((await notices(page)).length, 1, 'starting an article raises no notice');
  });

  test('"New Block" replaces the article by an empty one, without a notice', async () => {
    const { page } = await editor();
    await openArticle(page, '/a.article', sampleArticle());
    const noticesBefore = (await notices(page)).length;
    const before = await page.evaluate(() => window.blocks);
    await page.locator('.__float button', { hasText: 'New Block' }).click();
    const blocks = await article(page);
    assert.equal(blocks.length, 1);
    assert.equal(blocks[0].type, 'meta');
    assert.equal(blocks[0].title, '');
    assert.equal(await page.locator('.__page .__block:not(.__button)').count(), 0);
    await page.locator('.__float button', { hasText: 'Edit Meta' }).click();
    assert.equal(await page.getByLabel('Title').inputValue(), '');
    assert.equal(await page.getByLabel('Author').inputValue(), '');
    assert.equal((await notices(page)).length, noticesBefore);
    // window.blocks is refreshed by adds, moves and deletes only.
    assert.deepEqual(await page.evaluate(() => window.blocks), before);
  });
});

describe('notices', { timeout: 180_000 }, () => {
  // The page clock is paused, so every notice's three seconds are exact.
  async function pausedEditor() {
    const opened = await editor({ clock: true });
    // A margin, so that the pause never lands in the page's past on a busy machine.
    await opened.page.clock.pauseAt(await opened.page.evaluate(() => Date.now() + 500));
    return opened;
  }
  const shown = async (page) => (await notices(page)).map((n) => n.message);

  test('each notice leaves 3000 ms after it came, oldest first', async () => {
    const { page } = await pausedEditor();
    await page.clock.runFor(3000);
    assert.deepEqual(await shown(page), [], 'the start-up notice is gone after three seconds');
    await page.evaluate(() => addNotice('first', 1));
    await page.clock.runFor(1000);
    await page.evaluate(() => addNotice('second', 1));
    assert.deepEqual(await shown(page), ['first', 'second']);
    await page.clock.runFor(1999);
    assert.deepEqual(await shown(page), ['first', 'second']);
    await page.clock.runFor(1);
    assert.deepEqual(await shown(page), ['second']);
    await page.clock.runFor(999);
    assert.deepEqual(await shown(page), ['second']);
    await page.clock.runFor(1);
    assert.deepEqual(await shown(page), []);
  });

  test('notices raised in the same millisecond leave together', async () => {
    const { page } = await pausedEditor();
    await page.clock.runFor(3000);
    await page.evaluate(() => { addNotice('one', 1); addNotice('two', 1); });
    assert.deepEqual(await shown(page), ['one', 'two']);
    await page.clock.runFor(3000);
    assert.deepEqual(await shown(page), []);
  });

  test('the status chooses the look; an unknown status shows nothing but still expires', async () => {
    const { page } = await pausedEditor();
    await page.clock.runFor(3000);
    const cases = [
      { status: 1, kind: '__success', size: '48' },
      { status: 2, kind: '__warn', size: '24' },
      { status: 3, kind: '__error', size: '32' },
    ];
    for (const { status, kind, size } of cases) {
      await page.evaluate((status) => addNotice(`status ${status}`, status), status);
      const last = page.locator('.__popups .__notification').last();
      assert.deepEqual((await notices(page)).at(-1), { message: `status ${status}`, kind });
      assert.equal(await last.locator('.col-2 svg').getAttribute('width'), size);
    }
    await page.evaluate(() => addNotice('odd', 7));
    assert.equal(await page.locator('.__popups > div').count(), 4, 'the odd notice keeps an empty wrapper');
    assert.equal(await page.locator('.__popups .__notification').count(), 3);
    await page.clock.runFor(3000);
    assert.equal(await page.locator('.__popups > div').count(), 0);
  });

  test('a message with markup shows its characters', async () => {
    const { page } = await pausedEditor();
    await page.evaluate(() => addNotice('<b onclick="x()">loud</b>', 1));
    assert.equal((await notices(page)).at(-1).message, '<b onclick="x()">loud</b>');
    assert.equal(await page.locator('.__popups b').count(), 0);
  });
});

describe('window-level functions', { timeout: 180_000 }, () => {
  const types = async (page) => (await article(page)).map((b) => b.type);

  test('addBlock appends only with index -1 and selects nothing itself', async () => {
    const { page } = await editor();
    await createArticle(page);
    await page.evaluate(async () => { await addBlock(0, 'heading'); await addBlock(3, 'paragraph'); });
    assert.deepEqual(await types(page), ['meta']);
    assert.equal(await page.evaluate(() => window.blocks), undefined, 'nothing was added, so nothing is published');
    await page.evaluate(() => addBlock(-1, 'heading'));
    const blocks = await article(page);
    assert.deepEqual(blocks.map((b) => b.type), ['meta', 'heading']);
    assert.equal(blocks[1].level, 3);
    assert.equal(await page.locator('.__active').count(), 0);
    assert.equal(await page.evaluate(() => window.blocks.length), 2);
  });

  test('addBlock(-1) appends at the end while a block is selected, where the picker would insert after it', async () => {
    const { page } = await editor();
    await createArticle(page);
    await page.evaluate(async () => {
      await addBlock(-1, 'heading');
      await addBlock(-1, 'paragraph');
      setBlock(document.querySelector('#app')._vnode.component.proxy.blocks[1]);
      await addBlock(-1, 'code');
    });
    assert.deepEqual(await types(page), ['meta', 'heading', 'paragraph', 'code']);
    assert.ok(await page.locator('.__heading.__active').count(), 'the selection stays');
  });

  test('moves and deletes stay in bounds, and the metadata record stays first', async () => {
    const { page } = await editor();
    await createArticle(page);
    await page.evaluate(async () => {
      await addBlock(-1, 'heading');
      await new Promise((r) => setTimeout(r, 2));
      await addBlock(-1, 'paragraph');
      await new Promise((r) => setTimeout(r, 2));
      await addBlock(-1, 'code');
    });
    const cases = [
      { call: 'moveUp(0)', order: ['meta', 'heading', 'paragraph', 'code'] },
      { call: 'moveUp(1)', order: ['meta', 'heading', 'paragraph', 'code'] },
      { call: 'moveDown(0)', order: ['meta', 'heading', 'paragraph', 'code'] },
      { call: 'moveDown(3)', order: ['meta', 'heading', 'paragraph', 'code'] },
      { call: 'moveUp(9)', order: ['meta', 'heading', 'paragraph', 'code'] },
      { call: 'moveUp(3)', order: ['meta', 'heading', 'code', 'paragraph'] },
      { call: 'moveDown(1)', order: ['meta', 'code', 'heading', 'paragraph'] },
      { call: 'deleteBlock(7)', order: ['meta', 'code', 'heading', 'paragraph'] },
      { call: 'deleteBlock(2)', order: ['meta', 'code', 'paragraph'] },
    ];
    for (const { call, order } of cases) {
      await page.evaluate((call) => eval(call), call);
      assert.deepEqual(await types(page), order, call);
    }
    // The sheet follows the array, and each view's index class follows its place.
    assert.deepEqual(await page.locator('.__page .__block:not(.__button)').evaluateAll(
      (els) => els.map((el) => [...el.classList].find((c) => c !== '__block' && c !== '__active'))), ['__code', '__paragraph']);
    assert.equal(await page.locator('._2_ #editor').innerText(), 'Type Paragraph Here');
  });
});

describe('accessibility', { timeout: 180_000 }, () => {
  async function scan(page) {
    await page.addScriptTag({ path: path.join(root, 'node_modules', 'axe-core', 'axe.min.js') });
    const result = await page.evaluate(() => window.axe.run(document, {
      // The palette (the accent blue on white) is the product's fixed look; the
      // stylesheet's owner answers for contrast.
      rules: { 'color-contrast': { enabled: false } },
    }));
    return result.violations
      .filter((v) => v.impact === 'serious' || v.impact === 'critical')
      .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
  }

  test('home screen, article with toolbars, and both panels have no serious violations', async () => {
    const { page } = await editor();
    assert.deepEqual(await scan(page), []);
    await openArticle(page, '/a.article', sampleArticle());
    for (const index of [1, 2, 3, 4, 6]) {
      await page.evaluate((i) => setBlock(document.querySelector('#app')._vnode.component.proxy.blocks[i]), index);
      assert.deepEqual(await scan(page), [], `block ${index} selected`);
    }
    await page.locator('.__float button', { hasText: 'Edit Meta' }).click();
    assert.deepEqual(await scan(page), []);
    await page.locator('.__show .__close').click();
    await page.locator('.__block.__button').click();
    assert.deepEqual(await scan(page), []);
  });

  test('toolbar buttons are named, and the panels work from the keyboard', async () => {
    const { page } = await editor();
    await createArticle(page);
    await pickBlock(page, 'Paragraph');
    const names = await page.locator('.__left_controller button, .__right_controller button').evaluateAll(
      (els) => els.map((el) => [el.getAttribute('aria-label'), el.type]));
    assert.deepEqual(names, [['Font size F16', 'button'], ['Bold', 'button'], ['Italic', 'button'], ['Underline', 'button'],
      ['Highlight', 'button'], ['Link', 'button'], ['Strike-through', 'button'],
      ['Move up', 'button'], ['Delete block', 'button'], ['Move down', 'button']]);
    // "+ Add Block" and the close link answer Enter.
    await page.locator('.__block.__button').focus();
    await page.keyboard.press('Enter');
    await page.locator('.__show_left').waitFor();
    await page.locator('.__show_left .__close').focus();
    await page.keyboard.press('Enter');
    await page.locator('.__show_left').waitFor({ state: 'detached' });
    // A closed panel keeps the keyboard out.
    assert.equal(await page.locator('.__drawer').getAttribute('inert'), '');
  });
});
