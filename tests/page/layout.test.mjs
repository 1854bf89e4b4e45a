// Layout tests: what the stylesheet does to the real page. Geometry of the three
// width bands, stacking of panels over the rest of the view, the looks that a
// later rule must win, and the shipped font.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, launchBrowser, openEditor, screenshot } from './harness.mjs';
import { openArticle, sampleArticle } from './editor-steps.mjs';

let server;
let browser;

before(async () => {
  server = await startServer();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.close();
});

// Opens the editor, runs the body and closes the context again. A page that
// logged an error or threw fails the test, whatever the body checked.
async function withEditor(options, body) {
  const session = await openEditor(browser, server, options);
  try {
    await body(session.page);
    assert.deepEqual(session.errors, [], 'the page logged errors');
    assert.deepEqual(session.foreignRequests, [], 'the page asked for something outside the page tree');
  } finally {
    await session.context.close();
  }
}

// Waits until no CSS transition or animation is running, so that what is
// measured is where things come to rest (frames scale, panels slide).
async function settle(page) {
  await page.waitForFunction(
    () => document.getAnimations().every((a) => a.playState !== 'running'),
    null, { timeout: 5000 });
}

async function createArticle(page) {
  await page.getByRole('button', { name: 'Create Blocks' }).click();
  await page.waitForSelector('.__page');
}

async function addSelectedBlock(page, type) {
  await page.evaluate(async (t) => {
    await window.addBlock(-1, t);
    window.selectBlock();
  }, type);
  await page.waitForSelector(`.__active.__${type} .__right_controller button`);
  await settle(page);
}

// Tells which element is on top at the centre of the element that `selector`
// names; `owners` are selectors of elements that may hold the hit.
function topAtCentre(page, selector, owners) {
  return page.evaluate(({ selector, owners }) => {
    const target = document.querySelector(selector);
    if (!target) return { missing: selector };
    const r = target.getBoundingClientRect();
    const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
    return { owner: owners.find((o) => hit && hit.closest(o)) ?? null, hit: hit && hit.outerHTML.slice(0, 80) };
  }, { selector, owners });
}

const HEIGHT = 800;

// One row per window width, at both sides of each band's edge. `sheetShare` is
// the sheet's width as a share of the workspace before the 720px cap, and
// `minShare` its least height as a share of the workspace's; `drawerShare` is an
// open drawer's width as a share of the window. Toolbars stand `beside` the frame
// in columns, `outside` it by a share of the frame's width, or `below` its content
// in a row of their own, where they cover none of its text.
// At the medium band's lower edge the sheet is nearly as wide as the window, so
// columns that stand 7% outside the frame reach past both window edges and their
// buttons cannot be hit there (`columnsInView: false`).
const bands = [
  { width: 1025, band: 'wide', sheetShare: 0.8, top: 50, minShare: 0.9, centred: true,
    toolbars: 'beside', outside: 0.10, button: 30, drawerShare: 0.33 },
  { width: 1024, band: 'medium', sheetShare: 1, top: 20, minShare: 1, centred: true,
    toolbars: 'beside', outside: 0.07, button: 30, drawerShare: 0.33 },
  { width: 768, band: 'medium', sheetShare: 1, top: 20, minShare: 1, centred: true,
    toolbars: 'beside', outside: 0.07, button: 30, drawerShare: 0.33, columnsInView: false },
  { width: 767, band: 'narrow', sheetShare: 1, top: 0, minShare: 1, centred: false,
    toolbars: 'below', button: 32, drawerShare: 0.9 },
  { width: 480, band: 'narrow', sheetShare: 1, top: 0, minShare: 1, centred: false,
    toolbars: 'below', button: 32, drawerShare: 0.9 },
];

