// An article file is input from anywhere. Its markup must show its formatting
// but run nothing, and nothing in it may make the page fetch from outside.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { useEditor, openArticle, article, saveArticle, pickBlock, offerFile, notices } from './editor-steps.mjs';

const editor = useEditor();
const far = 'http://203.0.113.7';

// Every trick sets window.__ran when it runs, and every remote address points at
// a documentation address that the harness reports when it is asked for.
const attacks = [
  '<script>window.__ran = "script"</script>',
  // A broken embedded picture fails at once, so a kept onerror would run.
  '<img src="data:image/png;base64,AAAA" onerror="window.__ran = \'onerror\'">',
  `<img src="${far}/pixel.png" onload="window.__ran = 'onload'">`,
  `<img srcset="${far}/a.png 1x, ${far}/b.png 2x">`,
  '<svg onload="window.__ran = \'svg\'"><circle r="4"></circle></svg>',
  `<svg><image href="${far}/i.png"></image><use xlink:href="${far}/u.svg#a"></use><rect fill="url(${far}/p.svg#f)" width="4" height="4"></rect></svg>`,
  '<a href="javascript:window.__ran = \'href\'">js link</a>',
  '<a href="  java\tscript:window.__ran = 1">spaced</a>',
  `<a href="${far}/page" ping="${far}/ping">tracked</a>`,
  `<iframe src="${far}/frame"></iframe><iframe srcdoc="<script>parent.__ran = 'srcdoc'</script>"></iframe>`,
  `<object data="${far}/o.swf"></object><embed src="${far}/e.swf">`,
  `<form action="${far}/f"><button formaction="${far}/b">go</button></form>`,
  `<video poster="${far}/poster.png" src="${far}/v.mp4"></video><audio src="${far}/a.mp3"></audio>`,
  `<div style="background-image: url(${far}/bg.png)">bg</div><span style="background: u\\72l(${far}/esc.png)">esc</span>`,
  `<table background="${far}/t.png"><tbody><tr><td>cell</td></tr></tbody></table>`,
  `<style>@import "${far}/s.css"; body { background: url(${far}/b.png) }</style>`,
  `<link rel="stylesheet" href="${far}/l.css"><base href="${far}/"><meta http-equiv="refresh" content="0; url=${far}/">`,
  '<details open ontoggle="window.__ran = \'toggle\'">d</details>',
  `<img src="//203.0.113.7/proto.png"><img src="/\\203.0.113.7/slash.png">`,
  '<div onmouseover="window.__ran = \'hover\'" onclick="window.__ran = \'click\'">hover me</div>',
];
const hostile = attacks.join(' ');
const formatting = '<b>bold</b> <i>italic</i> <u>under</u> <strike>struck</strike> ' +
  '<span style="background-color: yellow;">lit</span> <a href="https://example.org/" target="_blank">link</a>';

function hostileArticle() {
  return [
    { id: 1, summary: '', featured: `${far}/featured.png`, author: '', categories: '', title: '', type: 'meta' },
    { placeholder: 'Type Heading', id: 2, text: '<img src="data:image/png;base64,AAAA" onerror="window.__ran = \'heading\'">', level: 2, bold: true, italic: false, underline: false, type: 'heading' },
    { placeholder: 'Type Paragraph Here', id: 3, text: `${formatting} ${hostile}`, fontSize: 16, bold: false, italic: false, underline: false, isSelected: false, type: 'paragraph' },
    { placeholder: '// Code Here', id: 4, text: hostile, type: 'code' },
    { placeholder: 'Type Paragraph', list: [{ text: `${formatting} ${hostile}`, id: 5 }], id: 6, selected: '', style: 'none', type: 'list' },
    { placeholder: 'Type Paragraph', columns: 2, id: 7, data: [{ row: [{ text: hostile }, { text: formatting }, ...Array(6).fill({ text: '' })], id: 8 }], type: 'table', selected: '', row: '' },
    { placeholder: 'Type Paragraph', url: `${far}/picture.png`, id: 9, width: 320, height: 320, type: 'image' },
    { placeholder: 'Type Paragraph', url: 'javascript:window.__ran = "url"', id: 10, width: 320, height: 320, type: 'image' },
  ];
}

