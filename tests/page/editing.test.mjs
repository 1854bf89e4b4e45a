// Adding blocks, typing into them, selecting them, the block toolbars and their
// inline formatting, moving and deleting, and pasting.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { screenshot } from './harness.mjs';
import { useEditor, createArticle, pickBlock, article, selectText, openArticle, sampleArticle, saveArticle, notices } from './editor-steps.mjs';

const editor = useEditor();

async function articleWith(...labels) {
  const opened = await editor();
  await createArticle(opened.page);
  for (const label of labels) await pickBlock(opened.page, label);
  return opened;
}

const leftButtons = (page) => page.locator('.__left_controller button').evaluateAll(
  (els) => els.map((el) => el.getAttribute('aria-label')));

describe('adding blocks from the picker', { timeout: 180_000 }, () => {
  const cases = [
    { label: 'Heading', type: 'heading', view: 'span#editor', text: 'Type Heading', toolbar: 'Heading level H3' },
    { label: 'Paragraph', type: 'paragraph', view: 'p#editor', text: 'Type Paragraph Here', toolbar: 'Font size F16' },
    { label: 'List', type: 'list', view: 'ul.__lists', text: '', toolbar: 'Bold' },
    { label: 'Code', type: 'code', view: 'code#editor', text: '// Code Here', toolbar: null },
    { label: 'Table', type: 'table', view: 'div.__table table', text: '', toolbar: 'Columns Col4' },
    { label: 'Image', type: 'image', view: 'div.left img', text: '', toolbar: 'Choose picture' },
  ];
  for (const { label, type, view, text, toolbar } of cases) {
    test(`"${label}" appends a selected ${type} block and closes the picker`, async () => {
      const { page } = await articleWith('Paragraph', label);
      const blocks = await article(page);
      assert.equal(blocks.length, 3);
      assert.equal(blocks[2].type, type);
      const active = page.locator('.__block.__active');
      assert.equal(await active.count(), 1);
      assert.equal(await active.evaluate((el, type) => el.classList.contains(`__${type}`), type), true);
      assert.ok(await active.locator(view).count(), `${view} shows`);
      if (text) {
        assert.equal(await active.locator('#editor').innerText(), text);
        assert.equal(blocks[2].text, text, 'the placeholder became the text');
      }
      assert.equal((await leftButtons(page))[0] ?? null, toolbar);
      assert.equal(await page.locator('.__right_controller button').count(), 3);
      assert.equal(await page.locator('.overlayer').count(), 0);
    });
  }

  test('"+ Add Block" clears the selection; closing the picker leaves none', async () => {
    const { page } = await articleWith('Paragraph');
    await page.locator('.__block.__button').click();
    assert.equal(await page.locator('.__active, .__left_controller').count(), 0);
    await screenshot(page, 'block-picker');
    await page.locator('.overlayer').click({ force: true });
    assert.equal(await page.locator('.__show_left').count(), 1, 'a click on the overlay leaves the picker open');
    await page.locator('.__show_left .__close').click();
    assert.equal(await page.locator('.__show_left, .__active').count(), 0);
  });

  // Each case opens the sample article with a few more paragraphs (so it scrolls),
  // selects a block or none, and picks one or more types in a row.
  const insertions = [
    { name: 'with none selected, at the end', select: null, pick: ['Code'], at: 13 },
    { name: 'after the selected block', select: 1, pick: ['Code'], at: 2 },
    { name: 'after the last block, at the end', select: 12, pick: ['List'], at: 13 },
    { name: 'one after another, in the order picked', select: 2, pick: ['Code', 'List', 'Heading'], at: 3 },
  ];
  for (const { name, select, pick, at } of insertions) {
    test(`the picker inserts ${name}, and selects the new block`, async () => {
      const { page } = await editor({ width: 1024, height: 600 });
      const file = sampleArticle();
      for (let i = 0; i < 6; i++) file.push({ ...file[2], id: 1700000000100 + i, text: `More ${i}` });
      await openArticle(page, '/a.article', file);
      if (select !== null) await page.evaluate((i) => setBlock(document.querySelector('#app')._vnode.component.proxy.blocks[i]), select);
      const before = (await article(page)).map((b) => b.id);
      for (const label of pick) await pickBlock(page, label);
      const blocks = await article(page);
      const types = { Code: 'code', List: 'list', Heading: 'heading' };
      assert.deepEqual(blocks.slice(at, at + pick.length).map((b) => b.type), pick.map((label) => types[label]));
      assert.deepEqual(blocks.filter((b, i) => i < at || i >= at + pick.length).map((b) => b.id), before, 'the others keep their order');
      // The last one picked is selected (the sheet shows every record but the
      // metadata, in order), and shows in the workspace.
      const active = await page.evaluate(() => {
        const el = document.querySelector('.__block.__active');
        const r = el.getBoundingClientRect();
        const ws = document.querySelector('.__body').getBoundingClientRect();
        return { at: [...document.querySelectorAll('.__page .__block:not(.__button)')].indexOf(el) + 1,
          // The selected frame grows by 1% around its centre as it is marked.
          inSight: r.top >= ws.top - 5 && r.top < ws.bottom };
      });
      assert.deepEqual(active, { at: at + pick.length - 1, inSight: true });
    });
  }

  test('an empty list and table show their add boxes; items and rows are added unchosen', async () => {
    const { page } = await articleWith('List', 'Table', 'Paragraph');
    // Neither is selected, and both are empty: their boxes still show.
    assert.equal(await page.getByText('Add New Item').count(), 1);
    assert.equal(await page.getByText('+ Add Row').count(), 1);
    await page.getByText('Add New Item').click();
    await page.getByText('+ Add Row').click();
    const [, list, table] = await article(page);
    assert.deepEqual(list.list.map((i) => i.text), ['Type Here']);
    assert.equal(list.selected, '');
    assert.equal(table.data[0].row.length, 8);
    assert.equal(await page.locator('.__table td').count(), 4);
    assert.ok(await page.locator('.__table.__active').count(), 'the table is selected');
    // Not selected and not empty, the list hides its box.
    assert.equal(await page.getByText('Add New Item').count(), 0);
  });
});

