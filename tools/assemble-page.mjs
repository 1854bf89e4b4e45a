// Assembles the served page tree: the files of src/ plus the runtime libraries
// taken from npm packages. The result is exactly what the program embeds and
// what the page tests serve.
//
//   node tools/assemble-page.mjs <out-dir>
//
// Files whose bytes did not change are left alone, so the build only re-embeds
// what really changed. Files in <out-dir> that no longer have a source are removed.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const out = path.resolve(process.argv[2] || path.join(root, 'build', 'page'));
const modules = path.join(root, 'node_modules');

// Runtime files from npm packages, by their key in the served tree.
export const libraries = {
  'assets/js/vue.prod.js': 'vue/dist/vue.esm-browser.prod.js',
  'assets/js/purify.min.js': 'dompurify/dist/purify.min.js',
  'assets/fonts/league-spartan-latin-400-normal.woff2':
    '@fontsource/league-spartan/files/league-spartan-latin-400-normal.woff2',
  'assets/fonts/league-spartan-latin-500-normal.woff2':
    '@fontsource/league-spartan/files/league-spartan-latin-500-normal.woff2',
  'assets/fonts/league-spartan-latin-700-normal.woff2':
    '@fontsource/league-spartan/files/league-spartan-latin-700-normal.woff2',
};

function walk(dir, base = '') {
  const found = [];
  for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
    const rel = base ? `${base}/${entry.name}` : entry.name;
    if (entry.isDirectory()) found.push(...walk(path.join(dir, entry.name), rel));
    else if (entry.isFile()) found.push(rel);
  }
  return found;
}

const wanted = new Map();
for (const rel of walk(path.join(root, 'src'))) wanted.set(rel, path.join(root, 'src', rel));
for (const [rel, from] of Object.entries(libraries)) {
  const src = path.join(modules, from);
  if (!fs.existsSync(src)) {
    console.error(`assemble-page: ${from} is missing; run "make setup" (npm ci) first`);
    process.exit(1);
  }
  wanted.set(rel, src);
}

let copied = 0;
for (const [rel, src] of wanted) {
  const dest = path.join(out, rel);
  const bytes = fs.readFileSync(src);
  if (fs.existsSync(dest) && fs.readFileSync(dest).equals(bytes)) continue;
  fs.mkdirSync(path.dirname(dest), { recursive: true });
  fs.writeFileSync(dest, bytes);
  copied++;
}

let removed = 0;
if (fs.existsSync(out)) {
  for (const rel of walk(out)) {
    if (!wanted.has(rel)) { fs.rmSync(path.join(out, rel)); removed++; }
  }
}
console.log(`assemble-page: ${wanted.size} files in ${path.relative(root, out) || out} (${copied} updated, ${removed} removed)`);
