// Child processes of the bench: every one is started here, in a process group of its
// own, and remembered, so that the bench can end all of them (and whatever they
// started) when it finishes, fails or is interrupted.
import { spawn } from 'node:child_process';
import fs from 'node:fs';

const live = new Map(); // pid -> label
const cleanups = [];

export function spawnTracked(cmd, args, opts = {}) {
  const child = spawn(cmd, args, { stdio: ['ignore', 'pipe', 'pipe'], ...opts, detached: true });
  if (child.pid) {
    live.set(child.pid, `${cmd} ${args.join(' ')}`.slice(0, 120));
    child.on('exit', () => live.delete(child.pid));
  }
  return child;
}

// Remembers a process that a tracked child started in a group of its own (the
// screen watcher starts the program under test that way), so it is ended too.
export function track(pid, label) {
  live.set(pid, label);
}

// Registers an asynchronous clean-up (closing a browser, a server) that runs before
// the processes are killed.
export function onCleanup(fn) {
  cleanups.push(fn);
}

// Every descendant of `pid`, found through the parent links in /proc. WebKit starts
// its web and network processes through a sandbox helper that may put them in a
// session of their own, so a process group alone would not reach them.
export function descendants(pid) {
  const children = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    let stat;
    try { stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8'); } catch { continue; }
    // The command name is in parentheses and may itself hold spaces or parentheses.
    const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
    if (!children.has(ppid)) children.set(ppid, []);
    children.get(ppid).push(Number(entry));
  }
  const found = [];
  const queue = [pid];
  while (queue.length) {
    const p = queue.shift();
    for (const c of children.get(p) || []) { found.push(c); queue.push(c); }
  }
  return found;
}

export function commandName(pid) {
  try { return fs.readFileSync(`/proc/${pid}/comm`, 'utf8').trim(); } catch { return '?'; }
}

// Proportional set size in bytes of one process: its private pages plus its share of
// the pages it maps together with other processes.
export function pss(pid) {
  const text = fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
  const m = /^Pss:\s+(\d+) kB/m.exec(text);
  return m ? Number(m[1]) * 1024 : 0;
}

// PSS of a process and all its descendants, with the share of each command name.
export function treePss(pid) {
  const byName = {};
  let total = 0;
  for (const p of [pid, ...descendants(pid)]) {
    let bytes;
    try { bytes = pss(p); } catch { continue; } // the process ended meanwhile
    total += bytes;
    const name = commandName(p);
    byName[name] = (byName[name] || 0) + bytes;
  }
  return { total, byName };
}

// CPU time (user and system) in milliseconds that a process and its living
// descendants have used so far. Unlike wall-clock time it barely moves when other
// work on the machine competes for the cores.
export function treeCpuMs(pid) {
  const tick = 100; // USER_HZ, the unit of these fields, is 100 on Linux
  let total = 0;
  for (const p of [pid, ...descendants(pid)]) {
    try {
      const stat = fs.readFileSync(`/proc/${p}/stat`, 'utf8');
      const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      total += (Number(f[11]) + Number(f[12])) * (1000 / tick);
    } catch { /* ended meanwhile */ }
  }
  return total;
}

function signalTree(pid, sig) {
  const all = [...descendants(pid), pid];
  for (const p of all) {
    try { process.kill(p, sig); } catch { /* already gone */ }
  }
  try { process.kill(-pid, sig); } catch { /* no such group */ }
}

function alive(pid) {
  try { process.kill(pid, 0); return true; } catch { return false; }
}

// Ends a process and everything it started; waits until it is gone.
export async function killTree(pid, graceMs = 1500) {
  if (!pid) return;
  const family = [pid, ...descendants(pid)];
  signalTree(pid, 'SIGTERM');
  const until = Date.now() + graceMs;
  while (Date.now() < until && family.some(alive)) await new Promise((r) => setTimeout(r, 25));
  for (const p of family) {
    try { process.kill(p, 'SIGKILL'); } catch { /* gone */ }
  }
  live.delete(pid);
}

let cleaning = null;
export function cleanupAll() {
  if (!cleaning) {
    cleaning = (async () => {
      for (const fn of cleanups.splice(0).reverse()) {
        try { await fn(); } catch { /* keep going: the rest must still be cleaned */ }
      }
      for (const pid of [...live.keys()]) await killTree(pid, 500);
    })();
  }
  return cleaning;
}

// The synchronous last resort when node is already exiting: no awaiting is possible
// there, so everything still alive gets SIGKILL at once.
process.on('exit', () => {
  for (const pid of live.keys()) signalTree(pid, 'SIGKILL');
});
for (const sig of ['SIGINT', 'SIGTERM', 'SIGHUP']) {
  process.on(sig, () => {
    console.error(`bench: ${sig}, stopping`);
    cleanupAll().finally(() => process.exit(130));
  });
}