describe('typing and selecting', { timeout: 180_000 }, () => {
  test('typing writes the element back into the record; a heading keeps plain text', async () => {
    const { page } = await articleWith('Heading', 'Paragraph', 'Code');
    const cases = [
      { index: 1, typed: ' <b>x</b>', field: 'Type Heading <b>x</b>' },
      { index: 2, typed: ' a<i>b', field: 'Type Paragraph Here a&lt;i&gt;b' },
      { index: 3, typed: ' // ok', field: '// Code Here // ok' },
    ];
    for (const { index, typed, field } of cases) {
      await page.locator(`._${index}_ #editor`).click();
      await page.keyboard.press('End');
      await page.keyboard.type(typed);
      assert.equal((await article(page))[index].text, field);
    }
    assert.equal(await page.locator('.__heading b').count(), 0, 'markup typed into a heading stays characters');
    await page.locator('._1_ #editor').click();
    await page.keyboard.press('End');
    await page.keyboard.press('Shift+Enter');
    await page.keyboard.type('next');
    assert.match((await article(page))[1].text, /x<\/b>\nnext/, 'a line break is a line feed');
  });

  // The editing engine keeps a line break of its own at the end of a heading whose
  // last line would be empty; it is not part of the text.
  test('a heading reads back without the line break the engine adds at its end', async () => {
    const { page } = await articleWith('Heading');
    const heading = page.locator('._1_ #editor');
    const text = async () => (await article(page))[1].text;
    const steps = [
      { keys: ['Control+a', 'Backspace'], text: '' },
      { type: 'Title', text: 'Title' },
      { keys: ['Shift+Enter'], text: 'Title\n' },
      { type: 'two', text: 'Title\ntwo' },
      { keys: ['Backspace', 'Backspace', 'Backspace'], text: 'Title\n' },
      { keys: ['Backspace'], text: 'Title' },
      { keys: Array(5).fill('Backspace'), text: '' },
    ];
    await heading.click();
    for (const { keys = [], type, text: expected } of steps) {
      for (const key of keys) await page.keyboard.press(key);
      if (type) await page.keyboard.type(type);
      assert.equal(await text(), expected, `after ${type || keys.join(', ')}`);
    }
    const saved = JSON.parse(await saveArticle(page));
    assert.equal(saved[1].text, '');
  });

  test('a click or the focus selects a block; one block shows toolbars', async () => {
    const { page } = await articleWith('Heading', 'Paragraph', 'Image');
    await page.locator('._1_').click();
    assert.ok(await page.locator('.__heading.__active').count());
    await page.locator('._2_ #editor').focus();
    assert.ok(await page.locator('.__paragraph.__active').count());
    assert.equal(await page.locator('.__active').count(), 1);
    assert.equal(await page.locator('.__left_controller').count(), 1);
    // A picture takes no pointer events of its own; a click on it selects its block.
    await page.locator('.__image img').click({ force: true });
    assert.ok(await page.locator('.__image.__active').count());
  });

  test('keyboard focus makes a list item or table cell the piece that input reaches', async () => {
    const { page } = await articleWith('List', 'Table');
    await page.getByText('Add New Item').click();
    await page.getByText('Add New Item').click();
    await page.getByText('+ Add Row').click();
    // Click the first item, then move on to the second with the keyboard.
    await page.locator('.__lists p').first().click();
    await page.keyboard.press('Tab');
    await page.keyboard.press('End');
    await page.keyboard.type('!');
    let [, list] = await article(page);
    assert.deepEqual(list.list.map((i) => i.text), ['Type Here', 'Type Here!']);
    assert.equal(list.selected.id, list.list[1].id);
    // The same for a table cell reached by Tab.
    await page.locator('.__table td').first().click();
    await page.keyboard.press('Tab');
    await page.keyboard.press('End');
    await page.keyboard.type('?');
    const [, , table] = await article(page);
    assert.deepEqual(table.data[0].row.slice(0, 3).map((c) => c.text), ['Type Here', 'Type Here?', 'Type Here']);
    assert.equal(table.row.id, table.data[0].id);
    assert.ok(await page.locator('.__table.__active tr[style*="border-left"]').count(), 'the row is marked');
  });

  test('typing in a list item or cell keeps the caret where it is', async () => {
    const { page } = await articleWith('List', 'Table');
    await page.getByText('Add New Item').click();
    await page.getByText('+ Add Row').click();
    for (const selector of ['.__lists p', '.__table td']) {
      await page.locator(selector).first().click();
      await page.keyboard.press('Home');
      await page.keyboard.type('abc');
    }
    const [, list, table] = await article(page);
    assert.equal(list.list[0].text, 'abcType Here');
    assert.equal(table.data[0].row[0].text, 'abcType Here');
  });

  test('a keystroke draws no block anew', async () => {
    const { page } = await articleWith('Paragraph', 'Heading', 'Paragraph');
    // Count the style lookups that drawing a block makes.
    await page.evaluate(() => {
      window.__draws = 0;
      for (const block of document.querySelector('#app')._vnode.component.proxy.blocks.slice(1)) {
        const own = Object.getPrototypeOf(block).getStyle;
        block.getStyle = function () { window.__draws++; return own.call(this); };
      }
    });
    await page.locator('._3_ #editor').focus();
    await page.keyboard.press('End');
    await page.evaluate(() => { window.__draws = 0; });
    await page.keyboard.type('quick typing');
    assert.equal(await page.evaluate(() => window.__draws), 0);
    assert.equal((await article(page))[3].text, 'Type Paragraph Herequick typing');
  });
});

describe('heading, paragraph and table settings', { timeout: 180_000 }, () => {
  test('heading level and whole-heading bold, italic and underline', async () => {
    const { page } = await articleWith('Heading');
    const heading = page.locator('._1_ #editor');
    await page.getByRole('button', { name: 'Heading level' }).click();
    await page.locator('.__left_controller').getByRole('button', { name: 'Close' }).click();
    assert.equal((await article(page))[1].level, 3, '"X" changes nothing');
    await page.getByRole('button', { name: 'Heading level' }).click();
    await page.getByRole('button', { name: 'Level 1' }).click();
    assert.match(await heading.getAttribute('style'), /font-size: 36px/);
    assert.equal(await page.getByRole('button', { name: 'Heading level' }).innerText(), 'H1');
    const toggles = [
      { name: 'Bold', field: 'bold', initially: true },
      { name: 'Italic', field: 'italic', initially: false },
      { name: 'Underline', field: 'underline', initially: false },
    ];
    for (const { name, field, initially } of toggles) {
      await page.getByRole('button', { name, exact: true }).click();
      assert.equal((await article(page))[1][field], !initially, name);
      await page.getByRole('button', { name, exact: true }).click();
      assert.equal((await article(page))[1][field], initially, `${name} twice`);
    }
    await page.getByRole('button', { name: 'Italic', exact: true }).click();
    assert.match(await heading.getAttribute('style'), /font-style: italic/);
  });

  test('paragraph font size', async () => {
    const { page } = await articleWith('Paragraph');
    await page.getByRole('button', { name: 'Font size' }).click();
    assert.deepEqual(await page.locator('.__left_controller button').allInnerTexts(),
      ['X', '12', '14', '16', '18', '24', '28', '32', '36']);
    await page.getByRole('button', { name: '24 pixels' }).click();
    assert.equal((await article(page))[1].fontSize, 24);
    assert.match(await page.locator('._1_ #editor').getAttribute('style'), /font-size: 24px/);
  });

  test('a column count redraws the table under a new id, still selected', async () => {
    const { page } = await articleWith('Table');
    await page.getByText('+ Add Row').click();
    for (const count of [2, 2, 8]) {
      const before = (await article(page))[1].id;
      await page.waitForFunction((id) => Date.now() > id, before);
      await page.getByRole('button', { name: 'Columns' }).click();
      await page.getByRole('button', { name: `${count} columns` }).click();
      const table = (await article(page))[1];
      assert.equal(table.columns, count);
      assert.ok(table.id > before, 'a new id');
      assert.equal(await page.locator('.__table td').count(), count);
      assert.ok(await page.locator('.__table.__active').count());
    }
  });
});