describe('width bands', () => {
  for (const row of bands) {
    test(`${row.width}px (${row.band}): sheet, toolbar columns and drawer`, async () => {
      await withEditor({ width: row.width, height: HEIGHT }, async (page) => {
        await createArticle(page);
        await addSelectedBlock(page, 'paragraph');
        await screenshot(page, `layout-${row.width}`);

        const m = await page.evaluate(() => {
          const workspace = document.querySelector('.__body');
          const ws = workspace.getBoundingClientRect();
          const sheet = document.querySelector('.__page').getBoundingClientRect();
          const frame = document.querySelector('.__active');
          // Layout offsets, not client rectangles: the selected frame is scaled
          // by 1%, and the columns' percentages are of its unscaled width.
          const within = (el) => {
            let x = 0; let y = 0; let e = el;
            while (e && e !== frame) {
              x += e.offsetLeft; y += e.offsetTop; e = e.offsetParent;
              if (e && e !== frame) { x += e.clientLeft; y += e.clientTop; }
            }
            return e === frame ? { left: x, right: x + el.offsetWidth, top: y, bottom: y + el.offsetHeight } : null;
          };
          const column = (selector) => {
            const el = frame.querySelector(selector);
            const buttons = [...el.querySelectorAll('button')];
            const first = buttons[0].getBoundingClientRect();
            const hit = document.elementFromPoint(first.left + first.width / 2, first.top + first.height / 2);
            return {
              ...within(el),
              backing: getComputedStyle(el).backgroundColor,
              sizes: [...new Set(buttons.map((b) => `${b.offsetWidth}x${b.offsetHeight}`))],
              heights: [...new Set(buttons.map((b) => b.offsetHeight))],
              narrowest: Math.min(...buttons.map((b) => b.offsetWidth)),
              clipped: buttons.filter((b) => b.scrollWidth > b.clientWidth).map((b) => b.getAttribute('aria-label')),
              reachable: buttons[0].contains(hit),
            };
          };
          return {
            workspace: { left: ws.left, top: ws.top, width: workspace.clientWidth, height: workspace.clientHeight },
            content: within(frame.querySelector('.__content')),
            sheet: { left: sheet.left - ws.left, top: sheet.top - ws.top, width: sheet.width, height: sheet.height },
            frameWidth: frame.clientWidth,
            left: column('.__left_controller'),
            right: column('.__right_controller'),
          };
        });

        const ws = m.workspace.width;
        const sheetWidth = Math.min(720, row.sheetShare * ws);
        assert.ok(Math.abs(m.sheet.width - sheetWidth) <= 1, `sheet width ${m.sheet.width}, want ${sheetWidth}`);
        const left = row.centred ? (ws - sheetWidth) / 2 : 0;
        assert.ok(Math.abs(m.sheet.left - left) <= 1, `sheet left ${m.sheet.left}, want ${left}`);
        assert.ok(Math.abs(m.sheet.top - row.top) <= 1, `sheet top ${m.sheet.top}, want ${row.top}`);
        // One short block: the sheet stands at its minimum height.
        const minHeight = row.minShare * m.workspace.height;
        assert.ok(Math.abs(m.sheet.height - minHeight) <= 1, `sheet height ${m.sheet.height}, want ${minHeight}`);

        const fw = m.frameWidth;
        for (const col of [m.left, m.right]) {
          assert.equal(col.backing, 'rgba(0, 0, 0, 0)');
          assert.deepEqual(col.clipped, [], 'every face fits its button');
          if (row.columnsInView !== false) {
            assert.ok(col.reachable, 'the first toolbar button is on top at its own centre');
          }
        }
        if (row.toolbars === 'beside') {
          const gap = row.outside * fw;
          assert.ok(Math.abs(m.left.left - -gap) <= 1, `left column at ${m.left.left}, want ${-gap} of frame ${fw}`);
          assert.ok(Math.abs(m.right.right - (fw + gap)) <= 1, `right column ends at ${m.right.right}, want ${fw + gap}`);
          for (const col of [m.left, m.right]) {
            assert.equal(col.top, 0, 'a column stands level with the frame top');
            assert.deepEqual(col.sizes, [`${row.button}x${row.button}`]);
          }
        } else {
          // A row under the content, inside the frame: the type's buttons from the
          // left, move and delete at the right.
          assert.equal(m.left.top, m.right.top, 'one row');
          assert.ok(m.left.top >= m.content.bottom, `the row starts at ${m.left.top}, under the content ending at ${m.content.bottom}`);
          assert.ok(m.left.left >= 0 && m.right.right <= fw, `the row lies in the frame: ${m.left.left}..${m.right.right} of ${fw}`);
          assert.ok(m.right.left > m.left.right, 'move and delete stand right of the type\'s buttons');
          for (const col of [m.left, m.right]) {
            assert.deepEqual(col.heights, [row.button]);
            assert.ok(col.narrowest >= row.button, `buttons at least ${row.button}px wide`);
          }
        }

        await page.getByRole('button', { name: 'Edit Meta' }).click();
        await page.waitForSelector('.__drawer.__show');
        await settle(page);
        const drawer = await page.evaluate(() => {
          const r = document.querySelector('.__drawer').getBoundingClientRect();
          return { width: r.width, right: r.right, top: r.top, height: r.height, window: innerWidth };
        });
        assert.ok(Math.abs(drawer.width - row.drawerShare * drawer.window) <= 1,
          `drawer ${drawer.width}px wide in a ${drawer.window}px window`);
        assert.ok(Math.abs(drawer.right - drawer.window) <= 1, 'the open drawer meets the right edge');
        assert.equal(drawer.top, 0);
        assert.equal(drawer.height, HEIGHT);
      });
    });
  }
});