describe('a hostile article', { timeout: 180_000 }, () => {
  test('shows its formatting, runs nothing and fetches nothing from outside', async () => {
    const { page, foreignRequests } = await editor();
    const file = hostileArticle();
    await openArticle(page, '/hostile.article', file);
    // Touch everything a handler could wait for.
    await page.getByText('hover me').first().hover();
    await page.getByText('hover me').first().click();
    await page.getByRole('button', { name: 'Edit Meta' }).click();
    await page.getByRole('button', { name: 'Done' }).click();
    await page.locator('.__image').first().click();
    await page.waitForLoadState('networkidle');

    assert.equal(await page.evaluate(() => window.__ran), undefined);
    assert.deepEqual(foreignRequests, []);

    const sheet = page.locator('.__page');
    const found = await sheet.evaluate((root) => {
      const all = [...root.querySelectorAll('*')];
      return {
        handlers: all.flatMap((el) => [...el.attributes].filter((a) => a.name.startsWith('on')).map((a) => `${el.localName}.${a.name}`)),
        banned: all.filter((el) => ['script', 'iframe', 'object', 'embed', 'form', 'style', 'link', 'base', 'meta'].includes(el.localName)).map((el) => el.localName),
        scriptLinks: all.filter((el) => /script:/i.test(el.getAttribute('href') || '')).length,
      };
    });
    assert.deepEqual(found, { handlers: [], banned: [], scriptLinks: 0 });
    // The formatting survives in the paragraph, the list item and the cell.
    for (const selector of ['._2_ #editor', '.__lists p', '.__table td:nth-child(2)']) {
      const html = await page.locator(selector).first().innerHTML();
      for (const piece of ['<b>bold</b>', '<i>italic</i>', '<u>under</u>', '<strike>struck</strike>',
        '<span style="background-color: yellow;">lit</span>', '<a href="https://example.org/" target="_blank">link</a>']) {
        assert.ok(html.includes(piece), `${selector} keeps ${piece}`);
      }
    }
    // The heading is plain text; remote and script pictures show nothing.
    assert.equal(await page.locator('._1_ #editor').innerText(), file[1].text);
    assert.deepEqual(await page.locator('.__image img').evaluateAll((els) => els.map((el) => el.getAttribute('src'))), ['', '']);
    assert.equal(await page.locator('.__drawer img').getAttribute('src'), '');
  });

  test('the records stay as the file gave them until the user edits them', async () => {
    const { page } = await editor();
    const file = hostileArticle();
    await openArticle(page, '/hostile.article', file);
    const saved = JSON.parse(await saveArticle(page));
    assert.deepEqual(saved.map((b) => b.text ?? b.url ?? b.featured), file.map((b) => b.text ?? b.url ?? b.featured));
    assert.deepEqual(saved[4].list, file[4].list);
    assert.deepEqual(saved[5].data, file[5].data);
  });

  // Markup made only of the editor's own formatting is shown as it stands; each of
  // these is one step away from it, alone in its block, and must still be cleaned.
  test("markup one step from the editor's own formatting is still cleaned", async () => {
    const { page, foreignRequests } = await editor();
    const own = '<b>b</b><i>i</i><u>u</u><div>d<br></div><a href="https://example.org/a?b=1" target="_blank">web</a> <a href="mailto:x@example.org">mail</a>';
    const nearMisses = [
      '<b onclick="window.__ran = \'b\'">b</b>',
      '<B ONCLICK="window.__ran = \'upper\'">B</B>',
      '<a href="javascript:window.__ran = \'js\'" target="_blank">js</a>',
      '<a href="https://example.org/" onclick="window.__ran = \'extra\'">extra</a>',
      '<a href="https://example.org/"onclick="window.__ran = \'glued\'">glued</a>',
      '<a href="https://example.org/&quot; onclick=&quot;window.__ran = 1">entity</a>',
      '<a href="https://example.org/ onclick=window.__ran=1">blank</a>',
      `<a href="${far}/x" target="_blank" ping="${far}/ping">ping</a>`,
      '<b>fine</b><img src="data:image/png;base64,AAAA" onerror="window.__ran = \'img\'">',
      '<div><!-- --><img src="data:image/png;base64,AAAA" onerror="window.__ran = \'comment\'"></div>',
    ];
    const file = hostileArticle().slice(0, 1);
    const texts = [own, ...nearMisses];
    texts.forEach((text, i) => file.push({ placeholder: 'Type Paragraph Here', id: 100 + i, text, fontSize: 16, bold: false,
      italic: false, underline: false, isSelected: false, type: 'paragraph' }));
    await openArticle(page, '/near.article', file);
    await page.waitForLoadState('networkidle');
    for (const name of ['b', 'B', 'js', 'extra', 'glued', 'entity', 'blank', 'ping']) {
      await page.getByText(name, { exact: true }).first().click();
    }

    assert.equal(await page.evaluate(() => window.__ran), undefined);
    assert.deepEqual(foreignRequests, []);
    const shown = await page.locator('.__paragraph #editor').evaluateAll((els) => els.map((el) => ({
      html: el.innerHTML,
      handlers: [...el.querySelectorAll('*')].flatMap((e) => [...e.attributes].filter((a) => a.name.startsWith('on')).map((a) => a.name)),
      scriptLinks: [...el.querySelectorAll('a')].filter((a) => /script:/i.test(a.getAttribute('href') || '')).length,
      pings: el.querySelectorAll('[ping]').length,
    })));
    assert.equal(shown[0].html, own);
    assert.deepEqual(shown.map(({ handlers, scriptLinks, pings }) => handlers.length + scriptLinks + pings), texts.map(() => 0));
  });

  test('app pictures and embedded pictures still show', async () => {
    const { page } = await editor();
    const dot = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';
    const file = hostileArticle().slice(0, 1);
    file[0].featured = dot;
    file.push({ placeholder: 'Type Paragraph Here', id: 11, text: `<img src="${dot}" alt="dot"> <img src="/assets/img/placeholder.png" alt="app">`, fontSize: 16, bold: false, italic: false, underline: false, isSelected: false, type: 'paragraph' });
    await openArticle(page, '/fine.article', file);
    await pickBlock(page, 'Image');
    assert.deepEqual(await page.locator('._1_ #editor img').evaluateAll((els) => els.map((el) => el.getAttribute('src'))),
      [dot, '/assets/img/placeholder.png']);
    assert.equal(await page.locator('.__image img').getAttribute('src'), '/assets/img/placeholder.png');
    assert.equal(await page.locator('.__drawer img').getAttribute('src'), dot);
    assert.deepEqual((await article(page))[0].featured, dot);
  });
});

