// Never losing work: the article knows its file, the title says when there are
// unsaved changes, nothing is replaced or closed without the question, and a
// recovery copy follows every unsaved change.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { useEditor, createArticle, pickBlock, article, openArticle, saveArticle, notices, sampleArticle } from './editor-steps.mjs';

const editor = useEditor();

const fake = (page) => page.evaluate(() => JSON.parse(JSON.stringify(window.__fake)));
const callsOf = async (page, op) => (await fake(page)).calls.filter((c) => c.op === op);
const title = (page) => page.evaluate(() => document.title);

async function typeInto(page, selector, text) {
  await page.locator(selector).click();
  await page.keyboard.press('End');
  await page.keyboard.type(text);
}

describe('the article and its file', { timeout: 180_000 }, () => {
  test('Save writes to the opened file without asking; Save As asks and takes the new file', async () => {
    const { page } = await editor();
    await openArticle(page, '/home/ann/draft.article', sampleArticle());
    await typeInto(page, '._2_ #editor', ' more');
    await page.locator('.__float button', { hasText: 'Save' }).click();
    await page.waitForFunction(() => window.__fake.writes.length === 1);
    let f = await fake(page);
    assert.equal(f.writes[0].path, '/home/ann/draft.article');
    assert.equal((await callsOf(page, 'pickSavePath')).length, 0);
    assert.ok((await notices(page)).some((n) => n.message === 'Saved To /home/ann/draft.article'));

    // Save As from the file menu, then Save goes to the new file.
    await page.evaluate(() => window.__fake.saveAnswers.push('/home/ann/copy.article'));
    await page.getByRole('button', { name: 'File' }).click();
    await page.getByRole('menuitem', { name: /Save As/ }).click();
    await page.waitForFunction(() => window.__fake.writes.length === 2);
    await typeInto(page, '._2_ #editor', '!');
    await page.keyboard.press('Control+s');
    await page.waitForFunction(() => window.__fake.writes.length === 3);
    f = await fake(page);
    assert.deepEqual(f.writes.map((w) => w.path), ['/home/ann/draft.article', '/home/ann/copy.article', '/home/ann/copy.article']);
    assert.equal((await callsOf(page, 'pickSavePath')).length, 1);
    assert.equal(JSON.parse(f.writes[2].text)[2].text, 'Some <b>bold</b> words more!');
  });

  test('a fresh article asks for a path at its first save only; Ctrl+Shift+S asks again', async () => {
    const { page } = await editor();
    await createArticle(page);
    await pickBlock(page, 'Paragraph');
    await saveArticle(page, '/home/ann/new.article');
    await page.keyboard.press('Control+s');
    await page.waitForFunction(() => window.__fake.writes.length === 2);
    await page.evaluate(() => window.__fake.saveAnswers.push('/home/ann/other.article'));
    await page.keyboard.press('Control+Shift+S');
    await page.waitForFunction(() => window.__fake.writes.length === 3);
    const f = await fake(page);
    assert.deepEqual(f.writes.map((w) => w.path), ['/home/ann/new.article', '/home/ann/new.article', '/home/ann/other.article']);
    assert.equal((await callsOf(page, 'pickSavePath')).length, 2);
  });

  test('the title tells the file and unsaved changes, and undo back to the save clears the mark', async () => {
    const { page } = await editor();
    const seen = [await title(page)];
    await createArticle(page);
    seen.push(await title(page));
    await pickBlock(page, 'Paragraph');
    seen.push(await title(page));
    await saveArticle(page, '/home/ann/draft.article');
    seen.push(await title(page));
    await typeInto(page, '._1_ #editor', 'x');
    seen.push(await title(page));
    await page.keyboard.press('Control+z');
    seen.push(await title(page));
    assert.deepEqual(seen, ['veltoEditor', 'veltoEditor', '• Untitled — veltoEditor', 'draft.article — veltoEditor',
      '• draft.article — veltoEditor', 'draft.article — veltoEditor']);
  });
});

