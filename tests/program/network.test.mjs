// The program uses no network, whatever an article holds: a real article full of
// remote addresses (pictures, links, styles, frames, fonts, media, objects, a refresh
// and a base address) is opened, edited and saved in the real program, its links are
// clicked with a real pointer, and a loopback server at those addresses must never
// see a connection. The page must stay on the app origin throughout.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { freePort, launch, locatePage, root, sleep, viewsBuilt, waitFor } from './driver.mjs';

const markupFixture = path.join(root, 'tests', 'program', 'fixtures', 'faults', 'remote-markup.html');

// A loopback HTTP server that records every connection and request. It answers each
// request with something loadable, so that nothing stops at a failed first fetch.
async function startRemote() {
  const connections = [];
  const requests = [];
  const server = http.createServer((req, res) => {
    requests.push(`${req.method} ${req.url}`);
    res.writeHead(200, { 'Content-Type': 'text/html', 'Access-Control-Allow-Origin': '*' });
    res.end('<p>remote</p>');
  });
  server.on('connection', (socket) => connections.push(socket.remoteAddress));
  const port = await freePort();
  await new Promise((resolve) => server.listen(port, '127.0.0.1', resolve));
  return {
    host: `127.0.0.1:${port}`, url: `http://127.0.0.1:${port}`, connections, requests,
    close: () => new Promise((resolve) => { server.closeAllConnections(); server.close(resolve); }),
  };
}

// The article: every line of the fixture as a paragraph, and the same addresses in
// every other place an article can hold them.
function remoteArticle(remote) {
  const lines = fs.readFileSync(markupFixture, 'utf8')
    .replaceAll('REMOTE_HOST', remote.host).replaceAll('REMOTE', remote.url)
    .split('\n').filter(Boolean);
  const paragraph = (text, id) => ({
    placeholder: 'Type Paragraph Here', id, text, fontSize: 16, bold: false, italic: false, underline: false,
    isSelected: false, type: 'paragraph',
  });
  const link = `<a href="${remote.url}/in-a-list">a link in a list</a> <img src="${remote.url}/in-a-list.png">`;
  const cell = (text) => ({ text });
  return JSON.stringify([
    { id: 1, summary: `<img src="${remote.url}/summary.png">`, featured: `${remote.url}/featured.png`, author: 'Remote',
      categories: '', title: `Remote ${remote.url}/title`, type: 'meta' },
    { placeholder: 'Type Heading', id: 2, text: `<img src="${remote.url}/heading.png">`, level: 2, bold: true,
      italic: false, underline: false, type: 'heading' },
    ...lines.map((text, i) => paragraph(text, 100 + i)),
    { placeholder: 'Type Paragraph', id: 3, list: [{ text: link, id: 31 }, { text: lines[3], id: 32 }], selected: '', type: 'list' },
    { placeholder: 'Type Paragraph', columns: 2, id: 4, data: [{ row: [cell(lines[0]), cell(lines[3]), ...Array(6).fill(cell(''))], id: 41 }],
      type: 'table', selected: '', row: '' },
    { placeholder: 'Type Paragraph', id: 5, text: lines.join('\n'), type: 'code' },
    { placeholder: 'Type Paragraph', url: `${remote.url}/picture-block.png`, id: 6, width: 320, height: 320, type: 'image' },
    { placeholder: 'Type Paragraph', url: `${remote.url}/picture-block.svg`, id: 7, width: 320, height: 320, type: 'image' },
  ]);
}

const buttonNamed = (label) =>
  `[...document.querySelectorAll('button')].find((b) => b.textContent.trim() === ${JSON.stringify(label)})`;

// Real pointer and keyboard input through xdotool; see faults.test.mjs for why.
async function inputFor(app) {
  const { win, offset } = await locatePage(app);
  const xdotool = (...args) => execFileSync('xdotool', args.map(String));
  return {
    // Clicks the middle of the element that `elementScript` (an expression) gives, with
    // `button` and, if given, a modifier key held down.
    async click(elementScript, { button = 1, modifier } = {}) {
      // Panels slide in: the element is clicked once it is in the window, no
      // transition runs on it or on what holds it, and it has stopped moving. Two
      // equal positions alone are not enough: on a busy machine the page may draw
      // no frame between two looks, and a transition's clock moves only with frames.
      const where = () => app.execute(`const el = ${elementScript};
        if (!el) return null;
        el.scrollIntoView({ block: 'nearest' });
        let moving = false;
        for (let at = el; at; at = at.parentElement) {
          if (at.getAnimations().some((a) => a.playState === 'running')) moving = true;
        }
        const r = el.getBoundingClientRect();
        const x = r.x + Math.min(r.width / 2, 20);
        const y = r.y + r.height / 2;
        return { at: [x, y], inside: !moving && x >= 0 && y >= 0 && x < innerWidth && y < innerHeight };`);
      let centre = null;
      for (let tries = 0, last = null; tries < 50; tries++) {
        const now = await where();
        if (now?.inside && last && now.at[0] === last[0] && now.at[1] === last[1]) { centre = now.at; break; }
        last = now?.inside ? now.at : null;
        await sleep(100);
      }
      assert.ok(centre, `nothing to click: ${elementScript}`);
      xdotool('mousemove', '--window', win.id, Math.round(centre[0] + offset[0]), Math.round(centre[1] + offset[1]));
      if (modifier) xdotool('keydown', modifier, 'click', button, 'keyup', modifier);
      else xdotool('click', button);
    },
    type(text) {
      xdotool('type', '--delay', 20, text);
    },
  };
}

