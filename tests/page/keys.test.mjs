// Writing without the mouse: keys pressed in a block, then the records and the caret
// they leave; and each change is one step that undo takes back whole.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { useEditor, article, openArticle, createArticle, pickBlock } from './editor-steps.mjs';

const editor = useEditor();

const meta = { id: 1, summary: '', featured: '', author: '', categories: '', title: '', type: 'meta' };
const heading = (id, text) => ({ placeholder: 'Type Heading', id, text, level: 2, bold: true, italic: false, underline: false, type: 'heading' });
const paragraph = (id, text) => ({ placeholder: 'Type Paragraph Here', id, text, fontSize: 16, bold: false, italic: false, underline: false, isSelected: false, type: 'paragraph' });
const list = (id, items) => ({ placeholder: 'Type Paragraph', list: items.map((text, i) => ({ text, id: id * 10 + i })), id, selected: '', style: 'none', type: 'list' });
const table = (id, cells) => ({ placeholder: 'Type Paragraph', columns: 2, id, data: [{ row: cells.map((text) => ({ text })), id: id * 10 }], type: 'table', selected: '', row: '' });
const code = (id, text) => ({ placeholder: '// Code Here', id, text, type: 'code' });

// Puts the caret into the element at `offset` characters of its text ('end' for its end).
function caretAt(page, selector, offset) {
  return page.evaluate(([selector, offset]) => {
    const el = document.querySelector(selector);
    el.focus();
    const walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
    const range = document.createRange();
    let left = offset === 'end' ? Infinity : offset;
    let node;
    let placed = false;
    for (node = walker.nextNode(); node; node = walker.nextNode()) {
      if (left <= node.data.length) { range.setStart(node, left); placed = true; break; }
      left -= node.data.length;
    }
    if (!placed) { range.selectNodeContents(el); range.collapse(false); }
    range.collapse(true);
    getSelection().removeAllRanges();
    getSelection().addRange(range);
  }, [selector, offset]);
}

// Where the caret is: the text of its element before it, and the element's text.
function caret(page) {
  return page.evaluate(() => {
    const s = getSelection();
    const el = s.anchorNode && (s.anchorNode.nodeType === 1 ? s.anchorNode : s.anchorNode.parentElement).closest('[contenteditable="true"]');
    if (!el) return null;
    const r = document.createRange();
    r.selectNodeContents(el);
    r.setEnd(s.anchorNode, s.anchorOffset);
    return { before: r.toString(), text: el.textContent, selected: s.toString() };
  });
}

const texts = (blocks) => blocks.slice(1).map((b) => [b.type, b.text ?? b.list?.map((i) => i.text) ?? b.data?.map((r) => r.row.map((c) => c.text))]);

