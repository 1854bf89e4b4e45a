// Small helpers for values read from article files, which may hold anything.

// The text a view shows for a record's text field. A file may hold any JSON value
// there; numbers and booleans show as written, while arrays and objects (which
// can be nested deeper than the stack allows to print) show nothing. The record
// keeps its value either way.
export function shownText(value) {
  if (typeof value === 'string') return value;
  if (typeof value === 'number' || typeof value === 'boolean') return String(value);
  return '';
}

export const isObject = (value) => value !== null && typeof value === 'object';

// The plain object behind one of Vue's reactive wrappers.
export const rawOf = (value) => (isObject(value) && value.__v_raw ? value.__v_raw : value);
export const asArray = (value) => (Array.isArray(value) ? value : []);

// Vue needs unique keys; ids made in the same millisecond are equal, and an
// opened file may repeat them. Repeats get a running suffix.
export function uniqueKeys(list, idOf) {
  const seen = new Map();
  return list.map((entry) => {
    const id = idOf(entry);
    const base = typeof id === 'number' || typeof id === 'string' ? String(id) : '~';
    const n = seen.get(base) || 0;
    seen.set(base, n + 1);
    return n ? `${base}#${n}` : base;
  });
}

// A dialog closed without a choice is a normal outcome, not a failure.
export const isCancel = (err) => isObject(err) && err.name === 'AbortError';

// A short, readable reason for a failure: the bridge rejects with a text, the
// JSON parser with a SyntaxError, anything else with an Error.
export function failureReason(err) {
  if (typeof err === 'string') return err;
  if (isObject(err) && err.name === 'SyntaxError') return 'the file is not valid JSON';
  if (isObject(err) && err.message) return String(err.message);
  return String(err);
}