describe('stacking', () => {
  // With a panel open, the overlay lies over the floating action bar and the
  // notices, and the panel over its overlay. A point that falls on the panel
  // itself counts as covered as well.
  const cases = [
    { name: 'no panel open', open: null, panel: null },
    { name: 'metadata drawer', open: (page) => page.getByRole('button', { name: 'Edit Meta' }).click(), panel: '.__drawer' },
    { name: 'block picker', open: (page) => page.locator('.__button').click(), panel: '.__drawer_left' },
  ];

  for (const c of cases) {
    test(c.name, async () => {
      await withEditor({}, async (page) => {
        await createArticle(page);
        await addSelectedBlock(page, 'heading');
        if (c.open) {
          await c.open(page);
          await page.waitForSelector(`${c.panel}.${c.panel === '.__drawer' ? '__show' : '__show_left'}`);
          await settle(page);
          await screenshot(page, `stacking-${c.panel.slice(1)}`);
          const own = await topAtCentre(page, c.panel, [c.panel, '.overlayer']);
          assert.equal(own.owner, c.panel, `the panel is under ${own.hit}`);
        }

        // A fresh notice, looked at in the same turn, so its timer cannot take it away first.
        const hits = await page.evaluate(async (panel) => {
          await window.addNotice('Stacking probe', 2);
          const deadline = Date.now() + 2000;
          let notice;
          while (!(notice = [...document.querySelectorAll('.__notification')].find((n) => n.textContent.includes('Stacking probe')))) {
            if (Date.now() > deadline) return null;
            await new Promise((r) => setTimeout(r, 10));
          }
          const owners = ['.__float', '.__popups', '.overlayer', panel].filter(Boolean);
          const at = (el) => {
            const r = el.getBoundingClientRect();
            const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
            return owners.find((o) => hit && hit.closest(o)) ?? (hit && hit.outerHTML.slice(0, 80));
          };
          return { float: at(document.querySelector('.__float')), notice: at(notice) };
        }, c.panel);
        assert.ok(hits, 'the probe notice did not show');

        if (!c.open) {
          // The workspace fills the window; its own stacking level keeps it below both.
          assert.deepEqual(hits, { float: '.__float', notice: '.__popups' });
        } else {
          for (const [what, owner] of Object.entries(hits)) {
            assert.ok(owner === '.overlayer' || owner === c.panel, `${what} is not covered: ${owner}`);
          }
          assert.ok(Object.values(hits).includes('.overlayer'), 'the overlay covers nothing outside the panel');
        }
      });
    });
  }
});

