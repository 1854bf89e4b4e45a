// Markup from records: the cleaner that every article's markup passes before it
// enters the page, and the directives and helpers that put it into elements.
import { shownText } from './values.js';

// The only addresses a link may have: web and mail.
export const LINK_SCHEMES = ['http:', 'https:', 'mailto:'];

// Articles are files from anywhere, so their markup is cleaned before it enters
// the page. The cleaner keeps the inline formatting the toolbars make (bold,
// italic, underline, strike-through, highlight, links with their target) and
// removes anything that could run code or make the page load something from
// outside the app: a request would leave the app, and with it the privacy of the
// machine. A link keeps its web or mail address, since it loads nothing unless it
// is followed.
export const markupCleaner = (function () {
  const SCHEME = /^[a-z][a-z0-9+.-]*:/i;
  // Attributes whose value is an address that the browser may fetch by itself.
  const LOADING = ['src', 'srcset', 'href', 'xlink:href', 'poster', 'action', 'formaction',
    'background', 'data', 'lowsrc', 'dynsrc'];
  const HTML_NS = 'http://www.w3.org/1999/xhtml';
  // Attributes whose value the browser parses as CSS: the style attribute and SVG's
  // presentation attributes, several of which take a paint server or resource by url().
  const CSS_VALUED = new Set(['style', 'fill', 'stroke', 'filter', 'mask', 'clip-path', 'marker',
    'marker-start', 'marker-mid', 'marker-end', 'cursor', 'color', 'stop-color', 'flood-color',
    'lighting-color', 'font-family', 'clip', 'display', 'transform', 'opacity', 'fill-opacity',
    'stroke-opacity', 'stroke-dasharray', 'stroke-width', 'font', 'font-size', 'visibility',
    'overflow', 'text-decoration', 'letter-spacing', 'word-spacing', 'paint-order']);

  // Browsers drop control characters and blanks inside a scheme ("java\tscript:"),
  // so the checks look at the address the way the browser will.
  const squeeze = (value) => String(value).replace(/[\u0000-\u0020\u007f]/g, '');

  // An address inside the app: no scheme and no host ("//host" or "/\host",
  // which browsers read as a host too).
  function isAppPath(value) {
    const v = squeeze(value);
    return !SCHEME.test(v) && !/^[\\/]{2}/.test(v);
  }

  function isLocalResource(name, value) {
    const v = squeeze(value);
    if (v === '') return true;
    if (name === 'srcset') {
      // Each candidate is an address and an optional size. Data addresses hold
      // commas themselves, so a srcset stays only when every part is an app path.
      return value.split(',').every((part) => isAppPath(part.trim().split(/\s+/)[0] || ''));
    }
    return /^data:image\//i.test(v) || isAppPath(v);
  }

  function isLinkAddress(value) {
    const v = squeeze(value);
    if (!SCHEME.test(v)) return isAppPath(v);
    return LINK_SCHEMES.includes(v.slice(0, v.indexOf(':') + 1).toLowerCase());
  }

  function escapeText(text) {
    return String(text).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
  }

  const purifier = typeof window.DOMPurify === 'function' ? window.DOMPurify(window) : null;
  const config = {
    ADD_ATTR: ['target'],
    FORBID_TAGS: ['style', 'link', 'base', 'meta', 'iframe', 'frame', 'frameset', 'object',
      'embed', 'form', 'noscript'],
    FORBID_ATTR: ['ping'],
  };
  if (purifier) {
    // Set once: a config passed to every call would be parsed again each time.
    purifier.setConfig(config);
    purifier.addHook('uponSanitizeAttribute', (node, data) => {
      const name = data.attrName;
      const value = data.attrValue || '';
      if (LOADING.includes(name)) {
        const isLink = name === 'href' && node.namespaceURI === HTML_NS &&
          (node.nodeName === 'A' || node.nodeName === 'AREA');
        if (isLink ? !isLinkAddress(value) : !isLocalResource(name, value)) data.keepAttr = false;
        return;
      }
      // Style sheets and SVG paints fetch through url(); CSS escapes could spell
      // it in disguise ("u\\72l("), so a value that the browser reads as CSS goes
      // as well when it holds a backslash.
      const flat = value.replace(/\/\*[\s\S]*?\*\//g, '').replace(/\s+/g, '').toLowerCase();
      if (flat.includes('url(') || flat.includes('image-set(') ||
          (CSS_VALUED.has(name) && flat.includes('\\'))) {
        data.keepAttr = false;
      }
    });
  }

  // Markup whose only tags are the inline formatting the editor itself makes: bare
  // tags, and links to a web or mail address as the link button writes them (an
  // address without quotes, blanks, backslashes or character references, so that
  // it is read exactly as written). Nothing else may follow a "<". Such markup
  // cannot run or load anything, and it is most of what an article holds.
  const FORMATTING_TAG =
    /<\/?(?:b|i|u|s|strike|em|strong|br|p|div)>|<\/a>|<a href="(?:https?:\/\/|mailto:)[^"<>&\\\s\u0000-\u001f]*"(?: target="_blank")?>/y;
  function isPlainFormatting(text) {
    for (let at = text.indexOf('<'); at !== -1; at = text.indexOf('<', at + 1)) {
      FORMATTING_TAG.lastIndex = at;
      if (!FORMATTING_TAG.test(text)) return false;
    }
    return true;
  }

  return {
    // Markup without active content. Plain text (no "<") cannot make elements,
    // and bare formatting cannot do harm, so both skip the sanitiser: opening a
    // long article stays quick.
    clean(markup) {
      const text = shownText(markup);
      if (!text.includes('<') || isPlainFormatting(text)) return text;
      // Without the sanitiser the markup is shown as text rather than trusted.
      return purifier ? purifier.sanitize(text) : escapeText(text);
    },
    // The source of a picture that the page shows by itself: only embedded
    // pictures and files of the app; anything else shows nothing.
    picture(value) { return Editor.pictureSource(value); },
  };
})();

