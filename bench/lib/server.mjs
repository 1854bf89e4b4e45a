// The bench's loopback server. It serves the page tree at the root, exactly as the
// program serves it, plus the bench's own reference pages under /bench/ and the
// reference editor's bundles under /node_modules/@editorjs/.
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
export const pageDir = path.join(root, 'build', 'page');

const types = {
  '.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript', '.css': 'text/css',
  '.png': 'image/png', '.svg': 'image/svg+xml', '.woff2': 'font/woff2', '.json': 'application/json',
};

function resolve(key) {
  const within = (base, rel) => {
    const file = path.join(base, path.normalize(rel));
    return file.startsWith(base + path.sep) ? file : null;
  };
  if (key.startsWith('/bench/')) return within(path.join(root, 'bench'), key.slice('/bench/'.length));
  if (key.startsWith('/node_modules/@editorjs/')) {
    return within(path.join(root, 'node_modules', '@editorjs'), key.slice('/node_modules/@editorjs/'.length));
  }
  return within(pageDir, key === '/' ? 'index.html' : key.slice(1));
}

export function startServer() {
  const server = http.createServer((req, res) => {
    let key;
    try { key = decodeURIComponent(new URL(req.url, 'http://x').pathname); } catch { key = null; }
    const file = key && resolve(key);
    let body;
    try { body = file && fs.statSync(file).isFile() ? fs.readFileSync(file) : null; } catch { body = null; }
    if (!body) { res.writeHead(404); res.end(); return; }
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    res.end(body);
  });
  return new Promise((done) => server.listen(0, '127.0.0.1', () => {
    done({
      url: `http://127.0.0.1:${server.address().port}`,
      close: () => new Promise((r) => { server.closeAllConnections?.(); server.close(r); }),
    });
  }));
}
