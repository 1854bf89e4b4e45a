// Building the views of a long article a little at a time.
//
// An opened article's records are all in the store at once, so saving, finding,
// moving and undoing work on the whole article from the start. Their views are
// built in order instead: those the window shows first, before anything is
// painted, and the rest in short slices while the page has nothing else to do.
// A slice builds a few views of one section (the block list lays its views out in
// sections of SECTION_SIZE) and yields. While the user types or scrolls, slices
// are fewer and shorter, so typing costs what it costs on a finished sheet (and the
// engine, which scrolls on the page's thread, scrolls smoothly); a section scrolled
// into sight, or one whose view some code asks for (`buildViewAt`, which the
// caret, the keys and find reach through `frameOf`), is built at once.
//
// The block list element carries `data-built`: "some" while views wait, "all"
// once every record has its view, and it raises a `blocks-built` event (bubbling)
// when it turns "all".
import { rawOf } from './values.js';

export const SIGNAL = 'data-built';
export const BUILT_EVENT = 'blocks-built';

// How long a slice may run, in milliseconds, with the user away and while the
// user types or scrolls; how long after the last key or scroll the user counts as
// busy; and how far apart slices then are. Every slice costs the engine a frame's
// worth of work besides its own (style, layout and paint of what changed), so
// slices are not made shorter than a frame or two while nobody is at work: at 8 ms
// the whole build took a third more processor time than building every view in
// one go, at 30 ms about a tenth more.
const IDLE_SLICE_MS = 30;
const BUSY_SLICE_MS = 2;
const BUSY_QUIET_MS = 400;
const BUSY_GAP_MS = 120;
// Views built before the first measure of what the window shows, then per step
// while the window is not full; a screen is full a little past its lower edge.
const FIRST_BATCH = 12;
const FILL_BATCH = 6;
const FILL_MARGIN_PX = 120;
// Never build more than this for the first screen, whatever the layout says (a
// sheet that is not laid out measures nothing).
const FIRST_SCREEN_MOST = 300;

// What tells that the user is at work. (Scroll events do not bubble, but a
// listener on the document in the capture phase hears them.)
const ACTIVITY = ['keydown', 'input', 'wheel', 'scroll', 'pointerdown'];

let current = null;

// Builds at once every view of the section that holds the record at `index`, so
// that its frame is in the document when this returns.
export function buildViewAt(index) {
  if (current) current.buildSectionOf(index);
}

export class SheetBuilder {
  // `records()`: the article's records as they stand (the reactive array);
  // `sectionSize`: how many records a section holds; `waitsForView(record)`: a hook
  // that each record put on the waiting list passes through (the block list uses
  // it to give an empty text its placeholder, as its view would).
  constructor({ records, sectionSize, waitsForView = () => {} }) {
    this.records = records;
    this.size = sectionSize;
    this.waitsForView = waitsForView;
    this.waiting = new WeakSet();
    this.sections = new Map(); // section number -> its component
    this.element = null;
    this.cursor = 0;
    this.complete = true;
    this.lastActivity = -Infinity;
    this.lastSlice = -Infinity;
    this.timer = null;
    this.channel = null;
    this.observer = null;
    this.onActivity = () => { this.lastActivity = performance.now(); };
    current = this;
  }

  // --- what the sections ask ---------------------------------------------------

  // Whether `record`'s view is built (or may be: a record the article gained after
  // it was opened never waits).
  shows(record) {
    return !this.waiting.has(rawOf(record));
  }

  // Whether the section [start, end) is an empty box for now: some of its records
  // wait for their views and none has one yet. Such a section is not worth its
  // wrappers.
  waitsWhole(start, end) {
    const records = rawOf(this.records()) || [];
    let waits = false;
    for (let i = start; i < end && i < records.length; i++) {
      if (this.waiting.has(records[i])) waits = true;
      else if (records[i] && records[i].type !== 'meta') return false;
    }
    return waits;
  }

  attachSection(number, section) {
    this.sections.set(number, section);
  }