describe('looks that a later or narrower rule must win', () => {
  test('home-screen buttons show the light look, at rest and under the pointer', async () => {
    await withEditor({}, async (page) => {
      const looks = {
        rest: { backgroundColor: 'rgb(255, 255, 255)', color: 'rgb(9, 158, 242)',
          borderTopColor: 'rgba(9, 158, 242, 0.5)', boxShadow: 'rgb(9, 158, 242) 3px 5px 7px 0px' },
        hover: { backgroundColor: 'rgb(9, 158, 242)', color: 'rgb(255, 255, 255)',
          borderTopColor: 'rgb(9, 158, 242)', boxShadow: 'rgba(0, 0, 0, 0.25) 3px 5px 7px 0px' },
      };
      const read = (name) => page.getByRole('button', { name }).evaluate((b) => {
        const s = getComputedStyle(b);
        return { backgroundColor: s.backgroundColor, color: s.color, borderTopColor: s.borderTopColor,
          boxShadow: s.boxShadow, textAlign: s.textAlign };
      });
      for (const name of ['Create Blocks', 'Open Blocks']) {
        await page.mouse.move(0, 0);
        await settle(page);
        assert.deepEqual(await read(name), { ...looks.rest, textAlign: 'center' }, `${name} at rest`);
        await page.getByRole('button', { name }).hover();
        await settle(page);
        assert.deepEqual(await read(name), { ...looks.hover, textAlign: 'center' }, `${name} under the pointer`);
      }
      await screenshot(page, 'home');
    });
  });

  test('a notice is a white box whose left border tells its status', async () => {
    await withEditor({}, async (page) => {
      const borders = await page.evaluate(async () => {
        await Promise.all([window.addNotice('ok', 1), window.addNotice('careful', 2), window.addNotice('failed', 3)]);
        await new Promise((r) => setTimeout(r, 50));
        const look = (cls) => {
          const s = getComputedStyle(document.querySelector(cls));
          return { border: `${s.borderLeftStyle} ${s.borderLeftWidth} ${s.borderLeftColor}`, background: s.backgroundColor };
        };
        return { 1: look('.__success'), 2: look('.__warn'), 3: look('.__error') };
      });
      const white = 'rgb(255, 255, 255)';
      assert.deepEqual(borders, {
        1: { border: 'solid 3px rgb(0, 128, 0)', background: white },
        2: { border: 'solid 3px rgb(51, 51, 51)', background: white },
        3: { border: 'solid 3px rgb(255, 0, 0)', background: white },
      });
    });
  });

  test('an unsupported block is a dashed grey box inside an ordinary block frame', async () => {
    await withEditor({}, async (page) => {
      await page.evaluate(() => {
        window.__fake.openAnswers.push('/tmp/odd.article');
        window.__fake.files['/tmp/odd.article'] = JSON.stringify([
          { type: 'meta', id: 1, title: '', summary: '', author: '', categories: '', featured: '' },
          { type: 'quote', id: 2, text: 'kept as it is' },
        ]);
      });
      await page.getByRole('button', { name: 'Open Blocks' }).click();
      const box = page.getByText('Unsupported block: quote');
      await box.waitFor();
      await box.click();
      await page.waitForSelector('.__block.__active');
      await settle(page);
      const look = await box.evaluate((inner) => {
        const frame = inner.closest('.__block');
        const s = getComputedStyle(inner);
        const f = getComputedStyle(frame);
        return {
          box: `${s.borderTopStyle} ${s.borderLeftStyle} ${s.color}`,
          frame: `${f.borderLeftStyle} ${f.borderLeftWidth} ${f.borderLeftColor}`,
        };
      });
      assert.match(look.box, /^dashed dashed rgb\((\d+), \1, \1\)$/, 'grey text in a dashed frame');
      assert.equal(look.frame, 'solid 5px rgb(9, 158, 242)', 'the selected frame keeps its accent border');
    });
  });

  test('keyboard focus on a button shows a ring', async () => {
    await withEditor({}, async (page) => {
      const create = page.getByRole('button', { name: 'Create Blocks' });
      for (let i = 0; i < 10 && !(await create.evaluate((b) => b === document.activeElement)); i++) {
        await page.keyboard.press('Tab');
      }
      const ring = await create.evaluate((b) => {
        const s = getComputedStyle(b);
        return { focused: b === document.activeElement, style: s.outlineStyle, width: parseFloat(s.outlineWidth) };
      });
      assert.equal(ring.focused, true, 'Tab reaches "Create Blocks"');
      assert.notEqual(ring.style, 'none');
      assert.ok(ring.width >= 2, `outline ${ring.width}px wide`);
    });
  });
});

describe('pictures', () => {
  test('the default picture is served whole, and a click on it selects its block', async () => {
    await withEditor({}, async (page) => {
      await createArticle(page);
      await page.evaluate(() => window.addBlock(-1, 'image'));
      const img = page.locator('.__image img');
      await img.waitFor();
      await page.waitForFunction(() => document.querySelector('.__image img').complete);
      const size = await img.evaluate((i) => [i.naturalWidth, i.naturalHeight]);
      assert.deepEqual(size, [487, 354]);
      assert.equal(await page.locator('.__image.__active').count(), 0, 'not selected before the click');

      const box = await img.boundingBox();
      const x = box.x + box.width / 2;
      const y = box.y + box.height / 2;
      // The picture takes no pointer events, so the hit lands on the wrapper behind it.
      const hit = await page.evaluate(([px, py]) => document.elementFromPoint(px, py).tagName, [x, y]);
      assert.notEqual(hit, 'IMG');
      await page.mouse.click(x, y);
      await page.waitForSelector('.__image.__active', { timeout: 2000 });
    });
  });
});