describe('the question before unsaved work is discarded', { timeout: 300_000 }, () => {
  // Each action on a modified article, answered each way. `saveWith` scripts the save
  // that the answer "save" starts: a path for the article without a file, a failure
  // of the write, or a cancelled dialog.
  const actions = {
    'New Block': (page) => page.locator('.__float button', { hasText: 'New Block' }).click(),
    Open: async (page) => {
      await page.evaluate(() => { window.__fake.files['/home/ann/other.article'] = JSON.stringify([{ type: 'meta', id: 9, title: 'Other', summary: '', author: '', categories: '', featured: '' }]); window.__fake.openAnswers.push('/home/ann/other.article'); });
      await page.locator('.__float button', { hasText: 'Open' }).click();
    },
    'Ctrl+W': (page) => page.keyboard.press('Control+w'),
    'closing the window': (page) => page.evaluate(() => window.beforeWindowClose().then((may) => { window.__mayClose = may; })),
  };
  const answers = [
    { answer: 'cancel', goesOn: false, saved: [] },
    { answer: 'discard', goesOn: true, saved: [] },
    { answer: 'save', saveWith: { path: '/home/ann/kept.article' }, goesOn: true, saved: ['/home/ann/kept.article'] },
    { answer: 'save', saveWith: { path: '/ro/kept.article', fails: 'read-only file system' }, goesOn: false, saved: [] },
    { answer: 'save', saveWith: { cancel: true }, goesOn: false, saved: [] },
  ];
  for (const [action, run] of Object.entries(actions)) {
    for (const { answer, saveWith, goesOn, saved } of answers) {
      const how = saveWith ? (saveWith.fails ? 'a failing save' : saveWith.cancel ? 'a cancelled save' : 'a save') : answer;
      test(`${action}, answered with ${how}: ${goesOn ? 'goes on' : 'keeps the article'}`, async () => {
        const { page } = await editor();
        await createArticle(page);
        await pickBlock(page, 'Paragraph');
        await typeInto(page, '._1_ #editor', ' unsaved');
        const before = await article(page);
        await page.evaluate(({ answer, saveWith }) => {
          window.__fake.askAnswers.push(answer);
          if (saveWith && saveWith.path) window.__fake.saveAnswers.push(saveWith.path);
          if (saveWith && saveWith.fails) window.__fake.failures[saveWith.path] = saveWith.fails;
        }, { answer, saveWith });
        await run(page);
        await page.waitForFunction(() => window.__fake.calls.some((c) => c.op === 'askToSave'));
        await page.waitForTimeout(300);
        const f = await fake(page);
        assert.deepEqual(f.calls.filter((c) => c.op === 'askToSave').map((c) => c.args[0]), ['Untitled']);
        assert.deepEqual(f.writes.map((w) => w.path), saved);
        if (saved.length) assert.deepEqual(JSON.parse(f.writes[0].text), before);
        const after = await article(page);
        if (action === 'closing the window') {
          assert.equal(await page.evaluate(() => window.__mayClose), goesOn);
        } else if (action === 'Ctrl+W') {
          assert.equal(f.closed, goesOn ? 1 : 0);
        } else if (goesOn) {
          assert.notDeepEqual(after, before);
        }
        if (!goesOn) assert.deepEqual(after, before, 'nothing is discarded');
      });
    }
  }

  test('an unmodified article goes without a question', async () => {
    const { page } = await editor();
    await openArticle(page, '/home/ann/draft.article', sampleArticle());
    assert.equal(await page.evaluate(() => window.beforeWindowClose()), true);
    await page.keyboard.press('Control+n');
    await page.waitForFunction(() => document.querySelectorAll('.__page .__block').length === 1);
    assert.equal((await callsOf(page, 'askToSave')).length, 0);
  });
});

describe('recovery copies', { timeout: 180_000 }, () => {
  test('a modified article is copied soon after a change, and saving removes the copy', async () => {
    const { page } = await editor();
    await openArticle(page, '/home/ann/draft.article', sampleArticle());
    assert.equal((await fake(page)).copy, null);
    await typeInto(page, '._2_ #editor', ' typed');
    await page.waitForFunction(() => window.__fake.copy !== null, null, { timeout: 6000 });
    const { copy } = await fake(page);
    assert.equal(copy.path, '/home/ann/draft.article');
    assert.equal(JSON.parse(copy.text)[2].text, 'Some <b>bold</b> words typed');
    await page.keyboard.press('Control+s');
    await page.waitForFunction(() => window.__fake.copy === null);
  });

  test('the home screen offers a copy left behind, which opens modified with its file', async () => {
    const { page } = await editor();
    const text = JSON.stringify(sampleArticle());
    await page.evaluate((text) => {
      window.__fake.copies.push({ id: 'w1', path: '/home/ann/draft.article', name: 'draft.article', time: Date.UTC(2026, 11, 1, 9, 30), text });
    }, text);
    // The list is read when the home screen appears: show it again.
    await page.evaluate(() => { const app = document.querySelector('#app')._vnode.component.proxy; app.blocks = [editor.createBlock('meta', null)]; });
    await page.evaluate(() => { document.querySelector('#app')._vnode.component.proxy.blocks = null; });
    const offer = page.locator('.__recovery button', { hasText: 'draft.article' });
    await offer.waitFor();
    assert.equal(await page.locator('.__recovery h5').innerText(), 'Recover unsaved article');
    await offer.click();
    await page.locator('.__page').waitFor();
    assert.deepEqual(await article(page), sampleArticle());
    assert.equal(await title(page), '• draft.article — veltoEditor');
    await page.keyboard.press('Control+s');
    await page.waitForFunction(() => window.__fake.writes.length === 1);
    assert.equal((await fake(page)).writes[0].path, '/home/ann/draft.article');
  });
});
