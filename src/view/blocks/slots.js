// Where the texts of records lie, for the entries of the block registry.
import { asArray, isObject } from '../lib/values.js';

// A record whose one text is its `text` field.
export const ownText = (record) => [[record, 'text']];

// The items of a list, each with its `text`.
export const itemTexts = (record) => asArray(record.list).filter(isObject).map((item) => [item, 'text']);

// The cells of every row of a table, each with its `text`.
export const cellTexts = (record) => asArray(record.data)
  .flatMap((row) => (isObject(row) ? asArray(row.row) : []))
  .filter(isObject)
  .map((cell) => [cell, 'text']);