const cases = [
  { name: 'Enter splits a paragraph, keeping the formatting on both sides',
    blocks: [paragraph(2, 'Some <b>bold</b> words')], at: ['._1_ #editor', 7], keys: ['Enter'],
    texts: [['paragraph', 'Some <b>bo</b>'], ['paragraph', '<b>ld</b> words']], caret: { before: '', text: 'ld words' } },
  { name: 'Enter splits a heading into the heading and a paragraph',
    blocks: [heading(2, 'Title & more')], at: ['._1_ #editor', 5], keys: ['Enter'],
    texts: [['heading', 'Title'], ['paragraph', ' &amp; more']], caret: { before: '', text: ' & more' } },
  { name: 'Shift+Enter makes a line break in a paragraph',
    blocks: [paragraph(2, 'ab')], at: ['._1_ #editor', 1], keys: ['Shift+Enter'],
    texts: [['paragraph', 'a<br>b']] },
  { name: 'Backspace at the start joins a paragraph to the heading before it',
    blocks: [heading(2, 'Head'), paragraph(3, 'tail <i>x</i>')], at: ['._2_ #editor', 0], keys: ['Backspace'],
    texts: [['heading', 'Headtail x']], caret: { before: 'Head', text: 'Headtail x' } },
  { name: 'Backspace at the start joins two paragraphs as markup',
    blocks: [paragraph(2, 'one '), paragraph(3, '<b>two</b>')], at: ['._2_ #editor', 0], keys: ['Backspace'],
    texts: [['paragraph', 'one <b>two</b>']], caret: { before: 'one ', text: 'one two' } },
  { name: 'Backspace in an empty paragraph removes it and goes to the end of the block before',
    blocks: [paragraph(2, 'keep'), paragraph(3, 'x')], at: ['._2_ #editor', 'end'], keys: ['Backspace', 'Backspace'],
    texts: [['paragraph', 'keep']], caret: { before: 'keep', text: 'keep' }, steps: 2 },
  { name: 'Delete at the end joins the next block',
    blocks: [paragraph(2, 'one'), paragraph(3, 'two')], at: ['._1_ #editor', 'end'], keys: ['Delete'],
    texts: [['paragraph', 'onetwo']], caret: { before: 'one', text: 'onetwo' } },
  { name: 'Arrow down on the last line goes to the next block',
    blocks: [paragraph(2, 'one'), heading(3, 'two')], at: ['._1_ #editor', 1], keys: ['ArrowDown'],
    texts: [['paragraph', 'one'], ['heading', 'two']], caret: { before: '', text: 'two' }, steps: 0 },
  { name: 'Arrow up on the first line goes to the end of the block before',
    blocks: [paragraph(2, 'one'), heading(3, 'two')], at: ['._2_ #editor', 1], keys: ['ArrowUp'],
    texts: [['paragraph', 'one'], ['heading', 'two']], caret: { before: 'one', text: 'one' }, steps: 0 },
  { name: 'Ctrl+Shift+Up moves the block up',
    blocks: [paragraph(2, 'one'), paragraph(3, 'two')], at: ['._2_ #editor', 1], keys: ['Control+Shift+ArrowUp'],
    texts: [['paragraph', 'two'], ['paragraph', 'one']] },
  { name: 'Ctrl+B makes the selection bold',
    blocks: [paragraph(2, 'make bold')], select: ['._1_ #editor', 'bold'], keys: ['Control+b'],
    texts: [['paragraph', 'make <b>bold</b>']] },
  { name: 'Ctrl+I on a heading makes the heading italic',
    blocks: [heading(2, 'Title')], at: ['._1_ #editor', 2], keys: ['Control+i'],
    check: (blocks) => assert.equal(blocks[1].italic, true) },
  ...[['# ', 1], ['## ', 2], ['### ', 3]].map(([start, level]) => ({
    name: `"${start}" at the start of a paragraph makes a heading of level ${level}`,
    blocks: [paragraph(2, 'Title')], at: ['._1_ #editor', 0], type: start,
    check: (blocks) => assert.deepEqual([blocks[1].type, blocks[1].level, blocks[1].text], ['heading', level, 'Title']),
    steps: 2 })),
  ...[['- ', 'disc'], ['* ', 'disc'], ['1. ', 'decimal']].map(([start, style]) => ({
    name: `"${start}" at the start of a paragraph makes a list`,
    blocks: [paragraph(2, 'item')], at: ['._1_ #editor', 0], type: start,
    check: (blocks) => assert.deepEqual([blocks[1].type, blocks[1].style, blocks[1].list.map((i) => i.text)], ['list', style, ['item']]),
    steps: 2 })),
  { name: '"```" at the start of a paragraph makes a code block',
    blocks: [paragraph(2, 'x = 1')], at: ['._1_ #editor', 0], type: '```',
    check: (blocks) => assert.deepEqual([blocks[1].type, blocks[1].text], ['code', 'x = 1']), steps: 2 },
  { name: 'Enter in a list item adds an item after it',
    blocks: [list(2, ['first', 'second'])], at: ['.__lists li:first-child p', 'end'], keys: ['Enter'],
    texts: [['list', ['first', '', 'second']]] },
  { name: 'Enter on an empty last item leaves the list with a paragraph after it',
    blocks: [list(2, ['first', ''])], at: ['.__lists li:last-child p', 0], keys: ['Enter'],
    texts: [['list', ['first']], ['paragraph', 'Type Paragraph Here']], caret: { before: '', selected: 'Type Paragraph Here' } },
  { name: 'Backspace in an empty item removes it and goes to the end of the item before',
    blocks: [list(2, ['first', ''])], at: ['.__lists li:last-child p', 0], keys: ['Backspace'],
    texts: [['list', ['first']]], caret: { before: 'first', text: 'first' } },
  { name: 'Backspace in an empty last row removes the row',
    blocks: [table(2, ['', ''])].map((t) => ({ ...t, data: [{ row: [{ text: 'a' }, { text: 'b' }], id: 21 }, { row: [{ text: '' }, { text: '' }], id: 22 }] })),
    at: ['.__table tr:last-child td:nth-child(1)', 0], keys: ['Backspace'],
    texts: [['table', [['a', 'b']]]] },
  { name: 'Tab in the last cell adds a row',
    blocks: [table(2, ['a', 'b'])], at: ['.__table td:nth-child(2)', 'end'], keys: ['Tab'],
    texts: [['table', [['a', 'b'], Array(8).fill('Type Here')]]], caret: { selected: 'Type Here' } },
  { name: 'Tab and Shift+Tab move between cells',
    blocks: [table(2, ['a', 'b'])], at: ['.__table td:nth-child(1)', 'end'], keys: ['Tab', 'Shift+Tab', 'Tab'],
    texts: [['table', [['a', 'b']]]], caret: { selected: 'b' }, steps: 0 },
  { name: 'Enter and Tab in code insert a line feed and an indent',
    blocks: [code(2, 'if x:')], at: ['._1_ #editor', 'end'], keys: ['Enter', 'Tab'],
    texts: [['code', 'if x:\n  ']] },
];

