// The editor view: every Vue component of the page, defined as page globals with
// string templates so that the page needs no build step. The start-up module in
// index.html mounts `App`; the model script (veltoEditor.js) supplies `editor`,
// the block classes and `_arrayBufferToBase64`, which the components only reach
// when their code runs, after both scripts have loaded.
//
// Only the components are page globals; the helpers stay inside the closure, so
// that no other page script can collide with their names.
const {
  Home, App, Page, Blocks, Block, Controller, HeadingController, ParagraphController,
  ListController, TableController, ImageController, Drawer, Options, Notification, Icons,
} = (function () {
  'use strict';

  // ---------------------------------------------------------------------------
  // Markup from records
  // ---------------------------------------------------------------------------

  // The text a view shows for a record's text field. A file may hold any JSON value
  // there; numbers and booleans show as written, while arrays and objects (which
  // can be nested deeper than the stack allows to print) show nothing. The record
  // keeps its value either way.
  function shownText(value) {
    if (typeof value === 'string') return value;
    if (typeof value === 'number' || typeof value === 'boolean') return String(value);
    return '';
  }

  // The only addresses a link may have: web and mail.
  const LINK_SCHEMES = ['http:', 'https:', 'mailto:'];

  // Articles are files from anywhere, so their markup is cleaned before it enters
  // the page. The cleaner keeps the inline formatting the toolbars make (bold,
  // italic, underline, strike-through, highlight, links with their target) and
  // removes anything that could run code or make the page load something from
  // outside the app: a request would leave the app, and with it the privacy of the
  // machine. A link keeps its web or mail address, since it loads nothing unless it
  // is followed.
  const markupCleaner = (function () {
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
  const fillDirective = {
    created(el, binding) {
      const view = binding.instance;
      view.editArea = el;
      view.shownRecord = view.block;
      view.setUp();
    },
  };

  const markupDirective = {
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
  function fillMarkup(el, value) {
    const text = shownText(value);
    if (!/[<&]/.test(text)) el.textContent = text;
    else el.innerHTML = markupCleaner.clean(text);
  }

  // A heading holds plain text: line feeds become line breaks, and characters that
  // look like markup stay characters.
  function writePlainText(el, value) {
    const text = shownText(value);
    el.textContent = '';
    text.split('\n').forEach((line, i) => {
      if (i > 0) el.appendChild(document.createElement('br'));
      if (line) el.appendChild(document.createTextNode(line));
    });
  }

  // ---------------------------------------------------------------------------
  // Small helpers shared by the components
  // ---------------------------------------------------------------------------

  const TEXT_TYPES = ['heading', 'paragraph', 'code'];
  const KNOWN_TYPES = ['meta', 'heading', 'paragraph', 'code', 'list', 'table', 'image'];
  const IMAGE_FILTER = [{ name: 'Image', extensions: ['png', 'jpeg', 'jpg'] }];

  // Vue needs unique keys; ids made in the same millisecond are equal, and an
  // opened file may repeat them. Repeats get a running suffix.
  function uniqueKeys(list, idOf) {
    const seen = new Map();
    return list.map((entry) => {
      const id = idOf(entry);
      const base = typeof id === 'number' || typeof id === 'string' ? String(id) : '~';
      const n = seen.get(base) || 0;
      seen.set(base, n + 1);
      return n ? `${base}#${n}` : base;
    });
  }

  const isObject = (value) => value !== null && typeof value === 'object';

  // The plain object behind one of Vue's reactive wrappers.
  const rawOf = (value) => (isObject(value) && value.__v_raw ? value.__v_raw : value);
  const asArray = (value) => (Array.isArray(value) ? value : []);

  // A dialog closed without a choice is a normal outcome, not a failure.
  const isCancel = (err) => isObject(err) && err.name === 'AbortError';

  // A short, readable reason for a failure: the bridge rejects with a text, the
  // JSON parser with a SyntaxError, anything else with an Error.
  function failureReason(err) {
    if (typeof err === 'string') return err;
    if (isObject(err) && err.name === 'SyntaxError') return 'the file is not valid JSON';
    if (isObject(err) && err.message) return String(err.message);
    return String(err);
  }

  function notify(message, status) {
    if (typeof window.addNotice === 'function') window.addNotice(message, status);
  }

  // Only web and mail addresses become links; "javascript:" and friends are refused.
  function acceptedLink(answer) {
    if (typeof answer !== 'string') return null;
    const value = answer.trim();
    try {
      const url = new URL(value);
      if (!LINK_SCHEMES.includes(url.protocol)) return null;
      if (url.protocol !== 'mailto:' && !url.hostname) return null;
      if (url.protocol === 'mailto:' && !url.pathname) return null;
      return value;
    } catch (e) {
      return null;
    }
  }

  function selectionText() {
    const selection = document.getSelection();
    return selection ? selection.toString() : '';
  }

  function elementOf(node) {
    if (!node) return null;
    return node.nodeType === Node.ELEMENT_NODE ? node : node.parentElement;
  }

  // True when the whole selection lies inside `el`: formatting is then sure to
  // change exactly the element whose markup is written back.
  function selectionWithin(el) {
    const selection = document.getSelection();
    return !!(el && selection && selection.rangeCount > 0 &&
      el.contains(selection.anchorNode) && el.contains(selection.focusNode));
  }

  // Runs one HTML editing command on the document's selection.
  function runEditingCommand(command, value) {
    document.designMode = 'on';
    try {
      document.execCommand(command, false, value);
    } finally {
      document.designMode = 'off';
    }
  }

  // The new link opens in a new window, and its markup says so, so the saved
  // article carries the target too.
  function markNewLink(container, address) {
    const anchor = elementOf(document.getSelection().anchorNode);
    const link = anchor && anchor.closest('a');
    if (link && container.contains(link)) link.target = '_blank';
    container.querySelectorAll('a').forEach((a) => {
      if (a.getAttribute('href') === address && !a.getAttribute('target')) a.target = '_blank';
    });
  }

  function askForLink() {
    const answer = window.prompt('Enter a URL:', 'http://');
    if (!answer) return null;
    return acceptedLink(answer);
  }

  async function pickPicture() {
    return window.bridge.pickOpenPath({ multiple: false, filters: IMAGE_FILTER });
  }

  // Asks for a picture file and hands its path to `embed`. A closed dialog ends quietly;
  // a failure to choose or to read the file is told once, the same way everywhere.
  async function choosePicture(embed) {
    try {
      const path = await pickPicture();
      if (path === null || path === undefined) return;
      await embed(path);
    } catch (err) {
      if (!isCancel(err)) notify(`Could not read the picture: ${failureReason(err)}`, 3);
    }
  }

  // ---------------------------------------------------------------------------
  // Icons and button faces (our own drawings)
  // ---------------------------------------------------------------------------

  const FACES = {
    bold: '<svg aria-hidden="true" focusable="false" viewBox="0 0 24 24" width="1em" height="1em" fill="white"><path fill-rule="evenodd" d="M7 4h6.2a4.2 4.2 0 0 1 3.1 7.1A4.5 4.5 0 0 1 14 20H7zm3.2 2.9v3.9H13a1.95 1.95 0 0 0 0-3.9zm0 6.6v3.6h3.5a1.8 1.8 0 0 0 0-3.6z"/></svg>',
    italic: '<svg aria-hidden="true" focusable="false" viewBox="0 0 24 24" width="1em" height="1em" fill="white"><path d="M10 4h8v2.6h-2.8l-3.2 10.8H15V20H7v-2.6h2.8L13 6.6h-3z"/></svg>',
    underline: '<svg aria-hidden="true" focusable="false" viewBox="0 0 256 256" width="1em" height="1em" fill="white"><path d="M64 28h28v92a36 36 0 0 0 72 0V28h28v92a64 64 0 0 1-128 0z"/><path d="M44 206h168v26H44z"/></svg>',
    highlight: '<svg aria-hidden="true" focusable="false" viewBox="0 0 24 24" width="24" height="24" fill="white"><path d="M15.2 2.6l6.2 6.2-8.1 8.1-6.2-6.2z"/><path d="M6.3 11.5l6.2 6.2-2.3 1.1H7.6l-2.4-2.4v-2.6z"/><path d="M4.4 16.9l2.7 2.7H2.6z"/><path d="M2 21.2h20V23H2z"/></svg>',
    link: '<svg aria-hidden="true" focusable="false" viewBox="0 0 24 24" width="24" height="24" fill="white"><path fill-rule="evenodd" d="M5.5 7h4a5 5 0 0 1 0 10h-4a5 5 0 0 1 0-10zm0 2.2a2.8 2.8 0 0 0 0 5.6h4a2.8 2.8 0 0 0 0-5.6z"/><path d="M8.5 10.9h6.5v2.2H8.5z"/><path d="M18.4 6.5h2.2v3.3h3.1V12h-3.1v3.3h-2.2V12h-3.2V9.8h3.2z"/></svg>',
    strike: '<svg aria-hidden="true" focusable="false" viewBox="0 0 24 24" width="1em" height="1em" fill="white"><path d="M7 3.5h10.5V6H9.6v4.5H7z"/><path d="M3.5 10.8h17v2.2h-17z"/><path d="M14.4 13.3H17v7.2H6.5V18h7.9z"/></svg>',
    picture: '<svg aria-hidden="true" focusable="false" viewBox="0 0 24 24" width="1em" height="1em" fill="white"><path d="M2 6h11.5v2H4v11h16v-7h2v9H2z"/><path d="M5.5 17.5l4-5.2 2.9 3.4 2.1-2.4 3.6 4.2z"/><path d="M18.5 1.5l4 4.2h-2.9V10h-2.2V5.7h-2.9z"/></svg>',
    up: '<svg aria-hidden="true" focusable="false" viewBox="0 0 12 7" width="12" height="7" fill="#fff"><path d="M6 0l6 5.6L10.5 7 6 2.8 1.5 7 0 5.6z"/></svg>',
    down: '<svg aria-hidden="true" focusable="false" viewBox="0 0 12 7" width="12" height="7" fill="#fff"><path d="M6 7L0 1.4 1.5 0 6 4.2 10.5 0 12 1.4z"/></svg>',
    bin: '<svg aria-hidden="true" focusable="false" viewBox="0 0 101 99" width="101" height="99" fill="#fff"><path d="M39 3h23v9h29v11H10V12h29z"/><path fill-rule="evenodd" d="M16 28h69l-7 68H23zm19 12v44h8V40zm23 0v44h8V40z"/></svg>',
  };

  const Icons = {
    props: ['name'],
    template: `
      <span>
        <svg v-if="name === 'close'" aria-hidden="true" focusable="false" width="24" height="24" viewBox="0 0 24 24" fill="currentColor"><path d="M5.3 3.9a1 1 0 0 0-1.4 1.4l6.7 6.7-6.7 6.7a1 1 0 1 0 1.4 1.4l6.7-6.7 6.7 6.7a1 1 0 0 0 1.4-1.4L13.4 12l6.7-6.7a1 1 0 0 0-1.4-1.4L12 10.6z"/></svg>
        <svg v-else-if="name === 'heading'" aria-hidden="true" focusable="false" width="16" height="16" viewBox="0 0 16 16" fill="currentColor"><path fill-rule="evenodd" d="M2.5 1h11A2.5 2.5 0 0 1 16 3.5v9a2.5 2.5 0 0 1-2.5 2.5h-11A2.5 2.5 0 0 1 0 12.5v-9A2.5 2.5 0 0 1 2.5 1zm0 1.4a1.1 1.1 0 0 0-1.1 1.1v9a1.1 1.1 0 0 0 1.1 1.1h11a1.1 1.1 0 0 0 1.1-1.1v-9a1.1 1.1 0 0 0-1.1-1.1z"/><path d="M3.5 4h9v2.6h-9zM3.5 8.3h9v1.2h-9zM3.5 10.9h5.6v1.2H3.5z"/></svg>
        <svg v-else-if="name === 'paragraph'" aria-hidden="true" focusable="false" width="21" height="21" viewBox="0 0 21 21" fill="none" stroke="currentColor" stroke-width="1.5" stroke-linecap="round" stroke-linejoin="round"><path d="M3 3.5h15M3 6.3h15M3 9.1h15M3 11.9h15M3 14.7h15M3 17.5h8"/></svg>
        <svg v-else-if="name === 'list'" aria-hidden="true" focusable="false" width="24" height="24" viewBox="0 0 24 24" fill="currentColor"><circle cx="4.5" cy="6" r="1.8"/><circle cx="4.5" cy="12" r="1.8"/><circle cx="4.5" cy="18" r="1.8"/><path d="M9 5h12.5v2H9zM9 11h12.5v2H9zM9 17h12.5v2H9z"/></svg>
        <svg v-else-if="name === 'code'" aria-hidden="true" focusable="false" width="24" height="24" viewBox="0 0 24 24" fill="currentColor"><path fill-rule="evenodd" d="M5 2h14a3 3 0 0 1 3 3v14a3 3 0 0 1-3 3H5a3 3 0 0 1-3-3V5a3 3 0 0 1 3-3zm0 2a1 1 0 0 0-1 1v14a1 1 0 0 0 1 1h14a1 1 0 0 0 1-1V5a1 1 0 0 0-1-1z"/><path d="M9.3 8.3l1.4 1.4L8.4 12l2.3 2.3-1.4 1.4L5.6 12zM14.7 8.3l3.7 3.7-3.7 3.7-1.4-1.4 2.3-2.3-2.3-2.3z"/></svg>
        <svg v-else-if="name === 'table'" aria-hidden="true" focusable="false" width="24" height="24" viewBox="0 0 24 24" fill="currentColor"><path fill-rule="evenodd" d="M2 3h20v18H2zm2 6.5V19h4.6V9.5zm6.6 0V19h2.8V9.5zm4.8 0V19H20V9.5z"/></svg>
        <svg v-else-if="name === 'image'" aria-hidden="true" focusable="false" width="24" height="24" viewBox="0 0 24 24" fill="currentColor"><path fill-rule="evenodd" d="M5 2h14a3 3 0 0 1 3 3v14a3 3 0 0 1-3 3H5a3 3 0 0 1-3-3V5a3 3 0 0 1 3-3zm0 2a1 1 0 0 0-1 1v14a1 1 0 0 0 1 1h14a1 1 0 0 0 1-1V5a1 1 0 0 0-1-1z"/><path d="M5 18l4.5-6.5 3 4 2.5-3 4 5.5z"/></svg>
      </span>`,
  };

  // ---------------------------------------------------------------------------
  // Notices
  // ---------------------------------------------------------------------------

  const Notification = {
    props: ['notices'],
    computed: {
      keys() { return uniqueKeys(this.notices || [], (notice) => notice && notice.id); },
    },
    template: `
      <div class="__popups" role="status" aria-live="polite">
        <div v-for="(notice, i) in notices" :key="keys[i]">
          <div v-if="notice.status === 1" class="__notification columns __success">
            <div class="col-2"><svg aria-hidden="true" focusable="false" width="48" height="48" viewBox="0 0 48 48"><path fill="green" fill-rule="evenodd" d="M24 1L29.9 5.9L37.5 5.4L39.4 12.8L45.9 16.9L43 24L45.9 31.1L39.4 35.2L37.5 42.6L29.9 42.1L24 47L18.1 42.1L10.5 42.6L8.6 35.2L2.1 31.1L5 24L2.1 16.9L8.6 12.8L10.5 5.4L18.1 5.9ZM14 24.6L17.1 21.5L21.5 25.9L31 16.4L34.1 19.5L21.5 32.1Z"/></svg></div>
            <div class="col-10 center">{{ notice.message }}</div>
          </div>
          <div v-else-if="notice.status === 2" class="__notification columns __warn">
            <div class="col-2"><svg aria-hidden="true" focusable="false" width="24" height="24" viewBox="0 0 24 24" fill="#333"><path fill-rule="evenodd" d="M12 2a10 10 0 1 0 0 20 10 10 0 0 0 0-20zm-1.1 8h2.2v7.5h-2.2zM12 5.8a1.4 1.4 0 1 1 0 2.8 1.4 1.4 0 0 1 0-2.8z"/></svg></div>
            <div class="col-10 center">{{ notice.message }}</div>
          </div>
          <div v-else-if="notice.status === 3" class="__notification columns __error">
            <div class="col-2"><svg aria-hidden="true" focusable="false" width="32" height="32" viewBox="0 0 32 32" fill="red"><path fill-rule="evenodd" d="M16 2a14 14 0 1 0 0 28 14 14 0 0 0 0-28zm0 3a11 11 0 1 1 0 22 11 11 0 0 1 0-22z"/><path d="M7.6 9.7l2.1-2.1 14.7 14.7-2.1 2.1z"/></svg></div>
            <div class="col-10 center">{{ notice.message }}</div>
          </div>
        </div>
      </div>`,
  };

  // ---------------------------------------------------------------------------
  // Type toolbars
  // ---------------------------------------------------------------------------

  const HeadingController = {
    props: ['block', 'index'],
    data() { return { isLevel: false }; },
    methods: {
      setLevel(level) { this.block.level = level; this.isLevel = false; },
      setBold() { this.block.bold = !this.block.bold; },
      setItalic() { this.block.italic = !this.block.italic; },
      setUnderline() { this.block.underline = !this.block.underline; },
    },
    template: `
      <div>
        <div v-if="!isLevel" class="__list">
          <button type="button" :aria-label="'Heading level H' + block.level" title="Heading level" @click="isLevel = true">H<small>{{ block.level }}</small></button>
          <button type="button" aria-label="Bold" title="Bold" :aria-pressed="block.bold ? 'true' : 'false'" @click="setBold" v-html="faces.bold"></button>
          <button type="button" aria-label="Italic" title="Italic" :aria-pressed="block.italic ? 'true' : 'false'" @click="setItalic" v-html="faces.italic"></button>
          <button type="button" aria-label="Underline" title="Underline" :aria-pressed="block.underline ? 'true' : 'false'" @click="setUnderline" v-html="faces.underline"></button>
        </div>
        <div v-else class="__list">
          <button type="button" aria-label="Close" title="Close" @click="isLevel = false">X</button>
          <button v-for="level in levels" :key="level" type="button" :aria-label="'Level ' + level" @click="setLevel(level)">{{ level }}</button>
        </div>
      </div>`,
    created() { this.faces = FACES; this.levels = [1, 2, 3, 4, 5, 6]; },
  };

  // What the paragraph, list and table toolbars share: the selection test and one
  // run of an editing command on the current selection.
  const selectionCommands = {
    methods: {
      isSelected() { return selectionText() !== ''; },
      setBold() { this.format('bold'); },
      setItalic() { this.format('italic'); },
      setUnderline() { this.format('underline'); },
      setStrikeThrough() { this.format('strikeThrough'); },
      setHighlight() { this.format('hiliteColor', 'yellow'); },
      setLink() { this.format('createLink'); },
      // `target()` names the element the command may change; the command runs only
      // when the whole selection lies inside it, so the element that changes is the
      // one whose markup goes back into the record.
      format(command, value) {
        if (!this.isSelected()) return;
        const target = this.target();
        if (!target) return;
        let argument = value;
        if (command === 'createLink') {
          argument = askForLink();
          if (!argument) return;
        }
        runEditingCommand(command, argument);
        if (command === 'createLink') markNewLink(target, argument);
        this.setContent(target);
        if (this.clearsSelection(command)) document.getSelection().removeAllRanges();
      },
      clearsSelection() { return true; },
    },
  };

  const ParagraphController = {
    mixins: [selectionCommands],
    props: ['block', 'index'],
    data() { return { isFont: false }; },
    methods: {
      setFont(size) { this.block.fontSize = size; this.isFont = false; },
      element() { return document.querySelector(`._${this.index}_ #editor`); },
      target() {
        const el = this.element();
        return selectionWithin(el) ? el : null;
      },
      setContent(el = this.element()) { if (el) this.block.text = el.innerHTML; },
    },
    template: `
      <div>
        <div v-if="!isFont" class="__list">
          <button type="button" :aria-label="'Font size F' + block.fontSize" title="Font size" @click="isFont = true">F<small>{{ block.fontSize }}</small></button>
          <button type="button" aria-label="Bold" title="Bold" @click="setBold" v-html="faces.bold"></button>
          <button type="button" aria-label="Italic" title="Italic" @click="setItalic" v-html="faces.italic"></button>
          <button type="button" aria-label="Underline" title="Underline" @click="setUnderline" v-html="faces.underline"></button>
          <button type="button" aria-label="Highlight" title="Highlight" @click="setHighlight" v-html="faces.highlight"></button>
          <button type="button" aria-label="Link" title="Link" @click="setLink" v-html="faces.link"></button>
          <button type="button" aria-label="Strike-through" title="Strike-through" @click="setStrikeThrough" v-html="faces.strike"></button>
        </div>
        <div v-else class="__list">
          <button type="button" aria-label="Close" title="Close" @click="isFont = false">X</button>
          <button v-for="size in sizes" :key="size" type="button" :aria-label="size + ' pixels'" @click="setFont(size)">{{ size }}</button>
        </div>
      </div>`,
    created() { this.faces = FACES; this.sizes = [12, 14, 16, 18, 24, 28, 32, 36]; },
  };

  const ListController = {
    mixins: [selectionCommands],
    props: ['block', 'index'],
    methods: {
      // The chosen item's editable element, when the selection lies in it. With no
      // chosen item there is nothing to write, so nothing is changed.
      target() {
        const item = this.block.selected;
        if (!isObject(item)) return null;
        const anchor = elementOf(document.getSelection().anchorNode);
        const el = anchor && anchor.closest(`.list_${CSS.escape(String(item.id))}`);
        return el && selectionWithin(el) ? el : null;
      },
      setContent(el) {
        const item = this.block.selected;
        if (el && isObject(item)) item.text = el.innerHTML;
      },
    },
    template: `
      <div>
        <div class="__list">
          <button type="button" aria-label="Bold" title="Bold" @click="setBold" v-html="faces.bold"></button>
          <button type="button" aria-label="Italic" title="Italic" @click="setItalic" v-html="faces.italic"></button>
          <button type="button" aria-label="Underline" title="Underline" @click="setUnderline" v-html="faces.underline"></button>
          <button type="button" aria-label="Strike-through" title="Strike-through" @click="setStrikeThrough">S</button>
        </div>
      </div>`,
    created() { this.faces = FACES; },
  };

  const TableController = {
    mixins: [selectionCommands],
    props: ['block', 'index'],
    data() { return { isColumns: false }; },
    methods: {
      // Choosing a count renews the id, so the block list builds the table's view
      // afresh with the new number of columns.
      setFont(count) {
        this.block.columns = count;
        this.block.id = Date.now();
        this.isColumns = false;
      },
      // The cell of this table that holds the selection; a selection outside the
      // table's cells leaves everything as it is.
      target() {
        const cell = this.cellOfSelection();
        return cell && selectionWithin(cell) ? cell : null;
      },
      cellOfSelection() {
        const anchor = elementOf(document.getSelection().anchorNode);
        const cell = anchor && anchor.closest('td');
        const frame = this.$el.closest('.__block');
        return cell && frame && frame.contains(cell) && cell.isContentEditable ? cell : null;
      },
      // Read after the command: the cell that holds the selection now.
      setContent(fallback) {
        const cell = this.cellOfSelection() || fallback;
        const piece = this.block.selected;
        if (cell && isObject(piece)) piece.text = cell.innerHTML;
      },
      clearsSelection(command) { return command !== 'createLink'; },
    },
    template: `
      <div>
        <div v-if="!isColumns" class="__list">
          <button type="button" :aria-label="'Columns Col' + block.columns" title="Columns" @click="isColumns = true">Col<small>{{ block.columns }}</small></button>
          <button type="button" aria-label="Bold" title="Bold" @click="setBold" v-html="faces.bold"></button>
          <button type="button" aria-label="Italic" title="Italic" @click="setItalic" v-html="faces.italic"></button>
          <button type="button" aria-label="Underline" title="Underline" @click="setUnderline" v-html="faces.underline"></button>
          <button type="button" aria-label="Link" title="Link" @click="setLink">L</button>
          <button type="button" aria-label="Strike-through" title="Strike-through" @click="setStrikeThrough" v-html="faces.strike"></button>
        </div>
        <div v-else class="__list">
          <button type="button" aria-label="Close" title="Close" @click="isColumns = false">X</button>
          <button v-for="count in counts" :key="count" type="button" :aria-label="count + ' columns'" @click="setFont(count)">{{ count }}</button>
        </div>
      </div>`,
    created() { this.faces = FACES; this.counts = [2, 3, 4, 5, 6, 7, 8]; },
  };

  const ImageController = {
    props: ['block', 'index'],
    methods: {
      // The record held when the button was pressed gets the picture, even if
      // another block is selected while the file is read.
      async setSelect() {
        const block = this.block;
        await choosePicture((path) => block.saveImage(null, path));
      },
    },
    template: `
      <div>
        <div class="__list">
          <button type="button" aria-label="Choose picture" title="Choose picture" @click="setSelect" v-html="faces.picture"></button>
        </div>
      </div>`,
    created() { this.faces = FACES; },
  };

  // Both toolbars of the selected block. A press on a toolbar must leave the text
  // selection where it is, so mousedown does not move the focus.
  const Controller = {
    components: { HeadingController, ParagraphController, ListController, TableController, ImageController },
    props: ['index', 'block'],
    methods: {
      moveUp() { window.moveUp(this.index); },
      deleteBlock() { window.deleteBlock(this.index); },
      moveDown() { window.moveDown(this.index); },
    },
    template: `
      <div @mousedown.prevent>
        <div class="__left_controller">
          <HeadingController v-if="block.type === 'heading'" :block="block" :index="index"></HeadingController>
          <ParagraphController v-else-if="block.type === 'paragraph'" :block="block" :index="index"></ParagraphController>
          <ImageController v-else-if="block.type === 'image'" :block="block" :index="index"></ImageController>
          <ListController v-else-if="block.type === 'list'" :block="block" :index="index"></ListController>
          <TableController v-else-if="block.type === 'table'" :block="block" :index="index"></TableController>
        </div>
        <div class="__right_controller">
          <div class="__list">
            <button type="button" aria-label="Move up" title="Move up" @click="moveUp" v-html="faces.up"></button>
            <button type="button" class="center" aria-label="Delete block" title="Delete block" @click="deleteBlock" v-html="faces.bin"></button>
            <button type="button" aria-label="Move down" title="Move down" @click="moveDown" v-html="faces.down"></button>
          </div>
        </div>
      </div>`,
    created() { this.faces = FACES; },
  };

  // ---------------------------------------------------------------------------
  // The block list and the editing surface
  // ---------------------------------------------------------------------------

  const SECTION_SIZE = 100;
  const SECTION_STYLE = 'content-visibility: auto; contain-intrinsic-size: auto 3000px; margin-left: -5px; padding-left: 5px;';
  const ACTIVE_PIECE = 'box-shadow: 3px 2px 7px rgba(0, 0, 0, 0.25);border-left: 5px solid #099EF2;border-right: 1px solid #099EF2;color:#099EF2;';
  const ADD_BOX = 'border: 1px dashed #099EF2;padding: .6rem;width: 95%;margin-top: .4rem';

  // One record's view. A text block's element is filled from its record once and
  // then leads: typing writes into the record, and nothing in the template reads
  // the text back, so a keystroke draws nothing anew however long the article is.
  const Block = {
    components: { Controller },
    directives: { markup: markupDirective, fill: fillDirective },
    props: ['block', 'blocks', 'index', 'selected'],
    methods: {
      isActive() { return this.selected === this.block; },
      // The unknown type's name, shortened: it is only a label.
      typeName() {
        const type = this.block.type;
        if (type === undefined) return '(none)';
        const name = typeof type === 'string' ? type : JSON.stringify(type);
        return name.length > 200 ? `${name.slice(0, 200)}…` : name;
      },
      classes() { return ['__content', `_${this.index}_`, '__text']; },
      setBlock() { window.setBlock(this.block); },
      styles() { return typeof this.block.getStyle === 'function' ? this.block.getStyle() : ''; },
      isType(type) { return this.block.type === type; },
      isKnown() { return KNOWN_TYPES.includes(this.block.type); },
      picture() { return markupCleaner.picture(this.block.url); },
      // The list and the table take their items' and cells' events themselves (one
      // listener for all of them, not three each): the element that raised the input
      // is the item or cell being edited.
      onInput(e) {
        const piece = this.block.selected;
        const el = e.target;
        if (isObject(piece) && el && el !== e.currentTarget) piece.text = el.innerHTML;
      },
      onTextInput(e) {
        const el = e.currentTarget || e.target;
        this.block.text = this.isType('heading') ? el.innerText : el.innerHTML;
      },
      items() {
        const list = asArray(this.block.list).filter(isObject);
        const keys = uniqueKeys(list, (item) => item.id);
        return list.map((piece, i) => ({ piece, key: keys[i] }));
      },
      rows() {
        const rows = asArray(this.block.data).filter(isObject);
        return rows.map((piece, i) => ({ piece, key: i }));
      },
      // The cells shown for a row: `columns` of them. A short row from a file shows
      // its missing cells empty and not editable; the record is left as it is.
      cellsOf(row) {
        const count = Math.min(Math.max(Math.floor(Number(this.block.columns)) || 0, 0), 64);
        const cells = asArray(row.row);
        const shown = [];
        for (let c = 0; c < count; c++) shown.push(isObject(cells[c]) ? cells[c] : null);
        return shown;
      },
      // A click or the focus inside the list, taken to the item it lies in: the `li`
      // that is a child of the list, found by its place among them.
      pickInList(e) {
        const list = e.currentTarget;
        let li = e.target;
        while (li && li.parentElement !== list) li = li.parentElement;
        if (!li) return;
        const entry = this.items()[Array.prototype.indexOf.call(list.children, li)];
        if (!entry) return;
        if (e.type === 'focusin') this.focusItem(entry.piece);
        else this.chooseItem(entry.piece);
      },
      // The same for the table: the outermost row and cell around the target (a cell's
      // own markup may hold a table), by their places in the table.
      pickInTable(e) {
        const table = e.currentTarget;
        let tr = null;
        let td = null;
        for (let el = e.target; el && el !== table; el = el.parentElement) {
          if (el.tagName === 'TR') tr = el;
          else if (el.tagName === 'TD') td = el;
        }
        if (!tr) return;
        const entry = this.rows()[tr.sectionRowIndex];
        if (!entry) return;
        const cell = td && td.parentElement === tr ? this.cellsOf(entry.piece)[td.cellIndex] : null;
        if (e.type === 'focusin') {
          this.focusCell(cell, entry.piece);
          return;
        }
        this.chooseCell(cell);
        this.chooseRow(entry.piece);
      },
      chooseItem(item) { this.block.selected = item; },
      chooseRow(row) { this.block.row = row; },
      chooseCell(cell) { if (cell) this.block.selected = cell; },
      // Keyboard focus counts like a click: what is typed lands in the item or cell
      // that has the focus.
      focusItem(item) { this.block.selected = item; this.setBlock(); },
      focusCell(cell, row) {
        if (!cell) return;
        this.block.selected = cell;
        this.block.row = row;
        this.setBlock();
      },
      pressLink(e) { e.currentTarget.click(); },
      // Fills the view from its record: when the view is made, and again when an
      // opened article hands it a different record under the same id.
      setUp() {
        const block = this.block;
        if (TEXT_TYPES.includes(block.type)) {
          if (block.text === '') block.text = block.placeholder;
          // The element with id "editor" inside the `_<index>_` wrapper, handed over
          // by `v-fill` as it is made: ids repeat from block to block, and a
          // document-wide id lookup per block would make opening a long article slow.
          const el = this.editArea;
          if (!el) return;
          if (block.type === 'heading') writePlainText(el, block.text);
          else fillMarkup(el, block.text);
        } else if (block.type === 'list') {
          block.selected = '';
        }
      },
    },
    // A view is set up when it is made, and again when an opened article hands it a
    // different record under the same key; a watcher per view would cost more on a
    // long article than this check after each update. A text block's element is
    // filled by `v-fill` as it is made, before it joins the document, which costs
    // less than writing into the page afterwards.
    created() {
      this.active = ACTIVE_PIECE;
      this.addBox = ADD_BOX;
      this.shownRecord = this.block;
      if (!TEXT_TYPES.includes(this.block.type)) this.setUp();
    },
    updated() {
      if (this.shownRecord === this.block) return;
      this.shownRecord = this.block;
      this.setUp();
    },
    template: `
      <div>
        <div v-if="isType('heading')" :class="classes()" @click="setBlock">
          <span class="__nofocus" id="editor" v-fill contenteditable="true" :style="styles()" @input="onTextInput" @focus="setBlock"></span>
        </div>
        <div v-else-if="isType('paragraph')" :class="classes()" @click="setBlock">
          <p class="__nofocus" id="editor" v-fill contenteditable="true" spellcheck="false" :style="styles()" @input="onTextInput" @focus="setBlock"></p>
        </div>
        <div v-else-if="isType('code')" :class="classes()" @click="setBlock">
          <code class="__nofocus" id="editor" v-fill contenteditable="true" spellcheck="false" @input="onTextInput" @focus="setBlock"></code>
        </div>
        <div v-else-if="isType('image')" class="left" @click="setBlock">
          <img :src="picture()" alt="Picture" style="width: 65%;height: auto; object-fit: cover;">
          <div v-if="!isActive()"><br></div>
        </div>
        <div v-else-if="isType('list')" @click="setBlock">
          <ul class="__lists" :style="styles()" @click="pickInList" @focusin="pickInList" @input="onInput">
            <li v-for="entry in items()" :key="entry.key" :style="isActive() && block.selected === entry.piece ? active : ''">
              <p contenteditable="true" spellcheck="false" :class="['__nofocus', 'list_' + entry.piece.id]" v-markup="entry.piece.text"></p>
            </li>
          </ul>
          <div v-if="!isActive()"><br></div>
          <div v-if="!items().length || isActive()" class="center" :style="addBox">
            <br><a role="button" tabindex="0" style="color: #099EF2" @click="block.addItem()" @keydown.enter.prevent="pressLink" @keydown.space.prevent="pressLink">Add New Item</a>
          </div>
        </div>
        <div v-else-if="isType('table')" class="__table" @click="setBlock">
          <table @click="pickInTable" @focusin="pickInTable" @input="onInput">
            <tbody>
              <tr v-for="entry in rows()" :key="entry.key" :style="isActive() && block.row === entry.piece ? active : ''">
                <td v-for="(cell, c) in cellsOf(entry.piece)" :key="c" :contenteditable="cell ? 'true' : null" :spellcheck="cell ? 'false' : null" v-markup="cell ? cell.text : ''"></td>
              </tr>
            </tbody>
          </table>
          <div v-if="!isActive()"><br></div>
          <div v-if="!rows().length || isActive()" class="center" :style="addBox">
            <br><a role="button" tabindex="0" style="color: #099EF2;" @click="block.addRow()" @keydown.enter.prevent="pressLink" @keydown.space.prevent="pressLink">+ Add Row</a>
          </div>
        </div>
        <div v-else class="__content __unsupported" @click="setBlock">Unsupported block: {{ typeName() }}</div>
        <div v-if="isActive()"><Controller :block="block" :index="index"></Controller></div>
      </div>`,
  };

  const Blocks = {
    components: { Block },
    props: ['blocks'],
    data() { return { selected: {} }; },
    computed: {
      keys() { return uniqueKeys(this.blocks, (block) => block && block.id); },
      // The wrappers stand in sections of SECTION_SIZE. A section off screen is
      // neither laid out nor painted (content-visibility), so a keystroke costs
      // the same in a long article as in a short one. Containment clips what
      // hangs outside a section, so the section of the selected block, whose
      // toolbars hang out of its frame, is left as it is; the other sections
      // reach 5 px further left, where the block frames' left border lies.
      sections() {
        const at = this.blocks.indexOf(this.selected);
        const sections = [];
        for (let start = 0; start < this.blocks.length; start += SECTION_SIZE) {
          const end = Math.min(start + SECTION_SIZE, this.blocks.length);
          const indices = [];
          for (let i = start; i < end; i++) indices.push(i);
          const style = at >= start && at < end ? '' : SECTION_STYLE;
          sections.push({ start, indices, style });
        }
        return sections;
      },
    },
    methods: {
      classes(block) {
        const type = KNOWN_TYPES.includes(block.type) ? block.type : 'unsupported';
        return block === this.selected ? `__block __active __${type}` : `__block __${type}`;
      },
      setBlock(block) { this.selected = block; },
      setAdding() {
        this.selected = null;
        window.openOptions();
      },
    },
    mounted() {
      window.setBlock = (block) => this.setBlock(block);
      window.selectBlock = () => { this.selected = this.blocks[this.blocks.length - 1]; };
    },
    // A block view is handed the selection only when it is its own record, so a
    // change of selection draws anew just the block that gains it and the block
    // that loses it; the others' properties stay as they were.
    template: `
      <div>
        <div v-for="section in sections" :key="section.start" :style="section.style">
          <div v-for="index in section.indices" :key="keys[index]">
            <Block v-if="blocks[index].type !== 'meta'" :class="classes(blocks[index])" :block="blocks[index]" :index="index" :selected="blocks[index] === selected ? selected : null" :blocks="blocks"></Block>
          </div>
        </div>
        <div class="__block __button" role="button" tabindex="0" @click="setAdding" @keydown.enter.prevent="setAdding" @keydown.space.prevent="setAdding">
          <a>+ Add Block</a>
        </div>
      </div>`,
  };

  const Page = {
    components: { Blocks },
    props: ['blocks'],
    template: `
      <div>
        <main class="__page"><Blocks :blocks="blocks"></Blocks></main>
      </div>`,
  };

  // ---------------------------------------------------------------------------
  // Side panels
  // ---------------------------------------------------------------------------

  // A closed panel stays in the page, parked beyond the window's edge; `inert`
  // keeps the keyboard out of it until it opens.
  //
  // The frame both panels share: the dimming layer while open, the panel with its
  // position classes and its name for assistive technology, and the close link,
  // around the panel's own `body`.
  function panelTemplate(panelClass, shownClass, label, body) {
    return `
      <div>
        <div v-if="show" class="overlayer"></div>
        <div :class="['${panelClass}', show ? '${shownClass}' : '']" :inert="show ? null : ''" role="dialog" aria-label="${label}">
          <a class="__close" role="button" tabindex="0" aria-label="Close" title="Close" @click="toggle" @keydown.enter.prevent="pressClose" @keydown.space.prevent="pressClose"><Icons name="close"></Icons></a>
${body}
        </div>
      </div>`;
  }

  const panelMethods = {
    open() {
      this.show = true;
      this.focusClose();
    },
    toggle() { this.show = !this.show; },
    pressClose(e) { e.currentTarget.click(); },
    focusClose() {
      this.$nextTick(() => {
        const close = this.$el.querySelector && this.$el.querySelector('.__close');
        if (close) close.focus();
      });
    },
  };

  const Options = {
    components: { Icons },
    data() { return { show: false }; },
    methods: {
      ...panelMethods,
      async addBlock(index, type) {
        await window.addBlock(index, type);
        window.selectBlock();
        this.show = false;
      },
    },
    mounted() {
      window.openOptions = () => this.open();
    },
    template: panelTemplate('__drawer_left', '__show_left', 'Add a block', `
          <br><br>
          <div class="columns gap-20 __options" style="padding-left: 1rem; padding-right: 1rem;">
            <div class="col-12"><h5>Text</h5></div>
            <div class="col-4"><button type="button" @click="addBlock(-1, 'heading')"><Icons name="heading"></Icons><span>Heading</span></button></div>
            <div class="col-4"><button type="button" @click="addBlock(-1, 'paragraph')"><Icons name="paragraph"></Icons><span>Paragraph</span></button></div>
            <div class="col-4"><button type="button" @click="addBlock(-1, 'list')"><Icons name="list"></Icons><span>List</span></button></div>
            <div class="col-4"><button type="button" @click="addBlock(-1, 'code')"><Icons name="code"></Icons><span>Code</span></button></div>
            <div class="col-4"><button type="button" @click="addBlock(-1, 'table')"><Icons name="table"></Icons><span>Table</span></button></div>
            <div class="col-12"><h5>Media</h5></div>
            <div class="col-4"><button type="button" @click="addBlock(-1, 'image')"><Icons name="image"></Icons><span>Image</span></button></div>
          </div>`),
  };

  const Drawer = {
    components: { Icons },
    props: ['meta'],
    data() { return { show: false }; },
    computed: {
      preview() { return isObject(this.meta) ? markupCleaner.picture(this.meta.featured) : ''; },
    },
    methods: {
      ...panelMethods,
      // The featured picture is embedded like a picture block's: the file's bytes
      // as base64 behind the picture data prefix.
      async setSelect() {
        const meta = this.meta;
        await choosePicture((path) => this.saveImage(path, meta));
      },
      // `meta` is the record that was bound when the button was pressed; it gets
      // the picture even if another article is opened while the file is read.
      async saveImage(path, meta = this.meta) {
        try {
          const bytes = await window.bridge.readBytes(path);
          meta.featured = 'data:image/png;base64,' + _arrayBufferToBase64(bytes);
        } catch (err) {
          if (!isCancel(err)) notify(`Could not read the picture: ${failureReason(err)}`, 3);
        }
      },
    },
    mounted() {
      window.openDrawer = () => this.open();
    },
    template: panelTemplate('__drawer', '__show', 'Article details', `
          <div class="content" v-if="meta && typeof meta === 'object'">
            <div class="form-group">
              <label for="meta-title">Title</label>
              <input id="meta-title" type="text" class="form-controller" placeholder="Enter Title" v-model="meta.title">
            </div>
            <div class="form-group">
              <label for="meta-summary">Summary</label>
              <textarea id="meta-summary" class="form-controller" style="height: 150px;" placeholder="Enter Summary" v-model="meta.summary"></textarea>
            </div>
            <div class="form-group">
              <label for="meta-author">Author</label>
              <input id="meta-author" type="text" class="form-controller" placeholder="Enter Author" v-model="meta.author">
            </div>
            <div class="form-group">
              <label for="meta-categories">Categories (separate with ",")</label>
              <input id="meta-categories" type="text" class="form-controller" placeholder="Enter Categories" v-model="meta.categories">
            </div>
            <div class="form-group">
              <label>Featured Image</label>
              <br><button type="button" @click="setSelect">Set Featured</button><br>
              <img :src="preview" :alt="preview ? 'Featured picture' : ''" style="width: 50px;height: 50px;margin-top: .75rem;object-fit: scale-down">
            </div>
            <br>
            <button type="button" @click="show = false">Done</button>
          </div>`),
  };

  // ---------------------------------------------------------------------------
  // Home screen and application view
  // ---------------------------------------------------------------------------

  const Home = {
    methods: {
      createBlocks() { window.setBlocks(); },
      openBlocks() { window.openBlocks(); },
    },
    template: `
      <div class="__home center" style="flex-direction: column;padding-top: 6rem">
        <strong style="font-size: 64px;color: #099EF2">Velto Editor</strong><br><br>
        <div class="center gap-20">
          <button type="button" class="btn" @click="createBlocks">Create Blocks</button>
          <button type="button" class="btn" @click="openBlocks">Open Blocks</button>
        </div>
      </div>`,
  };

  // Why an opened file is refused before anything on screen changes.
  class ArticleShapeError extends Error {}

  // Limits beyond which an opened file is refused rather than shown. The web view
  // takes seconds to lay out a text of a few megabytes and crashes on a hundred,
  // and the page's JSON writer runs out of stack on values nested some thousands
  // deep, so such a file could be neither edited nor saved again.
  const TEXT_LIMIT = 1000000;
  const DEPTH_LIMIT = 1000;

  // The texts that a block view or the drawer's fields put on the page.
  function shownTexts(element) {
    switch (element.type) {
      case 'meta':
        return [element.title, element.summary, element.author, element.categories];
      case 'heading': case 'paragraph': case 'code':
        return [element.text];
      case 'list':
        return asArray(element.list).map((item) => isObject(item) && item.text);
      case 'table':
        return asArray(element.data).flatMap((row) => (isObject(row) ? asArray(row.row) : []))
          .map((cell) => isObject(cell) && cell.text);
      default:
        return [];
    }
  }

  // Vue reads objects with these keys as its own (a ref is unwrapped into its
  // `value`, a raw marker hides the object), so a file's text could slip past the
  // checks below in that shape. No record of the editor has such a key.
  const isReservedKey = (key) => key.startsWith('__v_');
  const RESERVED = -1;

  // How deeply a parsed value nests, walked without recursion; RESERVED when a
  // value has a key that the framework reserves.
  function nestingOf(value) {
    let deepest = 0;
    const values = [value];
    const depths = [1];
    while (values.length) {
      const current = values.pop();
      const depth = depths.pop();
      if (depth > deepest) deepest = depth;
      if (deepest > DEPTH_LIMIT) break;
      if (!Array.isArray(current) && Object.keys(current).some(isReservedKey)) return RESERVED;
      const children = Array.isArray(current) ? current : Object.values(current);
      for (let i = 0; i < children.length; i++) {
        if (isObject(children[i])) { values.push(children[i]); depths.push(depth + 1); }
      }
    }
    return deepest;
  }

  // Refuses parsed file content that is not an article the page can show and save.
  function checkArticle(parsed) {
    if (!Array.isArray(parsed)) throw new ArticleShapeError('the file does not hold a list of blocks');
    parsed.forEach((element, i) => {
      if (!isObject(element) || Array.isArray(element)) {
        throw new ArticleShapeError(`block ${i + 1} of the file is not an object`);
      }
    });
    parsed.forEach((element, i) => {
      const depth = nestingOf(element);
      if (depth === RESERVED) {
        throw new ArticleShapeError(`block ${i + 1} of the file holds a key that starts with "__v_", which the editor reserves`);
      }
      // The list around the blocks is one more level.
      if (depth + 1 > DEPTH_LIMIT) throw new ArticleShapeError('the file nests its values too deeply');
    });
    parsed.forEach((element, i) => {
      if (shownTexts(element).some((text) => typeof text === 'string' && text.length > TEXT_LIMIT)) {
        throw new ArticleShapeError(`block ${i + 1} of the file holds a text too long to edit`);
      }
    });
  }

  // Pasted text goes in as text, wherever the focus is, and counts as typing, so
  // the record behind the element follows.
  function pastePlainText(e) {
    e.preventDefault();
    const text = e.clipboardData ? e.clipboardData.getData('text/plain') : '';
    const target = document.activeElement;
    if (!text || !target) return;
    const field = target.tagName === 'TEXTAREA' || (target.tagName === 'INPUT' && !target.readOnly);
    if (field || target.isContentEditable) document.execCommand('insertText', false, text);
  }

  // Dropped text goes in as text too: markup dragged from another program (frames,
  // forms, remote pictures, covers) is not the article's. The text lands where it was
  // dropped, and the input it makes writes the record as typing does.
  function dropPlainText(e) {
    const host = editingHost(e.target);
    if (!host) return;
    e.preventDefault();
    const text = e.dataTransfer ? e.dataTransfer.getData('text/plain') : '';
    if (!text) return;
    const at = document.caretRangeFromPoint ? document.caretRangeFromPoint(e.clientX, e.clientY) : null;
    insertTextAt(host, at && host.contains(at.startContainer) ? at : null, text);
  }

  // The engine's own insertions of another program's data (a drop, a paste that got
  // past the paste handler) bring its markup; they too become plain text.
  function plainInsertion(e) {
    if (e.inputType !== 'insertFromDrop' && e.inputType !== 'insertFromPaste') return;
    const host = editingHost(e.target);
    if (!host) return;
    const data = e.dataTransfer;
    if (data && !data.types.includes('text/html')) return;
    e.preventDefault();
    const text = data ? data.getData('text/plain') : '';
    const ranges = e.getTargetRanges ? e.getTargetRanges() : [];
    let at = null;
    if (ranges.length) {
      at = document.createRange();
      at.setStart(ranges[0].startContainer, ranges[0].startOffset);
      at.setEnd(ranges[0].endContainer, ranges[0].endOffset);
    }
    if (text) insertTextAt(host, at, text);
  }

  // The outermost editable element around `node`, or null outside editable text.
  function editingHost(node) {
    let el = elementOf(node);
    if (!el || !el.isContentEditable) return null;
    while (el.parentElement && el.parentElement.isContentEditable) el = el.parentElement;
    return el;
  }

  function insertTextAt(host, range, text) {
    host.focus();
    if (range) {
      const selection = document.getSelection();
      selection.removeAllRanges();
      selection.addRange(range);
    }
    document.execCommand('insertText', false, text);
  }

  const App = {
    components: { Home, Notification, Drawer, Options, Page },
    data() { return { blocks: null, notices: [] }; },
    computed: {
      hasArticle() { return this.blocks !== null && this.blocks !== undefined; },
    },
    methods: {
      newBlocks() { window.setBlocks(); },
      editMeta() { window.openDrawer(); },
      updateBlocks() { window.blocks = this.blocks; },
      array_move(arr, old_index, new_index) {
        arr.splice(new_index, 0, arr.splice(old_index, 1)[0]);
        return arr;
      },
      isMeta(index) { return isObject(this.blocks[index]) && this.blocks[index].type === 'meta'; },
      isPosition(index) { return Number.isInteger(index) && index >= 0 && index < this.blocks.length; },
      async openBlocks() {
        let parsed;
        try {
          parsed = await editor.open();
        } catch (err) {
          if (!isCancel(err)) this.addNotice(`Could not open: ${failureReason(err)}`, 3);
          return;
        }
        let unsupported;
        try {
          unsupported = this.setBlocks(parsed);
        } catch (err) {
          if (!(err instanceof ArticleShapeError)) throw err;
          this.addNotice(`Could not open: ${err.message}`, 3);
          return;
        }
        this.addNotice('File Open', 1);
        if (unsupported > 0) {
          const what = unsupported === 1 ? '1 block of a type this editor does not know'
            : `${unsupported} blocks of a type this editor does not know`;
          this.addNotice(`The file holds ${what}; it is kept as it is`, 2);
        }
      },
      // Rebuilds the article from parsed file data. The whole value is checked
      // first, so a file that is not an article changes nothing on screen. Blocks
      // of an unknown type are kept as they stand, so saving writes them back
      // unchanged. The metadata record goes first, where the drawer expects it.
      // Returns how many blocks are of an unknown type.
      setBlocks(parsed) {
        checkArticle(parsed);
        let unsupported = 0;
        const records = parsed.map((element) => {
          const record = editor.createBlock(element.type, element);
          if (record) return record;
          unsupported++;
          return element;
        });
        const metaAt = records.findIndex((record) => record.type === 'meta');
        if (metaAt > 0) records.unshift(records.splice(metaAt, 1)[0]);
        else if (metaAt < 0) records.unshift(editor.createBlock('meta', null));
        this.blocks = records;
        return unsupported;
      },
      async saveBlocks() {
        let path;
        try {
          // The records themselves, not their reactive wrappers: every level of
          // wrapping costs stack, and a deeply nested value from a file must save.
          path = await editor.save(rawOf(this.blocks));
        } catch (err) {
          if (!isCancel(err)) this.addNotice(`Could not save: ${failureReason(err)}`, 3);
          return;
        }
        this.addNotice('Saved To ' + path, 1);
      },
      addNotice(message, status) {
        const id = Date.now();
        this.notices.push({ id, message, status });
        setTimeout(() => { this.notices = this.notices.filter((notice) => notice.id !== id); }, 3000);
      },
    },
    mounted() {
      document.addEventListener('paste', pastePlainText);
      document.addEventListener('drop', dropPlainText);
      document.addEventListener('beforeinput', plainInsertion);
      window.setBlocks = async () => { this.blocks = [editor.createBlock('meta', null)]; };
      window.addNotice = async (message, status) => { this.addNotice(message, status); };
      window.addNotice('Blocks Editor Open Successfully', 1);
      window.addBlock = async (index, type, params) => {
        if (index !== -1 || !this.hasArticle) return;
        const record = editor.createBlock(type, params);
        if (!record) return;
        this.blocks.push(record);
        this.updateBlocks();
      };
      window.deleteBlock = async (index) => {
        this.blocks = rawOf(this.blocks).filter((_, i) => i !== index);
        this.updateBlocks();
      };
      // The metadata record keeps the first place: no block moves above it.
      window.moveUp = (index) => {
        if (!this.hasArticle || !this.isPosition(index) || !(index - 1 > -1)) return;
        if (index - 1 === 0 && this.isMeta(0)) return;
        this.array_move(this.blocks, index, index - 1);
        this.updateBlocks();
      };
      window.moveDown = (index) => {
        if (!this.hasArticle || !this.isPosition(index) || !(index + 1 < this.blocks.length)) return;
        if (index === 0 && this.isMeta(0)) return;
        this.array_move(this.blocks, index, index + 1);
        this.updateBlocks();
      };
      window.openBlocks = () => { this.openBlocks(); };
    },
    template: `
      <Home v-if="!hasArticle"></Home>
      <Notification :notices="notices"></Notification>
      <div v-if="hasArticle">
        <Drawer :meta="blocks[0]"></Drawer>
        <Options></Options>
        <div><Page class="__body" :blocks="blocks"></Page></div>
        <div class="__float left gap-20">
          <button type="button" @click="editMeta">Edit Meta</button>
          <button type="button" @click="newBlocks">New Block</button>
          <button type="button" @click="openBlocks">Open</button>
          <button type="button" @click="saveBlocks">Save</button>
        </div>
      </div>`,
  };

  return {
    Home, App, Page, Blocks, Block, Controller, HeadingController, ParagraphController,
    ListController, TableController, ImageController, Drawer, Options, Notification, Icons,
  };
})();
