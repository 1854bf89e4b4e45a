// Statistics and the interleaved pair loop shared by every row.

export function median(values) {
  const v = values.filter((x) => Number.isFinite(x)).sort((a, b) => a - b);
  if (v.length === 0) return NaN;
  const mid = v.length >> 1;
  return v.length % 2 ? v[mid] : (v[mid - 1] + v[mid]) / 2;
}

// Runs `pairs` rounds of A then B (A B A B ...), after `warmup` unrecorded rounds, and
// returns every measurement. Running the two sides alternately lets slow drift of the
// machine (thermal state, page cache, a background job) fall on both sides alike, and
// the ratio of each pair compares two runs made moments apart.
export async function interleave({ pairs, warmup = 0, runA, runB, log = () => {} }) {
  const a = [];
  const b = [];
  for (let i = 0; i < warmup + pairs; i++) {
    const ra = await runA(i);
    const rb = await runB(i);
    const kept = i >= warmup;
    if (kept) { a.push(ra); b.push(rb); }
    log(`${kept ? `pair ${i - warmup + 1}/${pairs}` : 'warm-up'}: ${fmt(ra)} vs ${fmt(rb)}`);
  }
  return { a, b };
}

function fmt(x) {
  return Number.isFinite(x) ? (Math.abs(x) >= 100 ? x.toFixed(0) : x.toPrecision(3)) : String(x);
}

// A row's figures from its paired runs. The ratio is the median of the per-pair ratios;
// the medians of each side are kept beside it so that a reader sees the scale.
export function summarize(name, goal, { a, b }, extra = {}) {
  const ratios = a.map((x, i) => x / b[i]);
  return {
    name,
    ratio: round(median(ratios), 3),
    goal,
    runs: a.length,
    median: round(median(a), 3),
    reference_median: round(median(b), 3),
    ...extra,
  };
}

export function round(x, digits) {
  if (!Number.isFinite(x)) return null;
  const f = 10 ** digits;
  return Math.round(x * f) / f;
}
