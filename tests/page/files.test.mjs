// Saving and opening article files: the exact text written, what an opened file
// shows, failures and cancelled dialogs, and files that are not plain articles.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import {
  useEditor, createArticle, pickBlock, article, selectText, openArticle, saveArticle, notices, sampleArticle,
} from './editor-steps.mjs';

const editor = useEditor();
const ARTICLE_FILTER = [{ name: 'Article', extensions: ['article', 'page'] }];
const eightCells = (texts) => texts.map((text) => ({ text }));

describe('saving', { timeout: 180_000 }, () => {
  test('Save writes the records as compact JSON in their field order', async () => {
    const { page } = await editor();
    await createArticle(page);
    for (const label of ['Heading', 'Paragraph', 'List', 'Table', 'Code', 'Image']) await pickBlock(page, label);
    await page.locator('._1_ #editor').click();
    await page.keyboard.press('End');
    await page.keyboard.type(' "one"');
    await page.locator('._2_ #editor').click();
    await selectText(page, '._2_ #editor', 'Paragraph');
    await page.getByRole('button', { name: 'Bold', exact: true }).click();
    await page.getByText('Add New Item').click();
    await page.waitForTimeout(2);
    await page.getByText('Add New Item').click();
    await page.locator('.__lists p').nth(1).click();
    await page.getByText('+ Add Row').click();
    await page.locator('.__table td').nth(1).click();
    await page.getByRole('button', { name: 'Edit Meta' }).click();
    await page.getByLabel('Title').fill('Hello "world" / ü');
    await page.getByRole('button', { name: 'Done' }).click();

    const text = await saveArticle(page, '/home/ann/x.article');
    const ids = (await article(page)).map((b) => b.id);
    const saved = JSON.parse(text);
    const items = saved[3].list.map((i) => i.id);
    const rowId = saved[4].data[0].id;
    const row = { row: eightCells(Array(8).fill('Type Here')), id: rowId };
    const expected = JSON.stringify([
      { id: ids[0], summary: '', featured: '', author: '', categories: '', title: 'Hello "world" / ü', type: 'meta' },
      { placeholder: 'Type Heading', id: ids[1], text: 'Type Heading "one"', level: 3, bold: true, italic: false, underline: false, type: 'heading' },
      { placeholder: 'Type Paragraph Here', id: ids[2], text: 'Type <b>Paragraph</b> Here', fontSize: 16, bold: false, italic: false, underline: false, isSelected: false, type: 'paragraph' },
      { placeholder: 'Type Paragraph', list: [{ text: 'Type Here', id: items[0] }, { text: 'Type Here', id: items[1] }], id: ids[3], selected: { text: 'Type Here', id: items[1] }, style: 'none', type: 'list' },
      { placeholder: 'Type Paragraph', columns: 4, id: ids[4], data: [row], type: 'table', selected: { text: 'Type Here' }, row },
      { placeholder: '// Code Here', id: ids[5], text: '// Code Here', type: 'code' },
      { placeholder: 'Type Paragraph', url: '/assets/img/placeholder.png', id: ids[6], width: 320, height: 320, type: 'image' },
    ]);
    assert.equal(text, expected);
    assert.ok(items[1] > items[0], 'the items have their own ids');
    assert.ok(text.includes('"Hello \\"world\\" / ü"'), 'quotes escaped, the rest as written');
    assert.deepEqual((await notices(page)).at(-1), { message: 'Saved To /home/ann/x.article', kind: '__success' });
    const [pick] = await page.evaluate(() => window.__fake.calls.filter((c) => c.op === 'pickSavePath'));
    assert.deepEqual(pick.args[0], { filters: ARTICLE_FILTER });
  });
});

