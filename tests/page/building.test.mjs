// A long article's views are built a few at a time: the model is whole at once,
// the first screen is drawn first, the rest follows in slices, and whatever needs a
// view (the keys, find, a scroll) gets it at once. The block list says when every
// view is built with `data-built="all"`.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { useEditor, offerFile, saveArticle, sampleArticle } from './editor-steps.mjs';

const editor = useEditor();

// A long article: paragraphs first, then headings, lists and tables among them.
// Block 2500 has an empty text (its view would show the placeholder) and block
// 2900 the only "zebracorn".
function longArticle(count = 3000, title = 'Long') {
  const records = [{ id: 1, summary: '', featured: '', author: '', categories: '', title, type: 'meta' }];
  for (let i = 1; i <= count; i++) {
    const id = 1000 + i;
    const text = i === 2900 ? `block ${i} zebracorn` : i === 2500 ? '' : `block ${i} with some words`;
    const kind = i <= 200 ? 0 : i % 10;
    if (kind === 3) records.push({ placeholder: 'Type Heading', id, text, level: 2, bold: true, italic: false, underline: false, type: 'heading' });
    else if (kind === 7) records.push({ placeholder: 'Type Paragraph', list: [{ text, id: id * 10 }, { text: 'two', id: id * 10 + 1 }], id, selected: '', style: 'disc', type: 'list' });
    else if (kind === 9) records.push({ placeholder: 'Type Paragraph', columns: 2, id, data: [{ row: [{ text }, { text: 'b' }], id: id * 10 }], type: 'table', selected: '', row: '' });
    else records.push({ placeholder: 'Type Paragraph Here', id, text, fontSize: 16, bold: false, italic: false, underline: false, isSelected: false, type: 'paragraph' });
  }
  return records;
}

// Opens `records` through "Open" and reports the page right after the open, before
// any slice of the build ran: the fake bridge answers in promise jobs, and so does
// the framework, while a slice is a task of its own. `then(at)` runs in the page at
// that moment too, with `at(i)`, the frame of the record at index i, or null.
async function openHeld(page, records, then = () => null) {
  await offerFile(page, '/long.article', JSON.stringify(records));
  return page.evaluate(async ({ then, count }) => {
    const app = document.querySelector('#app')._vnode.component.proxy;
    const list = () => document.querySelector('.__page > div');
    const was = app.blocks;
    const button = [...document.querySelectorAll('#app button')].find((b) => /^Open( Blocks)?$/.test(b.textContent.trim()));
    button.click();
    // Until the store holds the new article, then as many jobs again as the
    // framework takes to draw it.
    let i = 0;
    while (i < 10000 && (!app.blocks || app.blocks === was || app.blocks.length !== count)) { await Promise.resolve(); i++; }
    for (let j = 0; j < 200; j++) await Promise.resolve();
    const frames = [...document.querySelectorAll('.__page .__block:not(.__button)')];
    const at = (i) => {
      const wrapper = list().children[Math.floor(i / 100)]?.children[i % 100];
      return (wrapper && wrapper.firstElementChild) || null;
    };
    return {
      signal: list().getAttribute('data-built'),
      records: app.blocks.length,
      frames: frames.length,
      lastBottom: Math.max(...frames.map((f) => f.getBoundingClientRect().bottom)),
      notice: app.notices.some((n) => n.message === 'File Open'),
      then: (0, eval)(`(${then})`)(at, frames.length),
    };
  }, { then: then.toString(), count: records.length });
}

const signal = (page) => page.evaluate(() => document.querySelector('.__page > div').getAttribute('data-built'));
const allBuilt = (page) => page.waitForFunction(() => document.querySelector('.__page > div')?.getAttribute('data-built') === 'all', null, { timeout: 120_000 });
const frameCount = (page) => page.locator('.__page .__block:not(.__button)').count();