describe('font', () => {
  test('League Spartan ships with the page and is what the text is set in', async () => {
    await withEditor({}, async (page) => {
      const result = await page.evaluate(async () => {
        await document.fonts.ready;
        const faces = {};
        for (const weight of ['400', '500', '700']) {
          const loaded = await document.fonts.load(`${weight} 16px "League Spartan"`);
          faces[weight] = loaded.map((f) => `${f.family} ${f.weight} ${f.status}`);
        }
        // The same words in the page's family and in the bare fallback: equal
        // widths would mean the fallback face is what is really drawn.
        const probe = (family) => {
          const span = document.createElement('span');
          span.textContent = 'Velto Editor keeps every block';
          span.style.cssText = `font: 700 64px ${family}; position: absolute; white-space: nowrap`;
          document.body.append(span);
          const w = span.getBoundingClientRect().width;
          span.remove();
          return w;
        };
        const title = document.querySelector('.__home strong');
        return {
          faces,
          family: getComputedStyle(title).fontFamily,
          page: probe(getComputedStyle(document.documentElement).fontFamily),
          fallback: probe('sans-serif'),
        };
      });
      for (const weight of ['400', '500', '700']) {
        assert.deepEqual(result.faces[weight], [`League Spartan ${weight} loaded`]);
        assert.ok(server.requests.includes(`/assets/fonts/league-spartan-latin-${weight}-normal.woff2`));
      }
      assert.equal(result.family, '"League Spartan", sans-serif');
      assert.notEqual(Math.round(result.page), Math.round(result.fallback), 'text drawn in the fallback face');
    });
  });
});

// The window sizes every check below is made at, from the narrow band up.
const SIZES = [{ width: 760, height: 600 }, { width: 1024, height: 800 }, { width: 1200, height: 800 }];
const sizeName = ({ width, height }) => `${width}x${height}`;

// An article long enough to scroll at every size, ending in a paragraph whose
// text runs over several lines.
function longArticle() {
  const file = sampleArticle();
  for (let i = 0; i < 6; i++) file.push({ ...file[2], id: 1700000000100 + i, text: `Filler paragraph ${i}` });
  file.push({ ...file[2], id: 1700000000200, text: 'The last paragraph runs on for a while, so that its last line reaches across the whole sheet. '.repeat(4) });
  return file;
}

// Opens `file` and takes the notices away at once: they leave by themselves after
// a while, and what is measured here is what stays.
async function openQuietly(page, file) {
  await openArticle(page, '/article.article', file);
  await page.evaluate(() => { document.querySelector('#app')._vnode.component.proxy.notices = []; });
}

const selectIndex = (page, i) => page.evaluate((i) => setBlock(document.querySelector('#app')._vnode.component.proxy.blocks[i]), i);

// Whether the element `selector` names is on top at its centre and at its
// corners (inset by 3px), and lies inside the window.
function reachable(page, selector) {
  return page.evaluate((selector) => {
    const el = typeof selector === 'string' ? document.querySelector(selector) : null;
    if (!el) return { missing: selector };
    const r = el.getBoundingClientRect();
    const points = [[r.left + r.width / 2, r.top + r.height / 2], [r.left + 3, r.top + 3], [r.right - 3, r.top + 3],
      [r.left + 3, r.bottom - 3], [r.right - 3, r.bottom - 3]];
    const covered = points.map(([x, y]) => document.elementFromPoint(x, y))
      .filter((hit) => !hit || !el.contains(hit)).map((hit) => (hit ? hit.outerHTML.slice(0, 60) : 'outside the window'));
    return { covered, inWindow: r.top >= 0 && r.left >= 0 && r.bottom <= innerHeight && r.right <= innerWidth };
  }, selector);
}

