// Find and replace across every text of the article, the shortcuts window, and the
// word count.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { useEditor, article, openArticle } from './editor-steps.mjs';

const editor = useEditor();

const file = [
  { id: 1, summary: 'A note on seals', featured: '', author: 'Ann Seal', categories: 'animals', title: 'Seals', type: 'meta' },
  { placeholder: 'Type Heading', id: 2, text: 'Grey seals & more', level: 2, bold: true, italic: false, underline: false, type: 'heading' },
  { placeholder: 'Type Paragraph Here', id: 3, text: 'The <b>seal</b> swims; a b<b>ob</b> seal <a href="https://seal.example/">seals</a>', fontSize: 16, bold: false, italic: false, underline: false, isSelected: false, type: 'paragraph' },
  { placeholder: 'Type Paragraph', list: [{ text: 'seal one', id: 10 }, { text: 'no match', id: 11 }], id: 4, selected: '', style: 'none', type: 'list' },
  { placeholder: 'Type Paragraph', columns: 2, id: 5, data: [{ row: [{ text: 'cell seal' }, { text: '<i>b</i>' }], id: 12 }], type: 'table', selected: '', row: '' },
  { placeholder: '// Code Here', id: 6, text: 'seal = 1; // b', type: 'code' },
];

const count = (page) => page.locator('.__find_count').innerText();

describe('find and replace', { timeout: 180_000 }, () => {
  test('finds in every kind of text, counts, and steps with Enter and Shift+Enter', async () => {
    const { page } = await editor();
    await openArticle(page, '/s.article', file);
    await page.keyboard.press('Control+f');
    await page.getByRole('textbox', { name: 'Find' }).fill('seal');
    // summary, author, title, heading, paragraph ×3 (tags are not text), item, cell, code
    assert.equal(await count(page), '1 of 10');
    await page.keyboard.press('Enter');
    assert.equal(await count(page), '2 of 10');
    await page.keyboard.press('Shift+Enter');
    await page.keyboard.press('Shift+Enter');
    assert.equal(await count(page), '10 of 10');
    await page.getByRole('textbox', { name: 'Find' }).fill('whale');
    assert.equal(await count(page), 'No matches');
    // Highlights lie on the sheet's texts.
    await page.getByRole('textbox', { name: 'Find' }).fill('seal');
    await page.waitForFunction(() => CSS.highlights.get('velto-find')?.size > 0);
    const highlighted = await page.evaluate(() => [...CSS.highlights.get('velto-find')].map((r) => r.toString()));
    assert.ok(highlighted.length >= 6 && highlighted.every((t) => t.toLowerCase() === 'seal'), highlighted.join());
  });

  test('Replace All changes the text and never the tags, as one undo step', async () => {
    const { page } = await editor();
    await openArticle(page, '/s.article', file);
    const before = await article(page);
    await page.keyboard.press('Control+h');
    await page.getByRole('textbox', { name: 'Find' }).fill('b');
    await page.getByRole('textbox', { name: 'Replace with' }).fill('<p>');
    await page.getByRole('button', { name: 'Replace All' }).click();
    const after = await article(page);
    // Only the characters change: every "b" of the text, none of the <b> tags.
    assert.equal(after[2].text, 'The <b>seal</b> swims; a &lt;p&gt;<b>o&lt;p&gt;</b> seal <a href="https://seal.example/">seals</a>');
    assert.equal(after[4].data[0].row[1].text, '<i>&lt;p&gt;</i>');
    assert.equal(after[5].text, 'seal = 1; // &lt;p&gt;');
    assert.equal(after[1].text, 'Grey seals & more');
    assert.equal(await page.locator('._2_ #editor').innerHTML(), after[2].text);
    await page.locator('.__find').press('Escape');
    await page.keyboard.press('Control+z');
    assert.deepEqual(await article(page), before);
    assert.equal(await page.locator('._2_ #editor').innerHTML(), before[2].text);
  });

  test('Replace changes the current match only, across formatting', async () => {
    const { page } = await editor();
    await openArticle(page, '/s.article', file);
    await page.keyboard.press('Control+h');
    await page.getByRole('textbox', { name: 'Find' }).fill('bob');
    assert.equal(await count(page), '1 of 1');
    await page.getByRole('textbox', { name: 'Replace with' }).fill('Rob');
    await page.getByRole('button', { name: 'Replace', exact: true }).click();
    assert.equal((await article(page))[2].text, 'The <b>seal</b> swims; a Rob<b></b> seal <a href="https://seal.example/">seals</a>');
    assert.equal(await count(page), 'No matches');
  });
});

describe('the word count', { timeout: 120_000 }, () => {
  test('counts the article and the selection, and follows typing', async () => {
    const { page } = await editor();
    await openArticle(page, '/s.article', file);
    const shown = () => page.locator('.__word_count').innerText();
    // heading 4, paragraph 7, items 2 + 2, cells 2 + 1, code 5
    await page.waitForFunction(() => document.querySelector('.__word_count')?.innerText.startsWith('23 words'));
    await page.locator('._2_ #editor').click();
    await page.keyboard.press('End');
    await page.keyboard.type(' two more');
    await page.waitForFunction(() => document.querySelector('.__word_count').innerText.startsWith('25 words'));
    await page.evaluate(() => {
      const r = document.createRange();
      r.selectNodeContents(document.querySelector('._1_ #editor'));
      getSelection().removeAllRanges();
      getSelection().addRange(r);
    });
    await page.waitForFunction(() => document.querySelector('.__word_count').innerText.includes('selected'));
    assert.match(await shown(), /^4 of 25 words, 17 of \d+ characters selected$/);
  });
});

describe('the shortcuts window', { timeout: 60_000 }, () => {
  for (const key of ['F1', 'Control+Shift+?']) {
    test(`${key} lists the shortcuts, and Escape closes the list`, async () => {
      const { page } = await editor();
      await page.keyboard.press(key);
      const dialog = page.getByRole('dialog', { name: 'Shortcuts' });
      await dialog.waitFor();
      const listed = await dialog.locator('kbd').allInnerTexts();
      for (const shortcut of ['Ctrl+S', 'Ctrl+Shift+S', 'Ctrl+Z', 'Ctrl+F', 'Ctrl+H', 'Enter', 'F1, Ctrl+?']) assert.ok(listed.includes(shortcut), shortcut);
      await page.keyboard.press('Escape');
      await dialog.waitFor({ state: 'detached' });
    });
  }
});

test('the spelling check covers headings, paragraphs, items and cells, never code', async () => {
  const { page } = await editor();
  await openArticle(page, '/s.article', file);
  const checked = await page.locator('.__page [contenteditable="true"]').evaluateAll((els) => els.map((el) => [el.closest('.__block').classList[1], el.spellcheck]));
  const byType = Object.fromEntries(checked);
  assert.deepEqual(byType, { __heading: true, __paragraph: true, __list: true, __table: true, __code: false });
});