// `v-markup` puts a record's markup into an element, cleaned. It writes only when
// the markup differs from what the element holds, so an element the user is
// typing in keeps its caret when the record follows the typing.
// `v-fill` hands a block view the element it edits in as soon as the element is
// made, and has the view fill it from its record.
export const fillDirective = {
  created(el, binding) {
    const view = binding.instance;
    view.editArea = el;
    view.shownRecord = view.block;
    view.setUp();
  },
};

export const markupDirective = {
  // The first fill happens as the element is made, before it joins the page.
  created(el, binding) { fillMarkup(el, binding.value); },
  updated(el, binding) {
    const text = shownText(binding.value);
    if (el.innerHTML === text) return;
    const clean = markupCleaner.clean(text);
    if (el.innerHTML !== clean) el.innerHTML = clean;
  },
};

// Fills an empty element with a record's markup. Text without "<" or "&" is
// plain text and goes in as such, which spares the HTML parser on long articles.
export function fillMarkup(el, value) {
  const text = shownText(value);
  if (!/[<&]/.test(text)) el.textContent = text;
  else el.innerHTML = markupCleaner.clean(text);
}

// A heading holds plain text: line feeds become line breaks, and characters that
// look like markup stay characters.
export function writePlainText(el, value) {
  const text = shownText(value);
  el.textContent = '';
  text.split('\n').forEach((line, i) => {
    if (i > 0) el.appendChild(document.createElement('br'));
    if (line) el.appendChild(document.createTextNode(line));
  });
}

// The text of an element written by `writePlainText` and then edited. The editing
// engine ends a line that would otherwise have no height with a line break of its
// own (a cleared heading holds just one), which the element's text would show as a
// line feed that nobody typed; that one is left out.
export function readPlainText(el) {
  const text = el.innerText;
  let last = el.lastChild;
  while (last && last.nodeType === Node.TEXT_NODE && last.data === '') last = last.previousSibling;
  while (last && last.nodeType === Node.ELEMENT_NODE && last.tagName !== 'BR' && last.lastChild) last = last.lastChild;
  return last && last.nodeName === 'BR' && text.endsWith('\n') ? text.slice(0, -1) : text;
}