describe('toggle states shown', { timeout: 180_000 }, () => {
  // How a toolbar button looks: its fill and its ring.
  const look = (locator) => locator.evaluate((b) => {
    const s = getComputedStyle(b);
    return `${s.backgroundColor} ${s.boxShadow}`;
  });

  test("the heading's bold, italic and underline say and show whether they are on", async () => {
    const { page } = await editor();
    await openArticle(page, '/a.article', sampleArticle());
    await page.evaluate(() => setBlock(document.querySelector('#app')._vnode.component.proxy.blocks[1]));
    const button = (name) => page.locator('.__left_controller').getByRole('button', { name, exact: true });
    // The sample heading is bold only.
    const on = await look(button('Bold'));
    const off = await look(button('Italic'));
    assert.notEqual(on, off, 'on and off look different');
    for (const [name, field] of [['Bold', 'bold'], ['Italic', 'italic'], ['Underline', 'underline']]) {
      for (let press = 0; press < 2; press++) {
        const value = (await article(page))[1][field];
        assert.equal(await button(name).getAttribute('aria-pressed'), String(value), `${name} says ${value}`);
        assert.equal(await look(button(name)), value ? on : off, `${name} looks ${value ? 'on' : 'off'}`);
        await button(name).click();
      }
    }
  });

  // Each menu marks the block's current value as pressed, and only that one.
  const menus = [
    { index: 1, opener: 'Heading level', current: 'Level 2', other: 'Level 4', reopened: 'Heading level H4' },
    { index: 2, opener: 'Font size', current: '18 pixels', other: '28 pixels', reopened: 'Font size F28' },
    { index: 4, opener: 'Columns', current: '3 columns', other: '6 columns', reopened: 'Columns Col6' },
  ];
  for (const { index, opener, current, other, reopened } of menus) {
    test(`the ${opener.toLowerCase()} menu marks the current choice`, async () => {
      const { page } = await editor();
      await openArticle(page, '/a.article', sampleArticle());
      await page.evaluate((i) => setBlock(document.querySelector('#app')._vnode.component.proxy.blocks[i]), index);
      const pressed = () => page.locator('.__left_controller button[aria-pressed="true"]').evaluateAll(
        (els) => els.map((el) => el.getAttribute('aria-label')));
      await page.getByRole('button', { name: opener }).click();
      assert.deepEqual(await pressed(), [current]);
      const choices = page.locator('.__left_controller button[aria-pressed]');
      assert.ok(await choices.count() >= 6, 'every choice says whether it is current');
      assert.notEqual(await look(page.getByRole('button', { name: current })), await look(page.getByRole('button', { name: other })));
      await page.getByRole('button', { name: other }).click();
      await page.getByRole('button', { name: reopened }).click();
      assert.deepEqual(await pressed(), [other]);
    });
  }
});

