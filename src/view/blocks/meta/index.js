// The metadata record: no block view of its own (the drawer edits it), and never
// offered by the picker.
export default {
  type: 'meta',
  view: null,
  toolbar: null,
  picker: null,
  icon: null,
  textSlots: (record) => [[record, 'title'], [record, 'summary'], [record, 'author'], [record, 'categories']],
};