describe('an article full of remote addresses', { timeout: 180000 }, () => {
  let remote;
  let app;
  let input;
  let work;

  before(async () => {
    remote = await startRemote();
    work = fs.mkdtempSync(path.join(os.tmpdir(), 'velto-network-'));
    fs.writeFileSync(path.join(work, 'remote.article'), remoteArticle(remote));
    app = await launch();
    input = await inputFor(app);
  });
  after(async () => {
    await app?.close();
    await remote?.close();
    if (work) fs.rmSync(work, { recursive: true, force: true });
  });

  it('is opened, edited, clicked through and saved without a single connection to the network', { timeout: 150000 }, async () => {
    const opened = path.join(work, 'remote.article');
    const saved = path.join(work, 'edited.article');
    app.setDialogs([opened]);
    await input.click(buttonNamed('Open Blocks'));
    await viewsBuilt(app);

    // Edit: type into a paragraph and into the list, select the picture (its toolbar
    // shows) and open the metadata drawer, which shows the featured picture.
    // xdotool returns once the keys are sent, not once the page has taken them; a key
    // still on its way would put its caret back in view over the next click's target.
    const typedInto = (selector, text) => waitFor(() => app.execute(`return [...document.querySelectorAll(${JSON.stringify(selector)})]
      .some((el) => el.textContent.includes(${JSON.stringify(text)}))`), { what: `"${text}" in ${selector}` });
    await input.click('document.querySelector(".__paragraph [contenteditable]")');
    input.type(' typed offline');
    await typedInto('.__paragraph [contenteditable]', 'typed offline');
    await input.click('document.querySelector(".__lists [contenteditable]")');
    input.type(' and here');
    await typedInto('.__lists [contenteditable]', 'and here');
    await input.click('document.querySelector(".__image img, .__image")');
    await input.click(buttonNamed('Edit Meta'));
    // A click that a slow first frame swallowed is made again, as long as the
    // drawer is still open.
    const drawerClosed = () => app.execute('return !document.querySelector(".__drawer.__show")');
    for (let attempt = 1; ; attempt++) {
      await input.click('document.querySelector(".__drawer.__show .__close")');
      try {
        await waitFor(drawerClosed, { timeoutMs: 4000, what: 'the drawer to close' });
        break;
      } catch (error) {
        if (attempt === 3) throw error;
      }
    }

    // Every link the view shows, clicked as a user would: plainly, with Ctrl (a new
    // tab elsewhere), and with the middle button; then activated by script.
    const links = await app.execute(`return [...document.querySelectorAll('a[href]')]
      .filter((a) => a.href.includes(${JSON.stringify(remote.host)})).length`);
    for (let i = 0; i < links; i++) {
      const link = `[...document.querySelectorAll('a[href]')].filter((a) => a.href.includes(${JSON.stringify(remote.host)}))[${i}]`;
      await input.click(link);
      await input.click(link, { modifier: 'ctrl' });
      await input.click(link, { button: 2 });
      await app.execute(`${link}?.click()`);
    }

    // Save As, from the file menu: Save would write over the opened file without asking.
    app.setDialogs([saved]);
    await input.click('document.querySelector(".__file_menu > button")');
    await input.click('document.querySelector(".__file_menu_list button")');
    await waitFor(() => fs.existsSync(saved), { timeoutMs: 20000, what: 'the save' });
    // Pictures, fonts and media load lazily; give them time to try.
    await sleep(2500);

    const page = await app.execute('return { href: location.href, top: window.top === window, bridge: typeof window.bridge }');
    const text = fs.readFileSync(saved, 'utf8');
    assert.deepEqual({ connections: remote.connections.length, requests: remote.requests },
      { connections: 0, requests: [] }, 'the loopback server was reached');
    assert.deepEqual(page, { href: 'velto://app/', top: true, bridge: 'object' });
    assert.equal(await app.url(), 'velto://app/');
    assert.deepEqual(app.dialogLog().filter((line) => line.startsWith('open ')), [], 'a link went to the browser');
    // The edits did happen, and the article kept its addresses as data.
    assert.match(text, /typed offline/);
    assert.match(text, /and here/);
    assert.ok(text.includes(`${remote.url}/featured.png`));
    assert.ok(links > 0, 'the view showed no remote link to click');

    // The recorder itself works: a request from outside the program is seen.
    await fetch(`${remote.url}/control`);
    assert.deepEqual(remote.requests, ['GET /control']);
  });
});