describe('opening', { timeout: 180_000 }, () => {
  test('Open shows the article, and saving it again gives the same text apart from the transient fields', async () => {
    const { page } = await editor();
    const file = sampleArticle();
    // Transient fields as another program might have left them.
    file[2].isSelected = true;
    file[3].selected = { ...file[3].list[1] };
    file[4].selected = { text: 'b' };
    file[4].row = { ...file[4].data[0] };
    file.push({ placeholder: '// Code Here', id: 1700000000008, text: '', type: 'code' });
    await openArticle(page, '/home/ann/sample.page', file);

    assert.deepEqual((await notices(page)).at(-1), { message: 'File Open', kind: '__success' });
    assert.equal(await page.locator('._1_ #editor').innerText(), 'The heading');
    assert.match(await page.locator('._1_ #editor').getAttribute('style'), /font-size: 32px/);
    assert.equal(await page.locator('._2_ #editor').innerHTML(), 'Some <b>bold</b> words');
    assert.deepEqual(await page.locator('.__lists p').evaluateAll((els) => els.map((el) => el.innerHTML)), ['first', 'second <i>item</i>']);
    assert.deepEqual(await page.locator('.__table td').allInnerTexts(), ['a', 'b', 'c']);
    assert.equal(await page.locator('._5_ #editor').innerText(), 'let x = 1;');
    assert.equal(await page.locator('._7_ #editor').innerText(), '// Code Here', 'an empty text shows its placeholder');
    assert.equal(await page.locator('.__image img').getAttribute('src'), '/assets/img/placeholder.png');
    await page.getByRole('button', { name: 'Edit Meta' }).click();
    assert.deepEqual(await Promise.all(['Title', 'Summary', 'Author'].map((l) => page.getByLabel(l, { exact: true }).inputValue())),
      ['Sample', 'A summary', 'Ann']);
    await page.getByRole('button', { name: 'Done' }).click();

    const expected = sampleArticle();
    expected.push({ placeholder: '// Code Here', id: 1700000000008, text: '// Code Here', type: 'code' });
    assert.equal(await saveArticle(page), JSON.stringify(expected));
  });

  test('opening the same file again shows the file\'s texts, not the edits', async () => {
    const { page } = await editor();
    await openArticle(page, '/a.article', sampleArticle());
    for (const selector of ['._1_ #editor', '._2_ #editor', '.__lists p']) {
      await page.locator(selector).first().click();
      await page.keyboard.press('End');
      await page.keyboard.type(' edited');
    }
    // The edits are unsaved: the question before opening is answered "discard".
    await page.evaluate(() => window.__fake.askAnswers.push('discard'));
    await openArticle(page, '/a.article', sampleArticle());
    assert.equal(await page.locator('._1_ #editor').innerText(), 'The heading');
    assert.equal(await page.locator('._2_ #editor').innerHTML(), 'Some <b>bold</b> words');
    assert.equal(await page.locator('.__lists p').first().innerHTML(), 'first');
    const blocks = await article(page);
    assert.deepEqual([blocks[1].text, blocks[2].text, blocks[3].list[0].text], ['The heading', 'Some <b>bold</b> words', 'first']);
    // The views still follow their records afterwards.
    await page.locator('._2_ #editor').click();
    await page.keyboard.press('End');
    await page.keyboard.type('!');
    assert.equal((await article(page))[2].text, 'Some <b>bold</b> words!');
  });

  test('the metadata record is put first, or made when the file has none', async () => {
    const { page } = await editor();
    const meta = { id: 5, summary: 's', featured: '', author: 'a', categories: '', title: 'Found', type: 'meta' };
    const paragraph = { placeholder: 'Type Paragraph Here', id: 6, text: 'p', fontSize: 16, bold: false, italic: false, underline: false, isSelected: false, type: 'paragraph' };
    const cases = [
      { file: [paragraph, meta], ids: [5, 6], title: 'Found' },
      { file: [paragraph], ids: [null, 6], title: '' },
      { file: [], ids: [null], title: '' },
      { file: [meta, paragraph, { ...meta, id: 7, title: 'Second' }], ids: [5, 6, 7], title: 'Found' },
    ];
    for (const { file, ids, title } of cases) {
      await openArticle(page, '/m.article', file);
      const blocks = await article(page);
      assert.equal(blocks[0].type, 'meta', JSON.stringify(file));
      assert.deepEqual(blocks.map((b, i) => (ids[i] === null ? null : b.id)), ids);
      await page.getByRole('button', { name: 'Edit Meta' }).click();
      assert.equal(await page.getByLabel('Title').inputValue(), title);
      await page.getByRole('button', { name: 'Done' }).click();
    }
    assert.equal(await page.locator('.__page .__block:not(.__button)').count(), 1, 'no metadata record shows as a block');
  });

  test('blocks of an unknown type are kept, shown inert, and written back unchanged', async () => {
    const { page } = await editor();
    const quote = { type: 'quote', id: 77, text: '<b>q</b>', extra: { deep: [1, 2] }, placeholder: 'x' };
    const untyped = { id: 78, note: 'no type' };
    const file = [sampleArticle()[0], quote, sampleArticle()[5], untyped];
    await openArticle(page, '/u.article', file);
    assert.deepEqual((await notices(page)).slice(-2), [
      { message: 'File Open', kind: '__success' },
      { message: 'The file holds 2 blocks of a type this editor does not know; it is kept as it is', kind: '__warn' },
    ]);
    const boxes = page.locator('.__content.__unsupported');
    assert.deepEqual(await boxes.allInnerTexts(), ['Unsupported block: quote', 'Unsupported block: (none)']);
    assert.equal(await page.locator('.__unsupported [contenteditable], .__unsupported b').count(), 0);
    await boxes.first().click();
    assert.equal(await page.locator('.__left_controller button').count(), 0);
    await page.getByRole('button', { name: 'Move down' }).click();
    assert.equal(await saveArticle(page), JSON.stringify([file[0], file[2], quote, untyped]));
    await page.getByRole('button', { name: 'Delete block' }).click();
    assert.deepEqual((await article(page)).map((b) => b.id), [file[0].id, file[2].id, 78]);
  });

  test('a table row with fewer cells than columns shows empty, locked cells and stays as it is', async () => {
    const { page } = await editor();
    const table = { placeholder: 'Type Paragraph', columns: 4, id: 9, data: [{ row: eightCells(['a', 'b']), id: 1 }, { row: eightCells(['1', '2', '3', '4', '5']), id: 2 }], type: 'table', selected: '', row: '' };
    await openArticle(page, '/t.article', [sampleArticle()[0], table]);
    const cells = await page.locator('.__table tr').first().locator('td').evaluateAll(
      (els) => els.map((el) => [el.innerText, el.isContentEditable]));
    assert.deepEqual(cells, [['a', true], ['b', true], ['', false], ['', false]]);
    assert.deepEqual(await page.locator('.__table tr').nth(1).locator('td').allInnerTexts(), ['1', '2', '3', '4']);
    await page.locator('.__table td').nth(2).click();
    await page.keyboard.type('x');
    const saved = JSON.parse(await saveArticle(page));
    assert.deepEqual(saved[1].data, table.data);
  });
});

