// Undo and redo: every change of the article is one step that undo takes back to
// the exact records (ids and every field) and redo makes again.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { useEditor, article, openArticle, selectText, sampleArticle, pickBlock } from './editor-steps.mjs';

const editor = useEditor();

const undo = (page) => page.keyboard.press('Control+z');
const redo = (page) => page.keyboard.press('Control+Shift+z');
const select = (page, index) => page.evaluate((i) => setBlock(document.querySelector('#app')._vnode.component.proxy.blocks[i]), index);
const dot = 'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';

// Each case changes the sample article once, as a user does.
const cases = {
  'typing in a paragraph': async (page) => {
    await page.locator('._2_ #editor').click();
    await page.keyboard.press('End');
    await page.keyboard.type(' and more');
  },
  'formatting a selection': async (page) => {
    await select(page, 2);
    await selectText(page, '._2_ #editor', 'Some');
    await page.getByRole('button', { name: 'Italic' }).click();
  },
  'a heading level': async (page) => {
    await select(page, 1);
    await page.getByRole('button', { name: 'Heading level H2' }).click();
    await page.getByRole('button', { name: 'Level 5' }).click();
  },
  'a heading toggle': async (page) => {
    await select(page, 1);
    await page.getByRole('button', { name: 'Underline' }).click();
  },
  'a font size': async (page) => {
    await select(page, 2);
    await page.getByRole('button', { name: 'Font size F18' }).click();
    await page.getByRole('button', { name: '32 pixels' }).click();
  },
  'deleting a block': async (page) => {
    await select(page, 6);
    await page.getByRole('button', { name: 'Delete block' }).click();
  },
  'moving a block': async (page) => {
    await select(page, 3);
    await page.getByRole('button', { name: 'Move up' }).click();
  },
  'adding a list item': async (page) => {
    await select(page, 3);
    await page.getByRole('button', { name: 'Add New Item' }).click();
  },
  // The item is chosen first: choosing is where the user is, not a change.
  'typing in a list item': {
    prepare: (page) => page.locator('.__lists li:first-child p').click(),
    change: async (page) => {
      await page.keyboard.press('End');
      await page.keyboard.type(' one');
    },
  },
  'adding a table row': async (page) => {
    await select(page, 4);
    await page.getByRole('button', { name: '+ Add Row' }).click();
  },
  'a column count': async (page) => {
    await select(page, 4);
    await page.getByRole('button', { name: 'Columns Col3' }).click();
    await page.getByRole('button', { name: '5 columns' }).click();
  },
  'a metadata field': async (page) => {
    await page.getByRole('button', { name: 'Edit Meta' }).click();
    await page.locator('#meta-author').click();
    await page.keyboard.press('End');
    await page.keyboard.type(' Lee');
    await page.getByRole('button', { name: 'Done' }).click();
  },
  'an embedded picture': async (page) => {
    await page.evaluate((dot) => { window.__fake.files['/pics/dot.png'] = { base64: dot }; window.__fake.openAnswers.push('/pics/dot.png'); }, dot);
    await select(page, 6);
    await page.getByRole('button', { name: 'Choose picture' }).click();
    await page.waitForFunction(() => document.querySelector('.__image img').src.startsWith('blob:'));
  },
  'adding a block': async (page) => pickBlock(page, 'Code'),
  'inserting a block after the selected one': async (page) => {
    await select(page, 2);
    await pickBlock(page, 'Code');
  },
  'removing a list item': {
    prepare: (page) => page.locator('.__lists li:first-child p').click(),
    change: (page) => page.getByRole('button', { name: 'Remove item' }).click(),
  },
  'removing a table row': {
    prepare: (page) => page.locator('.__table td').first().click(),
    change: (page) => page.getByRole('button', { name: 'Remove row' }).click(),
  },
};

describe('undo and redo of every kind of change', { timeout: 300_000 }, () => {
  for (const [name, entry] of Object.entries(cases)) {
    const { prepare, change } = typeof entry === 'function' ? { change: entry } : entry;
    test(name, async () => {
      const { page } = await editor();
      await openArticle(page, '/home/ann/draft.article', sampleArticle());
      if (prepare) await prepare(page);
      const before = await article(page);
      await change(page);
      const after = await article(page);
      assert.notDeepEqual(after, before, 'the change changed the article');
      await undo(page);
      assert.deepEqual(await article(page), before, 'undo');
      await redo(page);
      assert.deepEqual(await article(page), after, 'redo');
      await undo(page);
      await page.keyboard.press('Control+y');
      assert.deepEqual(await article(page), after, 'Ctrl+Y redoes');
      // What the view shows follows the records back.
      await undo(page);
      const shown = await page.locator('.__page').textContent();
      for (const text of ['The heading', 'Some bold words', 'first', 'second item', 'let x = 1;']) assert.ok(shown.includes(text), text);
    });
  }
});

describe('the history', { timeout: 120_000 }, () => {
  test('typing is one step per pause, and the caret goes back where the change was', async () => {
    const { page } = await editor();
    await openArticle(page, '/home/ann/draft.article', sampleArticle());
    await page.locator('._2_ #editor').click();
    await page.keyboard.press('End');
    await page.keyboard.type(' one');
    await page.waitForTimeout(1300);
    await page.keyboard.type(' two');
    await page.locator('._1_ #editor').click();
    await undo(page);
    assert.equal(await page.locator('._2_ #editor').innerText(), 'Some bold words one');
    const caret = await page.evaluate(() => {
      const s = document.getSelection();
      const el = document.querySelector('._2_ #editor');
      const range = document.createRange();
      range.setStart(el, 0);
      range.setEnd(s.anchorNode, s.anchorOffset);
      return { inside: el.contains(s.anchorNode), offset: range.toString().length, selected: document.querySelector('.__active') === el.closest('.__block') };
    });
    assert.deepEqual(caret, { inside: true, offset: 'Some bold words one'.length, selected: true });
    await undo(page);
    assert.equal(await page.locator('._2_ #editor').innerText(), 'Some bold words');
  });

  test('a new change clears what could be redone, and an opened article starts a new history', async () => {
    const { page } = await editor();
    await openArticle(page, '/home/ann/draft.article', sampleArticle());
    await select(page, 3);
    await page.getByRole('button', { name: 'Move up' }).click();
    await undo(page);
    await select(page, 6);
    await page.getByRole('button', { name: 'Move up' }).click();
    const after = await article(page);
    await redo(page);
    assert.deepEqual(await article(page), after, 'nothing to redo');
    await page.evaluate(() => window.__fake.askAnswers.push('discard'));
    await openArticle(page, '/home/ann/draft.article', sampleArticle());
    await undo(page);
    assert.deepEqual(await article(page), sampleArticle(), 'nothing to undo');
  });

  test('a thousand steps can be undone', async () => {
    const { page } = await editor();
    await openArticle(page, '/home/ann/draft.article', sampleArticle());
    // An odd number of the same swap leaves the two blocks swapped.
    await page.evaluate(() => { for (let i = 0; i < 1201; i++) window.moveUp(3); });
    const moved = await article(page);
    assert.notDeepEqual(moved, sampleArticle());
    await page.evaluate(() => { for (let i = 0; i < 1201; i++) document.dispatchEvent(new KeyboardEvent('keydown', { key: 'z', ctrlKey: true })); });
    assert.deepEqual(await article(page), sampleArticle());
  });
});
