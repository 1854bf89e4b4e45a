import TableBlock from './TableBlock.vue';
import TableController from './TableController.vue';
import Icon from './Icon.vue';
import { asArray, isObject } from '../../lib/values.js';
import { cellTexts } from '../slots.js';
import './style.css';

export default {
  type: 'table',
  view: TableBlock,
  toolbar: TableController,
  picker: { label: 'Table', group: 'Text' },
  icon: Icon,
  // Its text is markup: a paste keeps the editor's own formatting.
  pastesFormatting: true,
  textSlots: cellTexts,
  // A pipe table whose first row is its head, `columns` cells wide.
  markdown: (record, md) => {
    const columns = Math.min(Math.max(Math.floor(Number(record.columns)) || 0, 0), 64);
    const rows = asArray(record.data).filter(isObject);
    if (!columns || !rows.length) return '';
    return md.inTable(() => {
      const line = (row) => `| ${Array.from({ length: columns }, (_, c) => {
        const cell = asArray(row.row)[c];
        return isObject(cell) ? md.inline(cell.text) : '';
      }).join(' | ')} |`;
      return [line(rows[0]), `|${' --- |'.repeat(columns)}`, ...rows.slice(1).map(line)].join('\n');
    });
  },
};
