// Rows measured on the native program from outside: startup and idle_memory (one
// launch gives both figures), and program_size.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { spawnTracked, track, killTree, treePss, treeCpuMs, onCleanup } from '../lib/procs.mjs';
import { interleave, summarize, median, round } from '../lib/stats.mjs';
import { root } from '../lib/server.mjs';

export const MINIBROWSER = '/usr/lib/x86_64-linux-gnu/webkitgtk-6.0/MiniBrowser';
export const PROGRAM = path.join(root, 'build', 'velto-editor');
const toolsDir = path.join(root, 'bench', 'inputs', 'tools');

// The first notice's seal is filled with the CSS colour "green" (#008000); no other
// part of the start screen, and nothing in the reference browser's own frame, has it.
const SEAL = '008000';
const SEAL_PIXELS = 200;

// Compiles the screen watcher once per change of its source.
export function buildPixelWatch() {
  const src = path.join(root, 'bench', 'native', 'pixel-watch.c');
  const bin = path.join(toolsDir, 'pixel-watch');
  if (fs.existsSync(bin) && fs.statSync(bin).mtimeMs >= fs.statSync(src).mtimeMs) return bin;
  fs.mkdirSync(toolsDir, { recursive: true });
  execFileSync('cc', ['-O2', '-Wall', '-Wextra', '-o', bin, src, '-lX11', '-lXext'], { stdio: 'inherit' });
  return bin;
}

// A private X server for the native rows, on a display number it picks itself.
export async function startXvfb() {
  const child = spawnTracked('Xvfb', ['-displayfd', '3', '-screen', '0', '1600x1200x24', '-nolisten', 'tcp', '-noreset'],
    { stdio: ['ignore', 'ignore', 'pipe', 'pipe'] });
  const display = await new Promise((resolve, reject) => {
    let got = '';
    const timer = setTimeout(() => reject(new Error('Xvfb did not start')), 15000);
    child.stdio[3].on('data', (d) => {
      got += d;
      if (got.includes('\n')) { clearTimeout(timer); resolve(`:${got.trim()}`); }
    });
    child.on('exit', (code) => { clearTimeout(timer); reject(new Error(`Xvfb ended with ${code}`)); });
  });
  const close = () => killTree(child.pid);
  onCleanup(close);
  return { display, close };
}

// One launch: the time from exec until the seal is on screen, then, two seconds
// later, the PSS of the whole process tree. The program is then ended with its tree.
async function launch(watch, env, argv) {
  const child = spawnTracked(watch, ['-c', SEAL, '-t', '8', '-n', String(SEAL_PIXELS), '-T', '60000', '-i', '2000', '--', ...argv], { env });
  let out = '';
  let pid = 0;
  const seen = await new Promise((resolve, reject) => {
    child.stdout.on('data', (d) => {
      out += d;
      const p = /^pid (\d+)$/m.exec(out);
      if (p && !pid) { pid = Number(p[1]); track(pid, argv[0]); }
      const s = /^seen ([\d.]+)$/m.exec(out);
      if (s) resolve(Number(s[1]));
      if (/^timeout$/m.test(out)) reject(new Error(`${path.basename(argv[0])}: the first notice did not show within 60 s`));
    });
    child.on('exit', (code) => { if (code && code !== 0) reject(new Error(`pixel-watch ended with ${code}: ${out}`)); });
  }).catch(async (err) => { await killTree(pid); throw err; });
  const cpu = treeCpuMs(pid);
  try {
    await new Promise((r) => setTimeout(r, 2000));
    const memory = treePss(pid);
    return { ms: seen, cpu, pss: memory.total, byName: memory.byName };
  } finally {
    await killTree(pid);
  }
}

// Both programs get the same fresh home, so neither finds caches of an earlier
// session, and both keep what they cache between the runs of this one (the warm-up
// round fills them).
function sessionEnv(display) {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'velto-bench-home-'));
  onCleanup(() => fs.rmSync(home, { recursive: true, force: true }));
  return {
    PATH: process.env.PATH,
    HOME: home,
    XDG_CONFIG_HOME: path.join(home, '.config'),
    XDG_CACHE_HOME: path.join(home, '.cache'),
    XDG_DATA_HOME: path.join(home, '.local', 'share'),
    DISPLAY: display,
    LANG: 'C.UTF-8',
  };
}

export async function startupRows({ server, display, pairs, log }) {
  if (!fs.existsSync(PROGRAM)) throw new Error(`${PROGRAM} is missing; run "make build"`);
  const watch = buildPixelWatch();
  const env = sessionEnv(display);
  // The reference browser loads the page tree from the loopback server: from disk
  // (file://) the page's absolute paths ("/main.js", "/assets/js/vue.prod.js") would
  // point at the root of the file system, so the page would not start at all.
  const ours = () => launch(watch, env, [PROGRAM]);
  const reference = () => launch(watch, env, [MINIBROWSER, `${server.url}/index.html`]);
  const runs = await interleave({
    pairs, warmup: 1, runA: ours, runB: reference,
    log: () => {},
  });
  runs.a.forEach((a, i) => log(`pair ${i + 1}/${pairs}: start ${a.ms.toFixed(0)} vs ${runs.b[i].ms.toFixed(0)} ms ` +
    `(CPU ${a.cpu.toFixed(0)} vs ${runs.b[i].cpu.toFixed(0)} ms), ` +
    `PSS ${(a.pss / 2 ** 20).toFixed(1)} vs ${(runs.b[i].pss / 2 ** 20).toFixed(1)} MiB`));
  const pick = (key) => ({ a: runs.a.map((r) => r[key]), b: runs.b.map((r) => r[key]) });
  const breakdown = (side) => {
    const names = {};
    for (const r of side) for (const [n, v] of Object.entries(r.byName)) (names[n] ||= []).push(v);
    return Object.fromEntries(Object.entries(names).map(([n, v]) => [n, round(median(v) / 2 ** 20, 1)]));
  };
  return [
    summarize('startup', 1.10, pick('ms'), {
      unit: 'ms',
      // CPU time of the process tree up to the moment the seal showed: a figure that
      // shows what each side costs when the wall-clock ratio is blurred by a busy machine.
      cpu_ms: median(runs.a.map((r) => r.cpu)),
      reference_cpu_ms: median(runs.b.map((r) => r.cpu)),
    }),
    {
      ...summarize('idle_memory', 0.85, pick('pss'), { unit: 'bytes' }),
      processes_mib: breakdown(runs.a),
      reference_processes_mib: breakdown(runs.b),
    },
  ];
}

// The program as it would ship: stripped of symbols, page files embedded.
export function sizeRow() {
  if (!fs.existsSync(PROGRAM)) throw new Error(`${PROGRAM} is missing; run "make build"`);
  const tmp = path.join(os.tmpdir(), `velto-bench-stripped-${process.pid}`);
  try {
    execFileSync('strip', ['-o', tmp, PROGRAM]);
    const bytes = fs.statSync(tmp).size;
    return { name: 'program_size', ratio: round(bytes / 2 ** 20, 3), goal: 1.0, runs: 1, median: bytes,
      reference_median: 2 ** 20, unit: 'bytes', unstripped: fs.statSync(PROGRAM).size };
  } finally {
    fs.rmSync(tmp, { force: true });
  }
}