describe('building the views of a long article', { timeout: 300_000 }, () => {
  test('the model is whole at once, the first screen comes first, and the list says when every view is built', async () => {
    const { page } = await editor();
    const records = longArticle();
    const held = await openHeld(page, records);
    assert.equal(held.records, records.length, 'every record is in the store at once');
    assert.ok(held.notice, 'the open is told at once');
    assert.equal(held.signal, 'some');
    assert.ok(held.frames > 0 && held.frames < 300, `the first screen only: ${held.frames} views`);
    assert.ok(held.lastBottom >= 800, 'the first screen is full');
    await allBuilt(page);
    assert.equal(await frameCount(page), records.length - 1);
    // In order, each view at its place, showing its record.
    const shown = await page.evaluate(() => [...document.querySelector('.__page > div').children].slice(0, -1).flatMap((s) => [...s.children])
      .map((w) => w.firstElementChild?.querySelector('#editor, li p, td')?.textContent ?? null));
    assert.equal(shown.length, records.length);
    assert.deepEqual([shown[0], shown[1], shown[1500], shown[2999], shown[3000]],
      [null, 'block 1 with some words', 'block 1500 with some words', 'block 2999 with some words', 'block 3000 with some words']);
  });

  test('a small article is built whole at once, as before', async () => {
    const { page } = await editor();
    const held = await openHeld(page, sampleArticle());
    assert.deepEqual([held.signal, held.frames], ['all', sampleArticle().length - 1]);
  });

  test('a save before every view is built writes what a built sheet writes', async () => {
    const { page } = await editor();
    await openHeld(page, longArticle());
    const early = await saveArticle(page, '/early.article');
    await allBuilt(page);
    const late = await saveArticle(page, '/late.article');
    assert.equal(early, late);
    assert.equal(JSON.parse(early)[2500].text, 'Type Paragraph Here', 'an empty text has its placeholder, as its view gives it');
  });

  test('the keys, find and a scroll get the views they need at once', async () => {
    const { page } = await editor();
    // ArrowDown on the last line of the last view built crosses into the next
    // record, whose view is built there and then.
    const held = await openHeld(page, longArticle(), (at, shown) => {
      const last = at(shown).querySelector('#editor');
      const next = shown + 1;
      const waited = at(next) === null;
      last.focus();
      const range = document.createRange();
      range.selectNodeContents(last);
      range.collapse(false);
      document.getSelection().removeAllRanges();
      document.getSelection().addRange(range);
      last.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowDown', bubbles: true, cancelable: true }));
      return { waited, caretIn: at(next)?.contains(document.activeElement) ?? false };
    });
    assert.deepEqual(held.then, { waited: true, caretIn: true });

    // Find highlights a match far down, and shows it.
    await page.keyboard.press('Control+f');
    await page.getByRole('textbox', { name: 'Find' }).fill('zebracorn');
    await page.waitForFunction(() => CSS.highlights.get('velto-find-current')?.size === 1);
    assert.equal(await page.evaluate(() => [...CSS.highlights.get('velto-find-current')][0].toString()), 'zebracorn');
    await page.locator('.__find').press('Escape');

    // A scroll to the end builds the last section when it comes into sight,
    // before the slices, which go in order, are anywhere near it.
    const scrolled = await page.evaluate(async () => {
      const list = document.querySelector('.__page > div');
      const sections = list.children;
      document.querySelector('.__body').scrollTo(0, document.querySelector('.__body').scrollHeight);
      for (let frames = 0; frames < 60 && !sections[29].querySelector('.__block'); frames++) {
        await new Promise((r) => requestAnimationFrame(r));
      }
      return { last: !!sections[29].querySelector('.__block'), middle: !!sections[15].querySelector('.__block'), signal: list.getAttribute('data-built') };
    });
    assert.deepEqual(scrolled, { last: true, middle: false, signal: 'some' });
  });

  test('a delete and its undo keep the views; another article is built anew', async () => {
    const { page } = await editor();
    await openHeld(page, longArticle(600));
    await allBuilt(page);
    const removed = await page.evaluate(async () => {
      await window.deleteBlock(5);
      await new Promise((r) => requestAnimationFrame(r));
      return document.querySelector('.__page > div').getAttribute('data-built');
    });
    assert.equal(removed, 'all');
    assert.equal(await frameCount(page), 599);
    await page.keyboard.press('Control+z');
    assert.equal(await signal(page), 'all');
    assert.equal(await frameCount(page), 600);
    const again = await openHeld(page, longArticle(3000, 'Long'));
    assert.equal(again.signal, 'some');
    await allBuilt(page);
    assert.equal(await frameCount(page), 3000);
  });
});