  detachSection(number, section) {
    if (this.sections.get(number) === section) this.sections.delete(number);
    if (this.observer && section.$el) this.observer.unobserve(section.$el);
  }

  // A section that shows nothing yet is watched, so that it is built when it
  // scrolls into sight.
  sectionShown(number, section) {
    if (!this.observer || !section.$el || section.$el.nodeType !== 1) return;
    const start = number * this.size;
    if (!this.waitsWhole(start, start + this.size)) {
      this.observer.unobserve(section.$el);
    } else {
      section.$el.__section = number;
      this.observer.observe(section.$el);
    }
  }

  // --- the article ---------------------------------------------------------------

  // A new article (or a fresh render of the whole list): every record but the
  // metadata waits for its view, but the first few, built with the list itself.
  reset() {
    this.stopSlices();
    const records = rawOf(this.records()) || [];
    this.waiting = new WeakSet();
    let first = 0;
    for (const record of records) {
      if (!record || typeof record !== 'object' || record.type === 'meta') continue;
      if (first < FIRST_BATCH) { first++; continue; }
      this.waitsForView(record);
      this.waiting.add(record);
    }
    this.cursor = 0;
    this.complete = false;
  }

  // Once the list is in the document: builds what the window shows, then starts
  // the slices. Runs before the browser paints, so the first screen is painted
  // whole.
  start(element) {
    this.element = element;
    if (this.complete) return;
    this.mark('some');
    if (!this.observer && typeof IntersectionObserver === 'function') {
      // A section comes into sight a little before it scrolls into the window.
      this.observer = new IntersectionObserver((entries) => this.onSight(entries), { rootMargin: '50% 0px' });
      for (const type of ACTIVITY) document.addEventListener(type, this.onActivity, { capture: true, passive: true });
    }
    for (const [number, section] of this.sections) this.sectionShown(number, section);
    this.fillScreen();
    if (this.finishIfDone()) return;
    // The first slice waits for the first screen to be painted. A hidden page gets
    // no frames, so a timer starts the slices all the same.
    const first = {};
    const kick = () => {
      if (this.timer !== first) return;
      this.timer = null;
      this.schedule();
    };
    this.timer = first;
    requestAnimationFrame(() => setTimeout(kick, 0));
    setTimeout(kick, 100);
  }

  stop() {
    this.stopSlices();
    if (this.observer) this.observer.disconnect();
    this.observer = null;
    for (const type of ACTIVITY) document.removeEventListener(type, this.onActivity, { capture: true, passive: true });
    if (current === this) current = null;
  }

  // --- building -------------------------------------------------------------------

  anyWaiting(start, end) {
    const records = rawOf(this.records()) || [];
    for (let i = start; i < end && i < records.length; i++) if (this.waiting.has(records[i])) return true;
    return false;
  }

  // Takes up to `count` waiting records of the section that holds `index` off the
  // list, in order, and has that section show their views now.
  buildIn(index, count = Infinity) {
    const records = rawOf(this.records()) || [];
    const number = Math.floor(index / this.size);
    const end = Math.min((number + 1) * this.size, records.length);
    let built = 0;
    for (let i = index; i < end && built < count; i++) {
      if (this.waiting.has(records[i])) {
        this.waiting.delete(records[i]);
        built++;
      }
    }
    if (built) this.render(number);
    return built;
  }

  buildSectionOf(index) {
    if (this.complete || !Number.isInteger(index) || index < 0) return;
    this.buildIn(Math.floor(index / this.size) * this.size);
  }

  // The section's component draws itself anew now, not at the framework's next
  // update: whoever asked for a view finds it in the document on return.
  render(number) {
    const section = this.sections.get(number);
    if (!section) return;
    section.$.update();
    this.sectionShown(number, section);
  }

  // The first screen: views in order until the last one built reaches past the
  // window's lower edge.
  fillScreen() {
    const records = rawOf(this.records()) || [];
    const bottom = window.innerHeight + FILL_MARGIN_PX;
    let built = 0;
    for (;;) {
      const next = this.nextWaiting();
      if (next < 0 || built >= FIRST_SCREEN_MOST) break;
      const last = this.lastShownBefore(next, records);
      const frame = last >= 0 ? this.frameAt(last) : null;
      if (frame && frame.getBoundingClientRect().bottom > bottom) break;
      built += this.buildIn(next, FILL_BATCH);
    }
  }