describe('inline formatting of selected text', { timeout: 180_000 }, () => {
  const commands = [
    { name: 'Bold', markup: '<b>Paragraph</b>' },
    { name: 'Italic', markup: '<i>Paragraph</i>' },
    { name: 'Underline', markup: '<u>Paragraph</u>' },
    { name: 'Strike-through', markup: '<strike>Paragraph</strike>' },
    { name: 'Highlight', markup: /<span style="background-color: yellow;">Paragraph<\/span>/ },
    { name: 'Link', answer: 'https://example.org/', markup: '<a href="https://example.org/" target="_blank">Paragraph</a>' },
    { name: 'Link', answer: 'mailto:ann@example.org', markup: '<a href="mailto:ann@example.org" target="_blank">Paragraph</a>' },
  ];
  for (const { name, answer, markup } of commands) {
    test(`paragraph: ${name}${answer ? ` ${answer}` : ''} changes the markup only`, async () => {
      const { page } = await articleWith('Paragraph');
      await selectText(page, '._1_ #editor', 'Paragraph');
      let asked = null;
      page.once('dialog', (dialog) => { asked = [dialog.message(), dialog.defaultValue()]; dialog.accept(answer); });
      // A real press on the button: the selection must survive it.
      await page.getByRole('button', { name, exact: true }).click();
      const paragraph = (await article(page))[1];
      const expected = typeof markup === 'string' ? `Type ${markup} Here` : markup;
      if (typeof expected === 'string') assert.equal(paragraph.text, expected);
      else assert.match(paragraph.text, expected);
      assert.equal(await page.locator('._1_ #editor').innerHTML(), paragraph.text);
      assert.equal(paragraph.bold, false, 'the whole-paragraph flag stays');
      assert.equal(await page.evaluate(() => document.getSelection().toString()), '', 'the selection is cleared');
      if (answer) assert.deepEqual(asked, ['Enter a URL:', 'http://']);
    });
  }

  test('links other than web and mail addresses, and cancelled prompts, change nothing', async () => {
    const { page } = await articleWith('Paragraph');
    for (const answer of ['javascript:alert(1)', 'data:text/html,<b>x</b>', 'ftp://example.org/', 'http://', '', null]) {
      await selectText(page, '._1_ #editor', 'Paragraph');
      page.once('dialog', (dialog) => (answer === null ? dialog.dismiss() : dialog.accept(answer)));
      await page.getByRole('button', { name: 'Link', exact: true }).click();
      assert.equal((await article(page))[1].text, 'Type Paragraph Here', String(answer));
      assert.equal(await page.locator('._1_ #editor a').count(), 0);
      assert.equal(await page.evaluate(() => document.getSelection().toString()), 'Paragraph', 'the selection stays');
    }
  });

  // What each answer to the prompt becomes: the address the link gets, or a
  // notice that says why there is no link.
  const answers = [
    { answer: 'seals.example.com', href: 'https://seals.example.com' },
    { answer: '  www.example.org/path?q=1 ', href: 'https://www.example.org/path?q=1' },
    { answer: 'example.org:8080/x', href: 'https://example.org:8080/x' },
    { answer: '//cdn.example.org/a', href: 'https://cdn.example.org/a' },
    { answer: 'ann@example.org', href: 'mailto:ann@example.org' },
    { answer: 'HTTPS://Example.org/', href: 'HTTPS://Example.org/' },
    { answer: 'javascript:alert(1)', notice: /^Not linked: a link can go to a web \(http, https\) or mail \(mailto\) address, not to "javascript:alert\(1\)"$/ },
    { answer: 'ftp://example.org/', notice: /not to "ftp:\/\/example\.org\/"$/ },
    { answer: 'hello', notice: /^Not linked: "hello" is not a web or mail address$/ },
    { answer: 'http://', notice: /^Not linked: "http:\/\/" is not a web or mail address$/ },
    { answer: 'a b.example.org', notice: /is not a web or mail address$/ },
  ];
  test('an address without a scheme is made a web or mail link; anything else is refused with a notice', async () => {
    const { page } = await articleWith('Paragraph');
    for (const { answer, href, notice } of answers) {
      await page.evaluate(() => { document.querySelector('#app')._vnode.component.proxy.notices = []; });
      await selectText(page, '._1_ #editor', 'Paragraph');
      page.once('dialog', (dialog) => dialog.accept(answer));
      await page.getByRole('button', { name: 'Link', exact: true }).click();
      const text = (await article(page))[1].text;
      const shown = (await notices(page)).map((n) => n.message);
      if (href) {
        assert.equal(text, `Type <a href="${href}" target="_blank">Paragraph</a> Here`, answer);
        assert.deepEqual(shown, [], answer);
        await page.keyboard.press('Control+z');
      } else {
        assert.equal(text, 'Type Paragraph Here', answer);
        assert.equal(shown.length, 1, answer);
        assert.match(shown[0], notice);
      }
    }
  });

  // On a link, the prompt shows its address: a new one replaces it, an empty
  // answer takes the link away (its text stays), and a cancel changes nothing.
  const existing = [
    { answer: 'new.example.org/page', markup: 'Go <a href="https://new.example.org/page" target="_blank">there</a> now' },
    { answer: '', markup: 'Go there now' },
    { answer: null, markup: 'Go <a href="https://old.example.org/" target="_blank">there</a> now' },
    { answer: 'javascript:void(0)', markup: 'Go <a href="https://old.example.org/" target="_blank">there</a> now' },
  ];
  for (const { answer, markup } of existing) {
    for (const where of ['caret', 'selection']) {
      test(`a link under the ${where}, answered ${JSON.stringify(answer)}`, async () => {
        const { page } = await editor();
        const file = sampleArticle().slice(0, 3);
        file[2].text = 'Go <a href="https://old.example.org/" target="_blank">there</a> now';
        await openArticle(page, '/a.article', file);
        await page.evaluate(() => setBlock(document.querySelector('#app')._vnode.component.proxy.blocks[2]));
        if (where === 'selection') await selectText(page, '._2_ #editor', 'there');
        else {
          await selectText(page, '._2_ #editor', 'her');
          await page.evaluate(() => document.getSelection().collapseToStart());
        }
        let asked = null;
        page.once('dialog', (dialog) => {
          asked = dialog.defaultValue();
          return answer === null ? dialog.dismiss() : dialog.accept(answer);
        });
        await page.getByRole('button', { name: 'Link', exact: true }).click();
        assert.equal(asked, 'https://old.example.org/');
        assert.equal((await article(page))[2].text, markup);
        assert.equal(await page.locator('._2_ #editor').innerHTML(), markup);
      });
    }
  }

  test('a link shows its address under the pointer, and its markup stays as it was', async () => {
    const { page } = await editor();
    const file = sampleArticle().slice(0, 3);
    file[2].text = 'Read <a href="https://example.org/seals" target="_blank">about seals</a> or <a href="mailto:ann@example.org">write</a>.';
    await openArticle(page, '/a.article', file);
    const tip = (name) => page.getByText(name).evaluate((a) => getComputedStyle(a, '::after').content);
    assert.equal(await tip('about seals'), 'none', 'nothing shows before the pointer comes');
    await page.getByText('about seals').hover();
    assert.equal(await tip('about seals'), '"https://example.org/seals"');
    await page.getByText('write').hover();
    assert.equal(await tip('write'), '"mailto:ann@example.org"');
    assert.equal(await tip('about seals'), 'none');
    assert.equal(await page.locator('._2_ #editor').innerHTML(), file[2].text);
  });

  test('with nothing selected no prompt shows and nothing changes', async () => {
    const { page } = await articleWith('Paragraph');
    await page.locator('._1_ #editor').click();
    let prompted = false;
    page.on('dialog', (dialog) => { prompted = true; dialog.dismiss(); });
    for (const name of ['Bold', 'Link', 'Highlight']) await page.getByRole('button', { name, exact: true }).click();
    assert.equal(prompted, false);
    assert.equal((await article(page))[1].text, 'Type Paragraph Here');
  });

  test('a selection outside the toolbar\'s own element is left alone', async () => {
    const { page } = await articleWith('Paragraph', 'Paragraph');
    await page.locator('._2_ #editor').click();
    await selectText(page, '._1_ #editor', 'Paragraph');
    await page.evaluate(() => setBlock(document.querySelector('#app')._vnode.component.proxy.blocks[2]));
    await page.getByRole('button', { name: 'Bold', exact: true }).click();
    assert.equal(await page.locator('._1_ #editor b').count(), 0);
    const [, first, second] = await article(page);
    assert.deepEqual([first.text, second.text], ['Type Paragraph Here', 'Type Paragraph Here']);
  });

  test('list: the chosen item is formatted; without a chosen item nothing changes', async () => {
    const { page } = await articleWith('List');
    await page.getByText('Add New Item').click();
    await page.getByText('Add New Item').click();
    await page.locator('.__lists p').nth(1).click();
    await selectText(page, '.__lists li:nth-child(2) p', 'Here');
    await page.getByRole('button', { name: 'Italic', exact: true }).click();
    let [, list] = await article(page);
    assert.deepEqual(list.list.map((i) => i.text), ['Type Here', 'Type <i>Here</i>']);
    await selectText(page, '.__lists li:nth-child(1) p', 'Type');
    await page.evaluate(() => { document.querySelector('#app')._vnode.component.proxy.blocks[1].selected = ''; });
    for (const name of ['Bold', 'Underline', 'Strike-through']) await page.getByRole('button', { name, exact: true }).click();
    [, list] = await article(page);
    assert.deepEqual(list.list.map((i) => i.text), ['Type Here', 'Type <i>Here</i>']);
    assert.equal(await page.locator('.__lists p').first().innerHTML(), 'Type Here');
  });

  test('table: the cell is formatted, a link keeps the selection, and a selection outside its cells does nothing', async () => {
    const { page } = await articleWith('Table', 'Paragraph');
    await page.locator('div.__table:not(.__block)').click();
    await page.getByText('+ Add Row').click();
    await page.locator('.__table td').nth(1).click();
    await selectText(page, '.__table td:nth-child(2)', 'Type');
    await page.getByRole('button', { name: 'Bold', exact: true }).click();
    assert.equal(await page.evaluate(() => document.getSelection().toString()), '');
    await selectText(page, '.__table td:nth-child(2)', 'Here');
    page.once('dialog', (dialog) => dialog.accept('https://example.org/t'));
    await page.getByRole('button', { name: 'Link', exact: true }).click();
    assert.equal(await page.evaluate(() => document.getSelection().toString()), 'Here', 'a link keeps the selection');
    let table = (await article(page))[1];
    assert.equal(table.data[0].row[1].text, '<b>Type</b> <a href="https://example.org/t" target="_blank">Here</a>');
    assert.equal(table.selected.text, table.data[0].row[1].text);
    // Text selected in the paragraph while the table's toolbar shows.
    await selectText(page, '._2_ #editor', 'Paragraph');
    await page.evaluate(() => setBlock(document.querySelector('#app')._vnode.component.proxy.blocks[1]));
    await page.getByRole('button', { name: 'Underline', exact: true }).click();
    assert.equal(await page.locator('._2_ #editor u').count(), 0);
    table = (await article(page))[1];
    assert.equal(table.data[0].row[1].text, '<b>Type</b> <a href="https://example.org/t" target="_blank">Here</a>');
  });
});

