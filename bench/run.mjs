// Runs the benchmark rows, prints a table and writes bench/results.json.
//
//   node bench/run.mjs [--only=startup,open_5000,...] [--pairs=N] [--quick]
//
// `make bench` builds the normal and the automation program first and then runs this.
// Every row is a ratio against a reference measured in the same session, with the two
// sides run alternately (A B A B ...) and the median of the per-pair ratios quoted.
// --pairs overrides every row's pair count; --quick runs two pairs per row, for
// trying the bench out (its figures are not worth quoting).
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { generate } from './gen-article.mjs';
import { startServer, root } from './lib/server.mjs';
import { cleanupAll, onCleanup } from './lib/procs.mjs';
import { launchChromium, openRow, keystrokeRow, undoRow, findRow } from './rows/browser.mjs';
import { startXvfb, startupRows, sizeRow } from './rows/native.mjs';
import { programRows } from './rows/program.mjs';

const args = Object.fromEntries(process.argv.slice(2).map((a) => {
  const [k, v] = a.replace(/^--/, '').split('=');
  return [k, v === undefined ? true : v];
}));
const only = args.only ? new Set(String(args.only).split(',')) : null;
const wanted = (...names) => !only || names.some((n) => only.has(n));
const pairsFor = (normal) => (args.pairs ? Number(args.pairs) : args.quick ? 2 : normal);

// Each row and its goal; a row without a goal (null) is reported only.
const ROWS = [
  ['startup', 1.10], ['idle_memory', 0.85], ['program_size', 1.0], ['open_5000', 0.15],
  ['keystroke_scaling', 1.2], ['undo_scaling', 1.2], ['find_5000', 3],
  ['open_first_screen', 1.5], ['open_all_built', null], ['typing_while_building', 1.5],
  ['picture_shown', 1.5], ['save_big', 1.5], ['save_big_transfer', 1.2], ['open_big', 1.5], ['export_html', 1.5],
  ['embed_picture', 2.0],
];
const PROGRAM_ROWS = ['open_first_screen', 'open_all_built', 'typing_while_building', 'picture_shown', 'save_big',
  'save_big_transfer', 'open_big', 'export_html', 'embed_picture'];

const results = new Map();
const started = Date.now();

function log(row) {
  return (line) => console.log(`  ${row}: ${line}`);
}

// A row that cannot be measured is kept in the results with its reason and no ratio,
// so a missing figure is never mistaken for a met goal.
async function attempt(names, fn) {
  if (!wanted(...names)) return;
  console.log(`\n== ${names.join(', ')}`);
  const t0 = Date.now();
  // The machine's load while the row ran: figures taken on a busy machine scatter more,
  // and a reader should be able to tell.
  const load = os.loadavg()[0];
  try {
    let rows = await fn();
    if (!Array.isArray(rows)) rows = [rows];
    for (const row of rows) {
      row.load_average = Math.round(((load + os.loadavg()[0]) / 2) * 10) / 10;
      if (!only || only.has(row.name)) results.set(row.name, row);
    }
  } catch (err) {
    console.log(`  failed: ${err && err.stack ? err.stack.split('\n').slice(0, 3).join(' | ') : err}`);
    for (const name of names) {
      const goal = ROWS.find(([n]) => n === name)[1];
      results.set(name, { name, ratio: null, goal, runs: 0, error: String(err && err.message ? err.message : err) });
    }
  }
  console.log(`  (${((Date.now() - t0) / 1000).toFixed(0)} s)`);
}

function table(rows) {
  const head = ['row', 'ratio', 'goal', 'met', 'pairs', 'ours', 'reference'];
  const fmt = (v, unit) => {
    if (v === undefined || v === null) return '';
    if (unit === 'bytes') return `${(v / 2 ** 20).toFixed(1)} MiB`;
    if (unit === 'ms') return `${v.toFixed(0)} ms`;
    if (unit === 'ms per keystroke') return `${v.toFixed(2)} ms/key`;
    if (unit === 'ms per undo and redo') return `${v.toFixed(2)} ms/undo+redo`;
    return String(v);
  };
  const lines = rows.map((r) => [
    r.name,
    r.ratio === null ? '—' : r.ratio.toFixed(3),
    r.goal === null ? '—' : `≤ ${r.goal.toFixed(2)}`,
    r.ratio === null ? (r.error ? 'not run' : '') : r.goal === null ? '' : r.ratio <= r.goal ? 'yes' : 'NO',
    String(r.runs),
    fmt(r.median, r.unit),
    fmt(r.reference_median, r.unit),
  ]);
  const widths = head.map((h, i) => Math.max(h.length, ...lines.map((l) => l[i].length)));
  const row = (cells) => `| ${cells.map((c, i) => c.padEnd(widths[i])).join(' | ')} |`;
  return [row(head), `|${widths.map((w) => '-'.repeat(w + 2)).join('|')}|`, ...lines.map(row)].join('\n');
}

async function main() {
  console.log('bench: generating inputs');
  generate({ quiet: true });
  const inputs = path.join(root, 'bench', 'inputs');
  const server = await startServer();
  onCleanup(server.close);

  await attempt(['program_size'], () => sizeRow());

  if (wanted('open_5000', 'keystroke_scaling', 'undo_scaling', 'find_5000')) {
    const browser = await launchChromium();
    await attempt(['open_5000'], () => openRow({ browser, server, inputs, pairs: pairsFor(5), log: log('open_5000') }));
    await attempt(['keystroke_scaling'], () => keystrokeRow({ browser, server, inputs, pairs: pairsFor(7), log: log('keystroke_scaling') }));
    await attempt(['undo_scaling'], () => undoRow({ browser, server, inputs, pairs: pairsFor(7), log: log('undo_scaling') }));
    await attempt(['find_5000'], () => findRow({ browser, server, inputs, pairs: pairsFor(7), log: log('find_5000') }));
    await browser.close();
  }

  if (wanted('startup', 'idle_memory', ...PROGRAM_ROWS)) {
    const x = await startXvfb();
    await attempt(['startup', 'idle_memory'], () => startupRows({ server, display: x.display, pairs: pairsFor(7), log: log('startup') }));
    await attempt(PROGRAM_ROWS, () => programRows({
      display: x.display, inputs, pairs: pairsFor(3), wanted, log: log('program'),
    }));
    await x.close();
  }

  const rows = ROWS.map(([name]) => results.get(name)).filter(Boolean);
  console.log(`\n${table(rows)}\n`);
  const out = path.join(root, 'bench', 'results.json');
  // A partial run (--only) updates its rows and keeps the others from the last run.
  let merged = rows;
  if (only && fs.existsSync(out)) {
    try {
      const old = JSON.parse(fs.readFileSync(out, 'utf8'));
      merged = ROWS.map(([name]) => results.get(name) || old.find((r) => r.name === name)).filter(Boolean);
    } catch { /* an unreadable old file is replaced */ }
  }
  fs.writeFileSync(out, JSON.stringify(merged, null, 2) + '\n');
  console.log(`bench: wrote ${path.relative(process.cwd(), out)} in ${((Date.now() - started) / 1000).toFixed(0)} s`);
}

let status = 0;
try {
  await main();
} catch (err) {
  console.error(`bench: ${err && err.stack ? err.stack : err}`);
  status = 1;
} finally {
  await cleanupAll();
}
process.exit(status);