describe('the floating bar', () => {
  for (const size of SIZES) {
    test(`${sizeName(size)}: the bar covers no block, text or toolbar`, async () => {
      await withEditor(size, async (page) => {
        const file = longArticle();
        await openQuietly(page, file);
        const last = file.length - 1;
        const m = await page.evaluate(() => {
          const bar = document.querySelector('.__float').getBoundingClientRect();
          const ws = document.querySelector('.__body').getBoundingClientRect();
          return { barTop: bar.top, workspaceBottom: ws.bottom };
        });
        assert.ok(m.barTop >= m.workspaceBottom, `the bar (from ${m.barTop}) stands below the workspace (to ${m.workspaceBottom})`);

        // Scrolled to the end: the last block, its last line and "+ Add Block" show whole.
        await page.evaluate(() => { const ws = document.querySelector('.__body'); ws.scrollTop = ws.scrollHeight; });
        for (const selector of [`._${last}_ #editor`, '.__block.__button']) {
          assert.deepEqual(await reachable(page, selector), { covered: [], inWindow: true }, selector);
        }
        // A lower block's move-down button, brought down to the workspace's bottom edge.
        await selectIndex(page, last - 1);
        await page.waitForSelector('.__active .__right_controller button');
        await settle(page);
        await page.getByRole('button', { name: 'Move down' }).evaluate((b) => b.scrollIntoView({ block: 'end' }));
        assert.deepEqual(await reachable(page, '.__active .__right_controller button:last-child'), { covered: [], inWindow: true });
        await screenshot(page, `float-bar-${sizeName(size)}`);
      });
    });
  }
});

describe('panels taller than the window', () => {
  const cases = [
    ...SIZES.map((size) => ({ size, panel: '.__drawer', open: (page) => page.getByRole('button', { name: 'Edit Meta' }).click(),
      last: (page) => page.getByRole('button', { name: 'Done' }) })),
    { size: { width: 760, height: 360 }, panel: '.__drawer_left', open: (page) => page.locator('.__block.__button').click(),
      last: (page) => page.locator('.__options button', { hasText: 'Image' }) },
  ];
  for (const c of cases) {
    test(`${c.panel === '.__drawer' ? 'metadata drawer' : 'block picker'} at ${sizeName(c.size)}: wheel and Tab reach its last control`, async () => {
      await withEditor(c.size, async (page) => {
        await openQuietly(page, longArticle());
        await c.open(page);
        await page.waitForSelector(`${c.panel}.${c.panel === '.__drawer' ? '__show' : '__show_left'}`);
        await settle(page);
        const scrolls = () => page.evaluate((panel) => ({
          panel: document.querySelector(panel).scrollTop, workspace: document.querySelector('.__body').scrollTop,
        }), c.panel);
        const last = c.last(page);
        const lastSelector = await last.evaluate((el) => { el.dataset.probe = 'last'; return '[data-probe="last"]'; });
        assert.deepEqual((await reachable(page, lastSelector)).inWindow, false, 'the last control starts out of sight');

        // The wheel over the panel scrolls the panel, and only the panel.
        const behind = (await scrolls()).workspace;
        const box = await page.locator(c.panel).boundingBox();
        await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
        for (let i = 0; i < 6; i++) await page.mouse.wheel(0, 400);
        await page.waitForFunction((panel) => {
          const el = document.querySelector(panel);
          return el.scrollTop + el.clientHeight >= el.scrollHeight - 1;
        }, c.panel);
        assert.equal((await scrolls()).workspace, behind, 'the page behind stays where it was');
        assert.deepEqual(await reachable(page, lastSelector), { covered: [], inWindow: true });
        if (c.panel === '.__drawer') await screenshot(page, `drawer-${sizeName(c.size)}`);

        // From the top again, Tab walks to the last control, each in view as it gets the focus.
        await page.evaluate((panel) => { document.querySelector(panel).scrollTop = 0; }, c.panel);
        await page.locator(`${c.panel} .__close`).focus();
        const seen = [];
        for (let i = 0; i < 20 && !(await last.evaluate((el) => el === document.activeElement)); i++) {
          await page.keyboard.press('Tab');
          seen.push(await page.evaluate(() => {
            const el = document.activeElement;
            const r = el.getBoundingClientRect();
            return { what: el.id || el.textContent.trim().slice(0, 20), inWindow: r.top >= 0 && r.bottom <= innerHeight };
          }));
        }
        assert.ok(await last.evaluate((el) => el === document.activeElement), `Tab reaches the last control: ${JSON.stringify(seen)}`);
        assert.deepEqual(seen.filter((s) => !s.inWindow), [], 'every focused control is in view');
        assert.equal((await scrolls()).workspace, behind);
      });
    });
  }
});