describe('removing list items and table rows', { timeout: 180_000 }, () => {
  // The list's items and the table's rows, with the view's choice fields.
  const cases = [
    { kind: 'list', label: 'List', add: 'Add New Item', button: 'Remove item', piece: (i) => `.__lists li:nth-child(${i}) p`,
      pieces: (record) => record.list.map((item) => item.text), shown: '.__lists li' },
    { kind: 'table', label: 'Table', add: '+ Add Row', button: 'Remove row', piece: (i) => `.__table tr:nth-child(${i}) td:nth-child(2)`,
      pieces: (record) => record.data.map((row) => row.row[1].text), shown: '.__table tr' },
  ];
  for (const c of cases) {
    test(`${c.kind}: "${c.button}" takes the chosen one out as one step, and is off while none is chosen`, async () => {
      const { page } = await articleWith(c.label);
      for (let i = 0; i < 3; i++) await page.getByText(c.add).click();
      const button = page.getByRole('button', { name: c.button });
      assert.equal(await button.isDisabled(), true, 'nothing chosen yet');
      for (let i = 1; i <= 3; i++) {
        await page.locator(c.piece(i)).click();
        await page.keyboard.press('End');
        await page.keyboard.type(` ${i}`);
      }
      await page.locator(c.piece(2)).click();
      const before = await article(page);
      await button.click();
      const after = await article(page);
      assert.deepEqual(c.pieces(after[1]), ['Type Here 1', 'Type Here 3']);
      assert.equal(await page.locator(c.shown).count(), 2);
      assert.deepEqual([await page.locator(c.piece(1)).innerText(), await page.locator(c.piece(2)).innerText()], ['Type Here 1', 'Type Here 3']);
      assert.equal(await button.isDisabled(), true, 'the removed one was the chosen one');
      await page.keyboard.press('Control+z');
      assert.deepEqual(await article(page), before, 'undo puts it back, chosen');
      await page.keyboard.press('Control+Shift+z');
      assert.deepEqual(await article(page), after, 'redo takes it out again');
    });
  }
});

describe('moving and deleting from the toolbar', { timeout: 180_000 }, () => {
  test('moves keep the selection; deleting leaves none', async () => {
    const { page } = await articleWith('Heading', 'Paragraph', 'Code');
    const order = async () => (await article(page)).slice(1).map((b) => b.type);
    await page.locator('._2_').click();
    const cases = [
      { button: 'Move up', order: ['paragraph', 'heading', 'code'] },
      { button: 'Move up', order: ['paragraph', 'heading', 'code'] },
      { button: 'Move down', order: ['heading', 'paragraph', 'code'] },
      { button: 'Move down', order: ['heading', 'code', 'paragraph'] },
      { button: 'Move down', order: ['heading', 'code', 'paragraph'] },
    ];
    for (const { button, order: expected } of cases) {
      await page.getByRole('button', { name: button }).click();
      assert.deepEqual(await order(), expected, button);
      assert.ok(await page.locator('.__paragraph.__active').count(), 'the moved block stays selected');
    }
    await page.getByRole('button', { name: 'Delete block' }).click();
    assert.deepEqual(await order(), ['heading', 'code']);
    assert.equal(await page.locator('.__active, .__left_controller, .__right_controller').count(), 0);
  });
});

describe('long articles', { timeout: 180_000 }, () => {
  test('a block moved across a hundred-block boundary keeps its text, its place and its selection', async () => {
    const { page } = await editor();
    const file = [sampleArticle()[0]];
    for (let i = 1; i <= 150; i++) file.push({ ...sampleArticle()[5], id: 1800000000000 + i, text: `line ${i}` });
    await openArticle(page, '/long.article', file);
    await page.locator('._100_').scrollIntoViewIfNeeded();
    await page.locator('._100_ #editor').click();
    await page.keyboard.press('End');
    await page.keyboard.type(' moved');
    await page.getByRole('button', { name: 'Move up' }).click();
    await page.getByRole('button', { name: 'Move up' }).click();
    const texts = (await article(page)).map((b) => b.text);
    assert.deepEqual(texts.slice(97, 102), ['line 97', 'line 100 moved', 'line 98', 'line 99', 'line 101']);
    assert.equal(await page.locator('._98_ #editor').innerText(), 'line 100 moved');
    assert.equal(await page.locator('.__code.__active').count(), 1);
    assert.ok(await page.locator('.__active ._98_').count(), 'the toolbars moved with the block');
    // The toolbars hang outside the frame and must not be clipped away.
    // Away from the floating action bar, which stands above the sheet.
    await page.locator('._98_').evaluate((el) => el.scrollIntoView({ block: 'center' }));
    const box = await page.getByRole('button', { name: 'Move up' }).boundingBox();
    const hit = await page.evaluate(({ x, y }) => document.elementFromPoint(x, y)?.closest('button')?.getAttribute('aria-label'),
      { x: box.x + box.width / 2, y: box.y + box.height / 2 });
    assert.equal(hit, 'Move up');
  });
});