  lastShownBefore(index, records) {
    for (let i = index - 1; i >= 0; i--) {
      if (records[i] && records[i].type !== 'meta' && !this.waiting.has(records[i])) return i;
    }
    return -1;
  }

  frameAt(index) {
    const section = this.element && this.element.children[Math.floor(index / this.size)];
    const wrapper = section && section.children[index % this.size];
    return wrapper ? wrapper.firstElementChild : null;
  }

  // The index of the first record still waiting, from the cursor on, or -1 when
  // none waits.
  nextWaiting() {
    const records = rawOf(this.records()) || [];
    for (let i = this.cursor; i < records.length; i++) {
      if (this.waiting.has(records[i])) { this.cursor = i; return i; }
    }
    // Records can move behind the cursor (a block moved up, a delete undone).
    for (let i = 0; i < Math.min(this.cursor, records.length); i++) {
      if (this.waiting.has(records[i])) { this.cursor = i; return i; }
    }
    this.cursor = records.length;
    return -1;
  }

  onSight(entries) {
    for (const entry of entries) {
      if (!entry.isIntersecting || entry.target.__section === undefined) continue;
      const number = entry.target.__section;
      // The section before it may be half built (the slices were in it): its
      // rest lies between the window and this one.
      if (number > 0 && this.anyWaiting((number - 1) * this.size, number * this.size)) this.buildIn((number - 1) * this.size);
      this.buildIn(number * this.size);
    }
    this.finishIfDone();
  }

  busy() {
    return performance.now() - this.lastActivity < BUSY_QUIET_MS;
  }

  schedule() {
    if (this.timer !== null || this.complete) return;
    if (this.busy()) {
      const wait = Math.max(0, this.lastSlice + BUSY_GAP_MS - performance.now());
      this.timer = setTimeout(() => { this.timer = null; this.slice(); }, wait);
      return;
    }
    // A message to itself is the quickest way back to the event loop: a chain of
    // zero timers is held to 4 ms each.
    if (!this.channel) {
      this.channel = new MessageChannel();
      this.channel.port1.onmessage = () => { if (this.timer === 'message') { this.timer = null; this.slice(); } };
    }
    this.timer = 'message';
    this.channel.port2.postMessage(0);
  }

  stopSlices() {
    if (typeof this.timer === 'number') clearTimeout(this.timer);
    this.timer = null;
  }

  slice() {
    if (this.complete) return;
    const begin = performance.now();
    const busy = this.busy();
    if (busy && begin - this.lastSlice < BUSY_GAP_MS) { this.schedule(); return; }
    const budget = busy ? BUSY_SLICE_MS : IDLE_SLICE_MS;
    this.lastSlice = begin;
    // How many views fit in what is left of the slice, from what the last ones cost.
    let perView = this.perView || 0.5;
    for (;;) {
      const left = budget - (performance.now() - begin);
      if (left <= 0) break;
      const next = this.nextWaiting();
      if (next < 0) break;
      const count = Math.max(1, Math.min(this.size, Math.floor(left / perView)));
      const t0 = performance.now();
      const built = this.buildIn(next, count);
      if (built) perView = Math.max(0.02, (performance.now() - t0) / built);
    }
    this.perView = perView;
    if (!this.finishIfDone()) this.schedule();
  }

  finishIfDone() {
    if (this.complete) return true;
    if (this.nextWaiting() >= 0) return false;
    this.complete = true;
    this.stopSlices();
    if (this.observer) this.observer.disconnect();
    this.mark('all');
    return true;
  }

  mark(value) {
    const el = this.element;
    if (!el) return;
    el.setAttribute(SIGNAL, value);
    if (value === 'all') el.dispatchEvent(new Event(BUILT_EVENT, { bubbles: true }));
  }
}