describe('toolbars and menus in the window', () => {
  // Every block kind with a toolbar, at the narrow band: the toolbars cover none of
  // the block's own content, and every button shows whole inside the window.
  const kinds = [
    { index: 1, type: 'heading', content: '#editor' },
    { index: 2, type: 'paragraph', content: '#editor' },
    { index: 3, type: 'list', content: '.__lists' },
    { index: 4, type: 'table', content: 'table' },
    { index: 5, type: 'code', content: '#editor' },
    { index: 6, type: 'image', content: 'img' },
  ];
  test('at 760x600 the toolbars of every block kind stay off its content', async () => {
    await withEditor({ width: 760, height: 600 }, async (page) => {
      await openQuietly(page, sampleArticle());
      for (const { index, type, content } of kinds) {
        await selectIndex(page, index);
        await page.waitForSelector(`.__active.__${type} .__right_controller button`);
        await settle(page);
        await page.locator('.__active').evaluate((el) => el.scrollIntoView({ block: 'nearest' }));
        const found = await page.evaluate((content) => {
          const frame = document.querySelector('.__active');
          const own = [...frame.querySelectorAll(content)].map((el) => el.getBoundingClientRect());
          const overlap = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
          const buttons = [...frame.querySelectorAll('.__left_controller button, .__right_controller button')];
          return buttons.flatMap((b) => {
            const r = b.getBoundingClientRect();
            const name = b.getAttribute('aria-label');
            const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
            return [
              own.some((o) => overlap(o, r)) && `${name} covers the content`,
              b.scrollWidth > b.clientWidth && `${name} is cut`,
              (r.left < 0 || r.right > innerWidth || r.top < 0 || r.bottom > innerHeight) && `${name} is outside the window`,
              !b.contains(hit) && `${name} is under ${hit && hit.outerHTML.slice(0, 50)}`,
            ].filter(Boolean);
          });
        }, content);
        assert.deepEqual(found, [], type);
      }
      await selectIndex(page, 2);
      await settle(page);
      await screenshot(page, 'toolbars-760x600');
    });
  });

  // Each menu opened from a block low in the window: all its choices show whole.
  // Paragraphs before and after the heading, paragraph and table let each stand
  // at the bottom edge.
  const menus = [
    { size: SIZES[0], index: 21, opener: 'Heading level', choice: 'Level 6' },
    { size: SIZES[0], index: 22, opener: 'Font size', choice: '36 pixels' },
    ...SIZES.map((size) => ({ size, index: 23, opener: 'Columns', choice: '8 columns' })),
  ];
  function menuArticle() {
    const [meta, heading, paragraph, , table] = sampleArticle();
    const filler = (n, count) => Array.from({ length: count }, (_, i) => ({ ...paragraph, id: 1700000000100 + n + i, text: `Filler ${n + i}` }));
    return [meta, ...filler(0, 20), heading, paragraph, table, ...filler(30, 20)];
  }
  for (const { size, index, opener, choice } of menus) {
    test(`${sizeName(size)}: the ${opener.toLowerCase()} menu of a block at the bottom stays in the window`, async () => {
      await withEditor(size, async (page) => {
        await openQuietly(page, menuArticle());
        await selectIndex(page, index);
        await page.waitForSelector('.__active .__left_controller button');
        await settle(page);
        await page.locator('.__active').evaluate((el) => el.scrollIntoView({ block: 'end' }));
        const low = await page.locator('.__active').evaluate((el) => el.getBoundingClientRect().bottom
          - document.querySelector('.__body').getBoundingClientRect().bottom);
        assert.ok(Math.abs(low) <= 20, `the block ends ${low}px from the workspace's bottom edge`);
        await page.getByRole('button', { name: opener }).click();
        const buttons = await page.locator('.__active .__left_controller button').evaluateAll((els) => els.map((el, i) => {
          el.dataset.probe = `menu-${i}`;
          return `[data-probe="menu-${i}"]`;
        }));
        assert.ok(buttons.length >= 7, 'the menu is open');
        for (const selector of buttons) assert.deepEqual(await reachable(page, selector), { covered: [], inWindow: true }, selector);
        if (opener === 'Columns') await screenshot(page, `column-menu-${sizeName(size)}`);
        await page.getByRole('button', { name: choice }).click();
      });
    });
  }
});
