// Assembles the served page tree: the files of src/ (but the view's sources), the
// view compiled ahead of time from src/view/ with Vite, and the runtime libraries
// taken from npm packages. The result is exactly what the program embeds and what
// the page tests serve.
//
//   node tools/assemble-page.mjs <out-dir> [--policy=<header>]
//
// With --policy, it also writes a C++ header holding the hash of the entry page's
// inline start-up module, the one inline script the content policy allows.
//
// Files whose bytes did not change are left alone, so the build only re-embeds
// what really changed. Files in <out-dir> that no longer have a source are removed.
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const positional = process.argv.slice(2).filter((a) => !a.startsWith('--'));
const option = (name) => {
  const found = process.argv.slice(2).find((a) => a.startsWith(`--${name}=`));
  return found ? found.slice(name.length + 3) : null;
};
const out = path.resolve(positional[0] || path.join(root, 'build', 'page'));
const policyHeader = option('policy');
const modules = path.join(root, 'node_modules');

// The view's sources: compiled into assets/js/main.js, never served as they are.
const VIEW_SOURCES = 'view';
// What the view's build adds to the served tree: its script, and the styles that the
// block types bring, which follow the page's own stylesheet.
const VIEW_SCRIPT = 'assets/js/main.js';
const STYLESHEET = 'assets/css/main.css';

// Runtime files from npm packages, by their key in the served tree. The page gets
// Vue's runtime-only build: its templates are compiled when the program is built,
// so no template compiler (and no eval) runs in the page.
export const libraries = {
  'assets/js/vue.prod.js': 'vue/dist/vue.runtime.esm-browser.prod.js',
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

// Compiles the view: its single-file components and modules become one module that
// imports Vue from the served runtime, and the block types' styles one stylesheet.
async function buildView() {
  // The template compiler's production form, as the page would have run it: no
  // development notes in the markup (empty placeholders for v-if, say).
  process.env.NODE_ENV = 'production';
  const { build } = await import('vite');
  const { default: vue } = await import('@vitejs/plugin-vue');
  const esbuild = await import('esbuild');
  const result = await build({
    configFile: false,
    root: path.join(root, 'src', VIEW_SOURCES),
    logLevel: 'warn',
    plugins: [vue()],
    define: { __VUE_OPTIONS_API__: 'true', __VUE_PROD_DEVTOOLS__: 'false' },
    build: {
      write: false,
      minify: false,
      sourcemap: false,
      cssCodeSplit: false,
      lib: { entry: path.join(root, 'src', VIEW_SOURCES, 'main.js'), formats: ['es'], fileName: () => 'main.js' },
      rollupOptions: { external: ['vue'], output: { paths: { vue: '/assets/js/vue.prod.js' } } },
    },
  });
  const outputs = (Array.isArray(result) ? result : [result]).flatMap((r) => r.output);
  const chunk = outputs.find((o) => o.type === 'chunk' && o.isEntry);
  const styles = outputs.filter((o) => o.type === 'asset' && o.fileName.endsWith('.css'))
    .map((o) => String(o.source)).join('\n');
  // Vite leaves an ES module's whitespace alone; the page needs none of it.
  const script = (await esbuild.transform(chunk.code, { minify: true, format: 'esm', target: 'es2020' })).code;
  return { script, styles };
}

// The base64 SHA-256 of the entry page's inline module, as a content policy names it.
function startupScriptHash(html) {
  const match = /<script type="module">([\s\S]*?)<\/script>/.exec(html);
  if (!match) throw new Error('index.html has no inline start-up module');
  return crypto.createHash('sha256').update(match[1], 'utf8').digest('base64');
}

function writeIfChanged(file, bytes) {
  if (fs.existsSync(file) && fs.readFileSync(file).equals(bytes)) return false;
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, bytes);
  return true;
}

const wanted = new Map();
for (const rel of walk(path.join(root, 'src'))) {
  if (rel.startsWith(`${VIEW_SOURCES}/`)) continue;
  wanted.set(rel, fs.readFileSync(path.join(root, 'src', rel)));
}
for (const [rel, from] of Object.entries(libraries)) {
  const src = path.join(modules, from);
  if (!fs.existsSync(src)) {
    console.error(`assemble-page: ${from} is missing; run "make setup" (npm ci) first`);
    process.exit(1);
  }
  wanted.set(rel, fs.readFileSync(src));
}
const view = await buildView();
wanted.set(VIEW_SCRIPT, Buffer.from(view.script));
wanted.set(STYLESHEET, Buffer.concat([wanted.get(STYLESHEET), Buffer.from(`\n/* The block types' own rules. */\n${view.styles}`)]));

if (policyHeader) {
  const hash = startupScriptHash(wanted.get('index.html').toString('utf8'));
  writeIfChanged(path.resolve(policyHeader), Buffer.from(
    '// Generated by tools/assemble-page.mjs from src/index.html; do not edit.\n' +
    '// The hash of the entry page\'s inline start-up module, the only inline script\n' +
    '// that the content policy lets run.\n' +
    '#pragma once\n' +
    `#define VELTO_STARTUP_SCRIPT_HASH "'sha256-${hash}'"\n`));
}

let copied = 0;
for (const [rel, bytes] of wanted) {
  const dest = path.join(out, rel);
  if (writeIfChanged(dest, bytes)) copied++;
}

let removed = 0;
if (fs.existsSync(out)) {
  for (const rel of walk(out)) {
    if (!wanted.has(rel)) { fs.rmSync(path.join(out, rel)); removed++; }
  }
}
console.log(`assemble-page: ${wanted.size} files in ${path.relative(root, out) || out} (${copied} updated, ${removed} removed)`);