describe('pictures and the metadata drawer', { timeout: 180_000 }, () => {
  // A real one-pixel picture, so the screenshots show it.
  const png = [...Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==', 'base64')];

  test('"Choose picture" embeds the chosen file in the picture block', async () => {
    const { page } = await articleWith('Image');
    await page.evaluate((bytes) => {
      window.__fake.files['/home/ann/photo.jpg'] = { bytes };
      window.__fake.openAnswers.push('/home/ann/photo.jpg');
    }, png);
    await page.getByRole('button', { name: 'Choose picture' }).click();
    const expected = 'data:image/png;base64,' + Buffer.from(png).toString('base64');
    // The record takes the data URL; the view shows the bytes read, through an
    // object URL, and the picture decodes from it.
    await page.waitForFunction(() => document.querySelector('.__image img').getAttribute('src').startsWith('blob:'));
    await page.waitForFunction(() => document.querySelector('.__image img').naturalWidth === 1);
    assert.equal((await article(page))[1].url, expected);
    const [pick] = await page.evaluate(() => window.__fake.calls.filter((c) => c.op === 'pickOpenPath'));
    assert.deepEqual(pick.args[0], { multiple: false, filters: [{ name: 'Image', extensions: ['png', 'jpeg', 'jpg', 'gif', 'webp'] }] });
    // Undo shows the picture before; redo the bytes again.
    const shown = await page.locator('.__image img').getAttribute('src');
    await page.keyboard.press('Control+z');
    await page.waitForFunction(() => document.querySelector('.__image img').getAttribute('src') === '/assets/img/placeholder.png');
    await page.keyboard.press('Control+Shift+z');
    await page.waitForFunction((src) => document.querySelector('.__image img').getAttribute('src') === src, shown);
    // The object URL goes with its block.
    await page.evaluate(() => {
      window.__revoked = [];
      const revoke = URL.revokeObjectURL;
      URL.revokeObjectURL = (url) => { window.__revoked.push(url); revoke.call(URL, url); };
    });
    await page.evaluate(() => window.deleteBlock(1));
    await page.locator('.__image').waitFor({ state: 'detached' });
    assert.deepEqual(await page.evaluate(() => window.__revoked), [shown]);
  });

  // A click on the default picture, or Enter or Space with the focus on it, chooses
  // a picture as the toolbar's button does; a chosen picture only selects its block.
  const presses = [
    { how: 'a click', press: (page) => page.locator('.__image .__picture').click() },
    { how: 'Enter', press: async (page) => { await page.locator('.__image .__picture').focus(); await page.keyboard.press('Enter'); } },
    { how: 'Space', press: async (page) => { await page.locator('.__image .__picture').focus(); await page.keyboard.press(' '); } },
  ];
  for (const { how, press } of presses) {
    test(`${how} on the default picture chooses a picture; on a chosen one it only selects`, async () => {
      const { page } = await articleWith('Image', 'Paragraph');
      const picks = () => page.evaluate(() => window.__fake.calls.filter((c) => c.op === 'pickOpenPath').map((c) => c.args[0]));
      assert.equal(await page.getByRole('button', { name: 'Default picture, press to choose a picture' }).count(), 1);
      await page.evaluate((bytes) => {
        window.__fake.files['/home/ann/seal.png'] = { bytes };
        window.__fake.openAnswers.push('/home/ann/seal.png');
      }, png);
      await press(page);
      const expected = 'data:image/png;base64,' + Buffer.from(png).toString('base64');
      await page.waitForFunction(() => document.querySelector('.__image img').naturalWidth === 1);
      assert.deepEqual(await picks(), [{ multiple: false, filters: [{ name: 'Image', extensions: ['png', 'jpeg', 'jpg', 'gif', 'webp'] }] }]);
      assert.equal((await article(page))[1].url, expected);
      assert.equal(await page.locator('.__image.__active').count(), 1, 'the picture block is selected');
      // Now a picture of the user's: no longer a button, and a click only selects.
      assert.equal(await page.locator('.__image .__picture').getAttribute('role'), null);
      await page.locator('._2_ #editor').click();
      await page.locator('.__image .__picture').click();
      assert.equal(await page.locator('.__image.__active').count(), 1);
      assert.equal((await picks()).length, 1, 'no second dialog');
    });
  }

  // A picture of a few megabytes: noise does not compress, so the file is big and
  // takes its time to decode. Made in the page, put in the fake file system and
  // held there until the test lets the read finish.
  async function offerBigPicture(page, path) {
    return page.evaluate((path) => {
      const canvas = document.createElement('canvas');
      canvas.width = 1200;
      canvas.height = 1000;
      const context = canvas.getContext('2d');
      const pixels = context.createImageData(canvas.width, canvas.height);
      for (let i = 0; i < pixels.data.length; i++) pixels.data[i] = i % 4 === 3 ? 255 : Math.random() * 256;
      context.putImageData(pixels, 0, 0);
      const url = canvas.toDataURL('image/png');
      window.__fake.files[path] = { base64: url.slice(url.indexOf(',') + 1) };
      window.__fake.openAnswers.push(path);
      window.__fake.hold(path);
      return url;
    }, path);
  }

  const places = [
    { name: 'a picture block', scope: '.__image', button: 'Choose picture', field: (blocks) => blocks[1].url,
      open: async () => {} },
    { name: 'the featured picture', scope: '.__drawer', button: 'Set Featured', field: (blocks) => blocks[0].featured,
      open: (page) => page.getByRole('button', { name: 'Edit Meta' }).click() },
  ];
  for (const place of places) {
    test(`${place.name} shows that it is loading while the file is read and until it is decoded`, async () => {
      const { page } = await articleWith('Image');
      await place.open(page);
      const url = await offerBigPicture(page, '/home/ann/big.png');
      assert.ok(url.length > 2e6, `a picture of ${url.length} characters`);
      const before = place.field(await article(page));
      // The moment the note leaves, what the picture shows.
      await page.evaluate((scope) => {
        const root = document.querySelector(scope);
        window.__whenGone = null;
        const watch = new MutationObserver((changes) => {
          const gone = changes.some((c) => [...c.removedNodes].some((n) => n.nodeType === 1 && n.matches('[role="status"]')));
          if (!gone || window.__whenGone) return;
          const img = root.querySelector('img');
          window.__whenGone = { src: img.getAttribute('src'), complete: img.complete, width: img.naturalWidth };
          watch.disconnect();
        });
        watch.observe(root, { childList: true, subtree: true });
      }, place.scope);
      await page.getByRole('button', { name: place.button }).click();
      const note = page.locator(`${place.scope} [role="status"]`, { hasText: 'Loading picture' });
      await note.waitFor();
      assert.equal(await page.locator(`${place.scope} [aria-busy="true"]`).count(), 1);
      assert.equal(place.field(await article(page)), before, 'the record waits for the whole file');
      await page.evaluate(() => window.__fake.release('/home/ann/big.png'));
      await note.waitFor({ state: 'detached' });
      const whenGone = await page.evaluate(() => window.__whenGone);
      const embedded = `data:image/png;base64,${url.slice(url.indexOf(',') + 1)}`;
      assert.equal(place.field(await article(page)), embedded);
      const shown = await page.locator(`${place.scope} img`).evaluate((img) => [img.complete, img.naturalWidth]);
      assert.deepEqual(shown, [true, 1200]);
      // The note goes only once the new picture (1200 pixels wide) can be drawn: the
      // record's data URL, or (in a picture block) the bytes read, through an object URL.
      assert.ok(whenGone.src === embedded || whenGone.src.startsWith('blob:'), whenGone.src.slice(0, 40));
      assert.deepEqual({ complete: whenGone.complete, width: whenGone.width }, { complete: true, width: 1200 });
    });
  }

  test('a picture that cannot be read stops loading and says why', async () => {
    const { page } = await articleWith('Image');
    await offerBigPicture(page, '/home/ann/big.png');
    await page.getByRole('button', { name: 'Choose picture' }).click();
    const note = page.locator('.__image [role="status"]', { hasText: 'Loading picture' });
    await note.waitFor();
    await page.evaluate(() => {
      window.__fake.failures['/home/ann/big.png'] = '/home/ann/big.png: permission denied';
      window.__fake.release('/home/ann/big.png');
    });
    await note.waitFor({ state: 'detached' });
    assert.equal((await article(page))[1].url, '/assets/img/placeholder.png');
    assert.ok((await notices(page)).some((n) => n.message === 'Could not read the picture: /home/ann/big.png: permission denied'));
  });

  test('the drawer edits the metadata record and embeds the featured picture', async () => {
    const { page } = await articleWith();
    await page.getByRole('button', { name: 'Edit Meta' }).click();
    assert.equal(await page.locator('.__drawer.__show').count(), 1);
    assert.equal(await page.locator('.__drawer img').getAttribute('src'), '');
    const fields = [
      { label: 'Title', value: 'My title', field: 'title' },
      { label: 'Summary', value: 'Line one\nline two', field: 'summary' },
      { label: 'Author', value: 'Ann', field: 'author' },
      { label: 'Categories (separate with ",")', value: 'news, tech,', field: 'categories' },
    ];
    for (const { label, value, field } of fields) {
      await page.getByLabel(label, { exact: true }).fill(value);
      assert.equal((await article(page))[0][field], value, label);
    }
    await page.locator('.overlayer').click({ force: true });
    assert.equal(await page.locator('.__drawer.__show').count(), 1, 'a click on the overlay leaves it open');
    await page.evaluate((bytes) => {
      window.__fake.files['/p.png'] = { bytes };
      window.__fake.openAnswers.push('/p.png');
    }, png);
    await page.getByRole('button', { name: 'Set Featured' }).click();
    const expected = 'data:image/png;base64,' + Buffer.from(png).toString('base64');
    await page.waitForFunction((src) => document.querySelector('.__drawer img').getAttribute('src') === src, expected);
    assert.equal((await article(page))[0].featured, expected);
    await screenshot(page, 'drawer');
    await page.getByRole('button', { name: 'Done' }).click();
    assert.equal(await page.locator('.__drawer.__show, .overlayer').count(), 0);
  });
});

describe('pasting', { timeout: 180_000 }, () => {
  // A paste as the browser hands it over: plain text, and markup when given.
  async function paste(page, text, html = null) {
    await page.evaluate(([text, html]) => {
      const data = new DataTransfer();
      data.setData('text/plain', text);
      if (html !== null) data.setData('text/html', html);
      document.activeElement.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
    }, [text, html]);
  }

  test('plain text goes in literally; a heading and a field take the plain text even beside markup', async () => {
    const { page } = await articleWith('Paragraph', 'Heading');
    await page.locator('._1_ #editor').click();
    await page.keyboard.press('End');
    await paste(page, ' <b>bold</b> & <img src=x onerror=alert(1)>');
    await page.locator('._2_ #editor').click();
    await page.keyboard.press('End');
    await paste(page, ' <i>tilt</i>', '<b>formatted</b>');
    await page.getByRole('button', { name: 'Edit Meta' }).click();
    await page.getByLabel('Title').focus();
    await paste(page, '<u>Title</u>', '<b>formatted</b>');
    const [meta, paragraph, heading] = await article(page);
    assert.equal(paragraph.text, 'Type Paragraph Here &lt;b&gt;bold&lt;/b&gt; &amp; &lt;img src=x onerror=alert(1)&gt;');
    assert.equal(heading.text, 'Type Heading <i>tilt</i>');
    assert.equal(meta.title, '<u>Title</u>');
    assert.equal(await page.locator('.__page b, .__page i, .__page img').count(), 0);
  });

  // Clipboard markup, and what a block whose text is markup keeps of it.
  const clips = [
    { name: "the editor's own copy",
      html: "<meta charset='utf-8'><span style=\"color: rgb(52, 52, 52); font-weight: 400;\">Some </span><b style=\"color: rgb(52, 52, 52);\">bold</b>" +
        '<span style="font-style: normal;"> and </span><i style="font-size: 18px;">tilted</i><span> </span>' +
        '<a href="https://x.org/" target="_blank" style="color: rgb(14, 81, 173);">link</a> <span style="background-color: yellow; font-size: 18px;">lit</span> ' +
        '<u style="color: red">under</u> <strike>gone</strike> <a href="mailto:ann@example.org">mail</a>',
      kept: 'Some <b>bold</b> and <i>tilted</i> <a href="https://x.org/" target="_blank">link</a> <span style="background-color: yellow;">lit</span> ' +
        '<u>under</u> <strike>gone</strike> <a href="mailto:ann@example.org" target="_blank">mail</a>' },
    { name: "a word processor's styled spans and paragraphs",
      html: '<p style="margin:0"><span style="font-weight:700">Bold</span> and <span style="font-style:italic">tilted</span></p>\n' +
        '<p><span style="text-decoration:underline">Second</span> <strong>line</strong> <em>here</em> <s>old</s></p>',
      kept: '<b>Bold</b> and <i>tilted</i><br><u>Second</u> <b>line</b> <i>here</i> <strike>old</strike>' },
    { name: 'headings, tables, pictures, fonts and other links',
      html: '<h1 style="color:red">Big</h1><table><tr><td>a</td><td>b</td></tr></table><img src="/assets/img/placeholder.png" alt="pic">' +
        '<font size="7" color="red">font</font> <a href="/local">local</a> <a href="javascript:alert(1)">js</a> <code>x = 1</code>',
      kept: 'Big<br>a b<br>font local js x = 1' },
  ];
  const holders = [
    { name: 'paragraph', label: 'Paragraph', element: '._1_ #editor', text: (b) => b.text },
    { name: 'list item', label: 'List', element: '.__lists p', text: (b) => b.list[0].text },
    { name: 'table cell', label: 'Table', element: '.__table td', text: (b) => b.data[0].row[0].text },
  ];
  for (const holder of holders) {
    test(`a ${holder.name} keeps the editor's own formatting of pasted markup, and the rest as text`, async () => {
      const { page } = await articleWith(holder.label);
      if (holder.label === 'List') await page.getByText('Add New Item').click();
      if (holder.label === 'Table') await page.getByText('+ Add Row').click();
      for (const clip of clips) {
        await page.locator(holder.element).first().click();
        await page.keyboard.press('Control+a');
        await paste(page, 'plain form', clip.html);
        const kept = holder.text((await article(page))[1]);
        assert.equal(kept, clip.kept, clip.name);
        assert.equal(await page.locator(holder.element).first().innerHTML(), kept, `${clip.name}: the page shows the record`);
      }
    });
  }

  test('copy and paste inside the editor keeps bold, italic and links, but not in a heading or code', async () => {
    const { page, context, server } = await editor();
    await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: server.url });
    const file = sampleArticle();
    file[2].text = 'Some <b>bold</b>, <i>tilted</i> and <a href="https://example.org/" target="_blank">linked</a> words';
    await openArticle(page, '/a.article', file);
    await page.locator('._2_ #editor').click();
    await page.keyboard.press('Control+a');
    await page.keyboard.press('Control+c');
    const targets = [
      { element: '.__lists li:first-child p', text: (blocks) => blocks[3].list[0].text, kept: `first ${file[2].text}` },
      { element: '.__table td:first-child', text: (blocks) => blocks[4].data[0].row[0].text, kept: `a ${file[2].text}` },
      { element: '._1_ #editor', text: (blocks) => blocks[1].text, kept: 'The heading Some bold, tilted and linked words' },
      { element: '._5_ #editor', text: (blocks) => blocks[5].text, kept: 'let x = 1; Some bold, tilted and linked words' },
    ];
    for (const { element, text, kept } of targets) {
      await page.locator(element).click();
      await page.keyboard.press('End');
      await page.keyboard.type(' ');
      await page.keyboard.press('Control+v');
      assert.equal(text(await article(page)), kept, element);
    }
  });

  test('a paste with no editable element focused does nothing', async () => {
    const { page } = await articleWith('Paragraph');
    await page.locator('.__float').click({ position: { x: 1, y: 1 } });
    await paste(page, 'stray', '<b>stray</b>');
    assert.equal((await article(page))[1].text, 'Type Paragraph Here');
    assert.equal(await page.getByText('stray').count(), 0);
  });
});

