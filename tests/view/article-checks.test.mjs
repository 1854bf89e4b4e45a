// The checks an opened file passes before the page shows it, as a module of their own.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { checkArticle, nestingOf, ArticleShapeError, TEXT_LIMIT, DEPTH_LIMIT } from '../../src/view/lib/article-checks.js';
import { itemTexts, cellTexts, ownText } from '../../src/view/blocks/slots.js';

// The texts a record shows, as the block registry gives them for these types.
const slotsOf = { paragraph: ownText, list: itemTexts, table: cellTexts };
const textsOf = (r) => (slotsOf[r.type] ? slotsOf[r.type](r).map(([holder, field]) => holder[field]) : []);

const nested = (depth) => {
  let value = 'leaf';
  for (let i = 1; i < depth; i++) value = [value];
  return value;
};
const long = 'x'.repeat(TEXT_LIMIT + 1);

test('files that are not an article the page can show are refused with the reason', () => {
  const cases = [
    [{ type: 'paragraph' }, /does not hold a list of blocks/],
    [[{ type: 'meta' }, 'text'], /block 2 of the file is not an object/],
    [[{ type: 'meta' }, [1]], /block 2 of the file is not an object/],
    [[{ type: 'paragraph', text: { __v_isRef: true, value: long } }], /block 1 .* "__v_"/],
    [[{ type: 'meta' }, { type: 'list', list: [{ text: 'a', deeper: { __v_skip: true } }] }], /block 2 .* "__v_"/],
    [[{ type: 'paragraph', text: 'a', extra: nested(DEPTH_LIMIT) }], /nests its values too deeply/],
    [[{ type: 'paragraph', text: long }], /block 1 of the file holds a text too long/],
    [[{ type: 'meta' }, { type: 'list', list: [{ text: 'a' }, { text: long }] }], /block 2 .* too long/],
    [[{ type: 'table', data: [{ row: [{ text: 'a' }, { text: long }] }] }], /block 1 .* too long/],
  ];
  for (const [value, reason] of cases) {
    assert.throws(() => checkArticle(value, textsOf), (err) => err instanceof ArticleShapeError && reason.test(err.message),
      JSON.stringify(value).slice(0, 80));
  }
});

test('articles at the limits, and texts the views do not show, pass', () => {
  const fine = [
    [],
    [{ type: 'paragraph', text: 'x'.repeat(TEXT_LIMIT) }],
    [{ type: 'paragraph', text: 'a', extra: nested(DEPTH_LIMIT - 1) }],
    // A field no view shows may be long; an unknown type's fields are kept as they are.
    [{ type: 'paragraph', text: 'a', note: long }, { type: 'quote', text: long }],
    [{ type: 'list', list: ['loose', null, { text: 7 }] }],
  ];
  for (const value of fine) assert.doesNotThrow(() => checkArticle(value, textsOf));
});

test('nesting is measured without recursion, however deep', () => {
  assert.equal(nestingOf([]), 1);
  assert.equal(nestingOf({ a: { b: [1] } }), 3);
  // Far deeper than a recursive walk could go; the walk stops past the limit.
  assert.ok(nestingOf(nested(200000)) > DEPTH_LIMIT);
});