describe('keys in the sheet', { timeout: 400_000 }, () => {
  for (const c of cases) {
    test(c.name, async () => {
      const { page } = await editor();
      await openArticle(page, '/k.article', [meta, ...c.blocks]);
      const before = await article(page);
      if (c.at) await caretAt(page, ...c.at);
      if (c.select) {
        await page.evaluate(([selector, text]) => {
          const el = document.querySelector(selector);
          el.focus();
          const node = [...el.childNodes].find((n) => n.nodeType === 3 && n.data.includes(text));
          const r = document.createRange();
          r.setStart(node, node.data.indexOf(text));
          r.setEnd(node, node.data.indexOf(text) + text.length);
          getSelection().removeAllRanges();
          getSelection().addRange(r);
        }, c.select);
      }
      for (const key of c.keys || []) {
        await page.keyboard.press(key);
        await page.waitForTimeout(50);
      }
      if (c.type) await page.keyboard.type(c.type);
      await page.waitForTimeout(150);
      const after = await article(page);
      if (c.texts) assert.deepEqual(texts(after), c.texts);
      if (c.check) c.check(after);
      if (c.caret) {
        const where = await caret(page);
        for (const [k, v] of Object.entries(c.caret)) assert.equal(where && where[k], v, `caret ${k}`);
      }
      // One step each (typing the start itself is one more).
      const steps = c.steps ?? 1;
      for (let i = 0; i < steps; i++) await page.keyboard.press('Control+z');
      await page.waitForTimeout(100);
      assert.deepEqual(texts(await article(page)), texts(before), 'undone whole');
    });
  }
});

describe('the caret follows the work', { timeout: 120_000 }, () => {
  test('a block added from the picker has the caret with its placeholder selected, so typing replaces it', async () => {
    const { page } = await editor();
    await createArticle(page);
    await pickBlock(page, 'Paragraph');
    await page.keyboard.type('Hello');
    assert.equal((await article(page))[1].text, 'Hello');
  });

  test('clicking into a placeholder selects it; an untouched block saves its placeholder', async () => {
    const { page } = await editor();
    await openArticle(page, '/k.article', [meta, paragraph(2, 'Type Paragraph Here'), table(3, ['Type Here', 'b']), paragraph(4, 'x')]);
    await page.locator('._1_ #editor').click();
    await page.waitForTimeout(50);
    assert.equal((await caret(page)).selected, 'Type Paragraph Here');
    await page.keyboard.type('Typed');
    await page.locator('.__table td').first().click();
    await page.waitForTimeout(50);
    assert.equal((await caret(page)).selected, 'Type Here');
    await page.keyboard.type('cell');
    const blocks = await article(page);
    assert.deepEqual([blocks[1].text, blocks[2].data[0].row[0].text, blocks[3].text], ['Typed', 'cell', 'x']);
  });

  // Tab into a placeholder, then End at once: the End came first, so the placeholder
  // stays unselected with the caret at its end.
  test('a key pressed before the placeholder is selected keeps the caret where it put it', async () => {
    const { page } = await editor();
    await openArticle(page, '/k.article', [meta, paragraph(2, 'Type Paragraph Here')]);
    const selected = await page.evaluate(async () => {
      const el = document.querySelector('._1_ #editor');
      el.focus();
      el.dispatchEvent(new KeyboardEvent('keydown', { key: 'End', bubbles: true, cancelable: true }));
      const range = document.createRange();
      range.selectNodeContents(el);
      range.collapse(false);
      getSelection().removeAllRanges();
      getSelection().addRange(range);
      await new Promise((r) => setTimeout(r, 50));
      return getSelection().toString();
    });
    assert.equal(selected, '');
  });

  test('"/" in an empty paragraph opens the picker, filtered by what follows, and Enter chooses', async () => {
    const { page } = await editor();
    await openArticle(page, '/k.article', [meta, paragraph(2, '')]);
    await caretAt(page, '._1_ #editor', 0);
    await page.keyboard.press('Control+a');
    await page.keyboard.press('Backspace');
    await page.keyboard.type('/');
    await page.locator('.__slash_menu').waitFor();
    assert.deepEqual(await page.locator('.__slash_option').allInnerTexts(), ['Heading', 'Paragraph', 'List', 'Code', 'Table', 'Image']);
    await page.keyboard.type('c');
    assert.deepEqual(await page.locator('.__slash_option').allInnerTexts(), ['Code']);
    await page.keyboard.press('Enter');
    await page.locator('.__slash_menu').waitFor({ state: 'detached' });
    const blocks = await article(page);
    assert.equal(blocks[1].type, 'code');
    // The caret goes into the new view once it is drawn, a frame after the menu closes.
    await page.waitForFunction(() => {
      const n = getSelection().anchorNode;
      return n && (n.nodeType === 1 ? n : n.parentElement).closest('[contenteditable="true"]');
    });
    assert.equal((await caret(page)).selected, '// Code Here');
  });
});