describe('screenshot', { timeout: 180_000 }, () => {
  test('a full article at 1200 by 800', async () => {
    const { page } = await editor({ width: 1200, height: 800, clock: true });
    const sample = sampleArticle();
    sample[2].text = 'Articles are built from <b>blocks</b>: headings, paragraphs, lists, tables, code and pictures. ' +
      'Select text to make it <i>italic</i>, <u>underlined</u>, <span style="background-color: yellow;">highlighted</span> ' +
      'or a <a href="https://example.org/" target="_blank">link</a>.';
    await openArticle(page, '/docs.article', sample);
    await page.locator('._2_').click();
    // Let the notices expire and the selected frame finish its transition.
    await page.clock.runFor(3500);
    await page.waitForTimeout(600);
    await screenshot(page, 'article');
    // The README's picture comes from the real program's window; this page-only
    // picture replaces it only when asked to.
    if (process.env.VELTO_UPDATE_SCREENSHOT) {
      await page.screenshot({ path: new URL('../../docs/screenshot.png', import.meta.url).pathname });
    }
  });

  // The toolbars' states and commands, a link's address and a picture on its way,
  // at the narrow band and the two usual window sizes.
  for (const [width, height] of [[760, 600], [1024, 800], [1200, 800]]) {
    test(`toolbars, a link's address and a loading picture at ${width} by ${height}`, async () => {
      const { page } = await editor({ width, height });
      const size = `${width}x${height}`;
      const sample = sampleArticle();
      sample[2].text = 'Some <b>bold</b> words and <a href="https://example.org/seals" target="_blank">a link</a>.';
      await openArticle(page, '/docs.article', sample);
      await page.evaluate(() => { document.querySelector('#app')._vnode.component.proxy.notices = []; });
      const select = async (i) => {
        await page.evaluate((i) => setBlock(document.querySelector('#app')._vnode.component.proxy.blocks[i]), i);
        await page.waitForFunction(() => document.getAnimations().every((a) => a.playState !== 'running'));
      };
      await select(1);
      assert.equal(await page.getByRole('button', { name: 'Bold', exact: true }).getAttribute('aria-pressed'), 'true');
      await screenshot(page, `heading-toolbar-${size}`);
      await page.locator('.__lists li:first-child p').click();
      await page.waitForFunction(() => document.getAnimations().every((a) => a.playState !== 'running'));
      assert.equal(await page.getByRole('button', { name: 'Remove item' }).isEnabled(), true);
      await screenshot(page, `list-toolbar-${size}`);
      await page.getByText('a link').hover();
      await screenshot(page, `link-address-${size}`);
      await select(6);
      await page.locator('.__image').evaluate((el) => el.scrollIntoView({ block: 'center' }));
      await page.evaluate((bytes) => {
        window.__fake.files['/home/ann/seal.png'] = { bytes };
        window.__fake.openAnswers.push('/home/ann/seal.png');
        window.__fake.hold('/home/ann/seal.png');
      }, [...Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==', 'base64')]);
      await page.getByRole('button', { name: 'Choose picture' }).click();
      const note = page.locator('.__image [role="status"]');
      await note.waitFor();
      await screenshot(page, `picture-loading-${size}`);
      await page.evaluate(() => window.__fake.release('/home/ann/seal.png'));
      await note.waitFor({ state: 'detached' });
    });
  }
});
