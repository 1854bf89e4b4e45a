// The block types, in the order the picker offers them. Every place that needs to
// know the types reads this list: the block list and its views, the toolbars, the
// picker and its icons, the checks of an opened file, and the stylesheet (each
// type's folder brings its own rules).
import meta from './meta/index.js';
import heading from './heading/index.js';
import paragraph from './paragraph/index.js';
import list from './list/index.js';
import code from './code/index.js';
import table from './table/index.js';
import image from './image/index.js';

// Each entry: `type` (the record's type name), `view` (the block's component; none
// for the metadata record), `toolbar` (its type toolbar, if any), `picker` (label
// and group in the block picker, if offered), `icon` (a component drawing its
// picker icon), `textSlots(record)` (every text it shows, as [holder, field] pairs:
// the size checks of an opened file, find and the word count read them),
// `markdown(record, md)` (the block in a Markdown export; `md` has the export's
// helpers; the HTML export uses the record's own HTML form) and `pastesFormatting`
// (true where its text is markup, so a paste keeps the editor's own formatting).
export const blockTypes = [meta, heading, paragraph, list, code, table, image];

const byType = new Map(blockTypes.map((entry) => [entry.type, entry]));

export const typeEntry = (type) => byType.get(type);
export const isKnownType = (type) => byType.has(type);

// The texts that a record's view, or the drawer for the metadata, puts on the page.
export function textsOf(record) {
  const entry = byType.get(record.type);
  return entry ? entry.textSlots(record).map(([holder, field]) => holder[field]) : [];
}

// The picker's groups, in order, each with its types.
export const pickerGroups = (() => {
  const groups = [];
  for (const entry of blockTypes) {
    if (!entry.picker) continue;
    let group = groups.find((g) => g.name === entry.picker.group);
    if (!group) groups.push(group = { name: entry.picker.group, types: [] });
    group.types.push(entry);
  }
  return groups;
})();