// Ways for markup or CSS to reach the page other than a block's text as a file gives it.
describe('the paths around the cleaner', { timeout: 180_000 }, () => {
  const paragraphOf = (text, extra = {}) => ({ placeholder: 'Type Paragraph Here', id: 40, text, fontSize: 16,
    bold: false, italic: false, underline: false, isSelected: false, type: 'paragraph', ...extra });

  test('markup dropped on a text block goes in as plain text', async () => {
    const { page, foreignRequests } = await editor();
    await openArticle(page, '/drop.article', [hostileArticle()[0], paragraphOf('Drop here')]);
    // Another program's drag, played here by an element outside the sheet that offers
    // rich markup and its plain form, as a browser or word processor does.
    await page.evaluate((far) => {
      const source = document.createElement('div');
      source.id = 'drag-source';
      source.draggable = true;
      source.textContent = 'drag me';
      source.style.cssText = 'position: absolute; left: 10px; top: 10px; z-index: 9999';
      source.addEventListener('dragstart', (e) => {
        e.dataTransfer.setData('text/html', `<iframe src="${far}/frame"></iframe><img src="${far}/drop.png">` +
          `<form action="${far}/f"><input></form><div style="position: fixed; inset: 0">cover</div><b>dropped words</b>`);
        e.dataTransfer.setData('text/plain', 'dropped words');
      });
      document.body.appendChild(source);
    }, far);
    await page.locator('#drag-source').dragTo(page.locator('._1_ #editor'));
    await page.waitForFunction(() => document.querySelector('._1_ #editor').textContent.includes('dropped words'));
    const html = await page.locator('._1_ #editor').innerHTML();
    assert.doesNotMatch(html, /<(iframe|img|form|input|div)/i);
    const text = (await article(page))[1].text;
    assert.match(text, /dropped words/);
    assert.doesNotMatch(text, /<(iframe|img|form|input|div)|fixed/i);
    assert.deepEqual(foreignRequests, []);
  });

  test('CSS escapes in presentation attributes do not smuggle an address', async () => {
    const { page, foreignRequests } = await editor();
    const painted = [
      `<rect width="9" height="9" fill="u\\72l(${far}/fill.svg#p)"></rect>`,
      `<rect width="9" height="9" filter="\\75rl(${far}/filter.svg#f)"></rect>`,
      `<rect width="9" height="9" mask="u\\000072l(${far}/mask.svg#m)"></rect>`,
      `<rect width="9" height="9" clip-path="\\55 RL(${far}/clip.svg#c)"></rect>`,
      `<rect width="9" height="9" stroke="u\\rl(${far}/stroke.svg#s)"></rect>`,
      `<line x2="9" y2="9" stroke="black" marker-end="u\\72l(${far}/marker.svg#k)"></line>`,
    ];
    await openArticle(page, '/paint.article', [hostileArticle()[0], paragraphOf(`<svg width="60" height="9">${painted.join('')}</svg> paint`)]);
    await page.waitForLoadState('networkidle');
    assert.deepEqual(foreignRequests, []);
    const kept = await page.locator('._1_ #editor svg *').evaluateAll((els) =>
      els.flatMap((el) => [...el.attributes].filter((a) => a.value.includes('\\')).map((a) => a.name)));
    assert.deepEqual(kept, []);
  });

  test('style-making fields from a file cannot add CSS of their own', async () => {
    const { page, foreignRequests } = await editor();
    const file = [
      hostileArticle()[0],
      paragraphOf('sized', { id: 41, fontSize: `16px; background-image: url(${far}/size.png)` }),
      paragraphOf('cover', { id: 42, fontSize: '18px; position: fixed; inset: 0; z-index: 99' }),
      paragraphOf('fine', { id: 43, fontSize: 24 }),
      { placeholder: 'Type Heading', id: 44, text: 'level', level: '1; background: url(http://203.0.113.7/h.png)', bold: true, italic: false, underline: false, type: 'heading' },
      { placeholder: 'Type Paragraph', list: [{ text: 'item', id: 45 }], id: 46, selected: '', style: `disc; background: url(${far}/l.png)`, type: 'list' },
    ];
    await openArticle(page, '/style.article', file);
    await page.waitForLoadState('networkidle');
    assert.deepEqual(foreignRequests, []);
    const shown = await page.locator('.__text #editor').evaluateAll((els) => els.map((el) => {
      const style = getComputedStyle(el);
      return [el.textContent, style.fontSize, style.position, style.backgroundImage];
    }));
    assert.deepEqual(shown.slice(0, 3), [['sized', '16px', 'static', 'none'], ['cover', '16px', 'static', 'none'], ['fine', '24px', 'static', 'none']]);
    // The records keep what the file held, so it saves back as it was.
    const saved = JSON.parse(await saveArticle(page));
    assert.deepEqual(saved.map((b) => b.fontSize ?? b.level ?? b.style), file.map((b) => b.fontSize ?? b.level ?? b.style));
  });

  test("a value in the framework's ref shape is refused, so the size limit holds", async () => {
    const { page } = await editor();
    for (const [name, text] of [['long', { __v_isRef: true, value: 'x'.repeat(1_000_001) }], ['short', { __v_isRef: true, value: '<b>hidden</b>' }]]) {
      await offerFile(page, `/${name}.article`, JSON.stringify([hostileArticle()[0], paragraphOf(text)]));
      await page.getByRole('button', { name: 'Open Blocks' }).click();
      await page.waitForFunction(() => document.querySelector('.__popups .__error'));
      assert.match((await notices(page)).find((n) => n.kind === '__error').message, /^Could not open: block 2 of the file/);
      assert.equal(await page.locator('.__page').count(), 0);
      await page.evaluate(() => { document.querySelector('#app')._vnode.component.proxy.notices.splice(0); });
    }
  });
});