describe('failures and cancelled dialogs', { timeout: 180_000 }, () => {
  const current = async (page) => [JSON.stringify(await article(page)), await page.locator('.__page').innerHTML()];

  test('a file that cannot be opened is refused with a reason, and the article stays', async () => {
    const { page } = await editor();
    await openArticle(page, '/good.article', sampleArticle());
    const before = await current(page);
    const cases = [
      { file: '/locked.article', fail: 'permission denied', reason: 'permission denied' },
      { file: '/bad.article', text: '[{"type": "meta",', reason: 'the file is not valid JSON' },
      { file: '/bom.article', text: '\uFEFF[]', reason: 'the file is not valid JSON' },
      { file: '/object.article', text: '{"type": "meta"}', reason: 'the file does not hold a list of blocks' },
      { file: '/number.article', text: '3', reason: 'the file does not hold a list of blocks' },
      // Files the page could neither show nor write back.
      {
        file: '/deep.article', reason: 'the file nests its values too deeply',
        text: `[{"type": "list", "id": 2, "list": [{"text": "a", "id": 3, "more": ${'['.repeat(1500)}${']'.repeat(1500)}}]}]`,
      },
      {
        file: '/long.article', reason: 'block 2 of the file holds a text too long to edit',
        text: JSON.stringify([sampleArticle()[0], { ...sampleArticle()[5], text: 'x'.repeat(1000001) }]),
      },
      {
        file: '/summary.article', reason: 'block 1 of the file holds a text too long to edit',
        text: JSON.stringify([{ ...sampleArticle()[0], summary: 'x'.repeat(1000001) }]),
      },
      ...[null, 1, '"x"', [], true].map((element) => ({
        file: '/element.article', text: `[${JSON.stringify(sampleArticle()[1])}, ${JSON.stringify(element)}]`,
        reason: 'block 2 of the file is not an object',
      })),
    ];
    for (const { file, text, fail, reason } of cases) {
      await page.evaluate(([file, text, fail]) => {
        if (fail) window.__fake.failures[file] = fail;
        else window.__fake.files[file] = text;
        window.__fake.openAnswers.push(file);
      }, [file, text, fail]);
      await page.locator('.__float button', { hasText: 'Open' }).click();
      await page.locator('.__notification.__error', { hasText: reason }).last().waitFor();
      assert.deepEqual((await notices(page)).at(-1), { message: `Could not open: ${reason}`, kind: '__error' }, file);
      assert.deepEqual(await current(page), before, file);
    }
  });

  test('a failed save and failed picture reads are told; nothing changes', async () => {
    const { page } = await editor();
    await createArticle(page);
    await pickBlock(page, 'Image');
    const before = await current(page);
    await page.evaluate(() => {
      window.__fake.failures['/ro/a.article'] = 'permission denied';
      window.__fake.saveAnswers.push('/ro/a.article');
      window.__fake.openAnswers.push('/gone.png', '/gone.png');
    });
    const cases = [
      { act: () => page.getByRole('button', { name: 'Save' }).click(), message: 'Could not save: permission denied' },
      { act: () => page.getByRole('button', { name: 'Choose picture' }).click(), message: 'Could not read the picture: /gone.png: no such file or directory' },
      {
        act: async () => {
          await page.getByRole('button', { name: 'Edit Meta' }).click();
          await page.getByRole('button', { name: 'Set Featured' }).click();
        },
        message: 'Could not read the picture: /gone.png: no such file or directory',
      },
    ];
    for (const { act, message } of cases) {
      const count = await page.locator('.__notification.__error').count();
      await act();
      await page.waitForFunction((n) => document.querySelectorAll('.__notification.__error').length > n, count);
      assert.deepEqual((await notices(page)).at(-1), { message, kind: '__error' });
    }
    await page.getByRole('button', { name: 'Done' }).click();
    assert.deepEqual(await current(page), before);
    assert.equal(await page.evaluate(() => window.__fake.writes.length), 0);
  });

  test('a cancelled dialog shows nothing, reads nothing and raises no error', async () => {
    const { page } = await editor({ clock: true });
    // The clock stands still, so no notice raised meanwhile can expire unseen.
    await page.clock.pauseAt(await page.evaluate(() => Date.now() + 500));
    // The new picture block is an unsaved change: Open asks first, and goes on.
    await page.evaluate(() => window.__fake.askAnswers.push('discard'));
    const steps = [
      () => page.getByRole('button', { name: 'Open Blocks' }).click(),
      () => createArticle(page),
      () => pickBlock(page, 'Image'),
      () => page.getByRole('button', { name: 'Open' }).click(),
      () => page.getByRole('button', { name: 'Save' }).click(),
      () => page.getByRole('button', { name: 'Choose picture' }).click(),
      () => page.getByRole('button', { name: 'Edit Meta' }).click(),
      () => page.getByRole('button', { name: 'Set Featured' }).click(),
      () => page.getByRole('button', { name: 'Done' }).click(),
    ];
    for (const step of steps) await step();
    // Let any rejection that nobody handles reach the page's error report.
    await page.clock.runFor(50);
    assert.equal(await page.locator('.__home').count(), 0);
    assert.deepEqual((await notices(page)).filter((n) => n.message !== 'Blocks Editor Open Successfully'), []);
    const calls = await page.evaluate(() => window.__fake.calls.map((c) => c.op));
    assert.deepEqual(calls, ['pickOpenPath', 'askToSave', 'pickOpenPath', 'pickSavePath', 'pickOpenPath', 'pickOpenPath']);
    const blocks = await article(page);
    assert.deepEqual(blocks.map((b) => b.type), ['meta', 'image']);
    assert.equal(blocks[1].url, '/assets/img/placeholder.png');
  });

  test('a cancelled open on the home screen keeps the home screen', async () => {
    const { page } = await editor();
    await page.getByRole('button', { name: 'Open Blocks' }).click();
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => resolve())));
    assert.equal(await page.locator('.__home').count(), 1);
    assert.equal((await notices(page)).length, 1);
  });
});