// Pasted markup, reduced to the formatting the editor itself makes: bold, italic,
// underline, strike-through, highlight, line breaks and links to web or mail
// addresses. It goes through the cleaner first, as an article's markup does; the
// result is then built anew from the cleaned tree, so nothing but those elements,
// with no attribute but a link's address and target, can come through. Everything
// else (other elements, styles, pictures, frames) leaves only its text. Returns ''
// when nothing is left.
export function pastedMarkup(html) {
  const cleaned = markupCleaner.clean(typeof html === 'string' ? html : '');
  // A parsed document of its own runs nothing and loads nothing.
  const doc = new DOMParser().parseFromString(`<!DOCTYPE html><body>${cleaned}`, 'text/html');
  // Blanks at either side of a line break, and breaks at either end, show nothing.
  return formattingOf(doc.body).replace(/ *<br> */g, '<br>').replace(/^(?:<br>)+|(?:<br>)+$/g, '').trim();
}

const XHTML = 'http://www.w3.org/1999/xhtml';
const OWN_TAGS = { B: 'b', STRONG: 'b', I: 'i', EM: 'i', U: 'u', INS: 'u', S: 'strike', STRIKE: 'strike', DEL: 'strike' };
// Elements that stand on lines of their own: their text is kept apart from what
// comes before and after by a line break.
const LINE_TAGS = new Set(['P', 'DIV', 'LI', 'TR', 'H1', 'H2', 'H3', 'H4', 'H5', 'H6', 'BLOCKQUOTE', 'PRE',
  'UL', 'OL', 'TABLE', 'SECTION', 'ARTICLE', 'HEADER', 'FOOTER', 'ADDRESS', 'DT', 'DD', 'FIGCAPTION']);
// Elements whose content is not text to be read.
const SKIPPED_TAGS = new Set(['SCRIPT', 'STYLE', 'TEMPLATE', 'NOSCRIPT', 'TITLE', 'HEAD', 'SELECT', 'TEXTAREA',
  'IFRAME', 'OBJECT']);

function escapeMarkup(text) {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
}

// The formatting an element's own style gives, as the editor's tags: a word
// processor or browser writes bold as `font-weight: 700` as often as with <b>.
function styledTags(el) {
  const style = el.style;
  if (!style) return [];
  const tags = [];
  const weight = style.fontWeight;
  if (weight === 'bold' || weight === 'bolder' || Number(weight) >= 600) tags.push('b');
  if (style.fontStyle === 'italic' || style.fontStyle === 'oblique') tags.push('i');
  const line = `${style.textDecorationLine || ''} ${style.textDecoration || ''}`;
  if (line.includes('underline')) tags.push('u');
  if (line.includes('line-through')) tags.push('strike');
  return tags;
}

function formattingOf(node) {
  let out = '';
  for (let child = node.firstChild; child; child = child.nextSibling) {
    if (child.nodeType === Node.TEXT_NODE) {
      out += escapeMarkup(child.data.replace(/[\t\n\r\f ]+/g, ' '));
      continue;
    }
    // SVG and MathML content is drawing, not text.
    if (child.nodeType !== Node.ELEMENT_NODE || child.namespaceURI !== XHTML || SKIPPED_TAGS.has(child.tagName)) continue;
    const tag = child.tagName;
    if (tag === 'BR') {
      out += '<br>';
      continue;
    }
    let inner = formattingOf(child);
    if (tag === 'TD' || tag === 'TH') inner += ' ';
    const own = OWN_TAGS[tag];
    const tags = own ? [own] : styledTags(child);
    if (tag === 'SPAN' && child.style && /^yellow$/i.test(child.style.backgroundColor)) {
      inner = `<span style="background-color: yellow;">${inner}</span>`;
    }
    for (const name of tags.reverse()) inner = `<${name}>${inner}</${name}>`;
    if (tag === 'A') {
      const href = child.getAttribute('href');
      const to = href && /^(?:https?:\/\/|mailto:)/i.test(href.trim()) ? href.trim() : null;
      if (to) inner = `<a href="${escapeMarkup(to)}" target="_blank">${inner}</a>`;
    }
    if (LINE_TAGS.has(tag)) {
      if (out.trim() && !/<br> *$/.test(out)) out += '<br>';
      out += inner;
      if (inner.trim() && !/<br> *$/.test(inner)) out += '<br>';
    } else {
      out += inner;
    }
  }
  return out;
}
