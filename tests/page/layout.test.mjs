// Layout tests: what the stylesheet does to the real page. Geometry of the three
// width bands, stacking of panels over the rest of the view, the looks that a
// later rule must win, and the shipped font.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, launchBrowser, openEditor, screenshot } from './harness.mjs';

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
// the sheet's width as a share of the workspace before the 720px cap; `outside`
// is how far each toolbar column stands beyond the frame, as a share of the
// frame's width; `drawerShare` is an open drawer's width as a share of the window.
// At the medium band's lower edge the sheet is nearly as wide as the window, so
// columns that stand 7% outside the frame reach past both window edges and their
// buttons cannot be hit there (`columnsInView: false`).
const bands = [
  { width: 1025, band: 'wide', sheetShare: 0.8, top: 50, minHeight: 0.9 * HEIGHT, centred: true,
    outside: 0.10, backing: false, button: 30, drawerShare: 0.33 },
  { width: 1024, band: 'medium', sheetShare: 1, top: 20, minHeight: HEIGHT, centred: true,
    outside: 0.07, backing: false, button: 30, drawerShare: 0.33 },
  { width: 768, band: 'medium', sheetShare: 1, top: 20, minHeight: HEIGHT, centred: true,
    outside: 0.07, backing: false, button: 30, drawerShare: 0.33, columnsInView: false },
  { width: 767, band: 'narrow', sheetShare: 1, top: 0, minHeight: HEIGHT, centred: false,
    outside: 0, backing: true, button: 20, drawerShare: 0.9 },
  { width: 480, band: 'narrow', sheetShare: 1, top: 0, minHeight: HEIGHT, centred: false,
    outside: 0, backing: true, button: 20, drawerShare: 0.9 },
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
            return e === frame ? { left: x, right: x + el.offsetWidth, top: y } : null;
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
              reachable: buttons[0].contains(hit),
            };
          };
          return {
            workspace: { left: ws.left, top: ws.top, width: workspace.clientWidth },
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
        assert.ok(Math.abs(m.sheet.height - row.minHeight) <= 1, `sheet height ${m.sheet.height}, want ${row.minHeight}`);

        const fw = m.frameWidth;
        const gap = row.outside * fw;
        assert.ok(Math.abs(m.left.left - -gap) <= 1, `left column at ${m.left.left}, want ${-gap} of frame ${fw}`);
        assert.ok(Math.abs(m.right.right - (fw + gap)) <= 1, `right column ends at ${m.right.right}, want ${fw + gap}`);
        const backing = row.backing ? 'rgb(128, 128, 128)' : 'rgba(0, 0, 0, 0)';
        for (const col of [m.left, m.right]) {
          assert.equal(col.top, 0, 'a column stands level with the frame top');
          assert.equal(col.backing, backing);
          assert.deepEqual(col.sizes, [`${row.button}x${row.button}`]);
          if (row.columnsInView !== false) {
            assert.ok(col.reachable, 'the first toolbar button is on top at its own centre');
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
