// The article model: one class per block type, whose instances are the block records
// that the view edits in place and that the article file holds, and `Editor`, which
// makes records (the block factory) and opens and saves article files.
//
// This is a classic script, not a module. Its class declarations become global lexical
// bindings of the page, so the view script and the start-up module reach them by their
// bare names (`new Editor()`, `Image`); they are deliberately not copied onto `window`.
// That keeps the browser's own `window.Image` constructor intact for any library that
// asks for it by that path, while every page script that says `Image` gets the picture
// block class. `_arrayBufferToBase64` is a function declaration and so is also a
// property of `window`. The script declares no other top-level names, because any
// further global could collide with a name that another page script declares.
//
// The model never touches the DOM. It reaches the host only through `window.bridge`,
// looked up at the moment of each call, so that a test can put a fake in its place.
//
// A record is a plain object whose own fields are exactly what the article file holds:
// every field gets its default in the class's field order, then a source object, if one
// was given, has its saved fields copied in as they are. A field that the source lacks
// is held as `undefined`, which JSON.stringify leaves out of the file. Operations live
// on the prototypes and are never written.

class Meta {
  constructor(source) {
    this.id = Date.now();
    this.summary = "";
    this.featured = "";
    this.author = "";
    this.categories = "";
    this.title = "";
    this.type = "meta";
    if (source) this.setData(source);
  }

  setData(source) {
    this.id = source.id;
    this.summary = source.summary;
    this.featured = source.featured;
    this.author = source.author;
    this.categories = source.categories;
    this.title = source.title;
  }

  getStyle() {
    return "";
  }

  // The metadata record has no HTML form of its own.
  render() {
    return "";
  }
}

class Heading {
  constructor(source) {
    this.placeholder = "Type Heading";
    this.id = Date.now();
    this.text = "";
    this.level = 3;
    this.bold = true;
    this.italic = false;
    this.underline = false;
    this.type = "heading";
    if (source) this.setData(source);
  }

  setData(source) {
    this.text = source.text;
    this.id = source.id;
    this.level = source.level;
    this.bold = source.bold;
    this.italic = source.italic;
    this.underline = source.underline;
  }

  // Only the numbers 1 to 6 match (strict comparison), so a level held as text or
  // without a value falls through to the last row.
  getLevel() {
    switch (this.level) {
      case 1: return "font-size: 36px;";
      case 2: return "font-size: 32px;";
      case 3: return "font-size: 28px;";
      case 4: return "font-size: 24px;";
      case 5: return "font-size: 18px;";
      case 6: return "font-size: 16px;";
      default: return "color : red;";
    }
  }

  getBold() {
    return this.bold ? "font-weight: bold;" : "";
  }

  getItalic() {
    return this.italic ? "font-style: italic;" : "";
  }

  getUnderline() {
    return this.underline ? "text-decoration-line: underline;" : "";
  }

  getStyle() {
    return this.getLevel() + this.getBold() + this.getItalic() + this.getUnderline();
  }

  // A heading's text is plain text, not markup: the block view keeps it that way, so
  // the HTML form must escape it, or a heading such as "a < b" or "<script>" would turn
  // into broken or live markup.
  // Only the levels 1 to 6 make a tag; anything else read from a file would write its
  // own text into the markup, so it renders at the default level.
  render() {
    const level = [1, 2, 3, 4, 5, 6].includes(this.level) ? this.level : 3;
    return "<div class='block __heading' ><h" + level +
      " style='" + Editor.escapeHtml(this.getStyle()) + "' >" +
      Editor.escapeHtml(this.text) +
      "</h" + level + "></div>";
  }
}

class Paragraph {
  constructor(source) {
    this.placeholder = "Type Paragraph Here";
    this.id = Date.now();
    this.text = "";
    this.fontSize = 16;
    this.bold = false;
    this.italic = false;
    this.underline = false;
    this.isSelected = false;
    this.type = "paragraph";
    if (source) this.setData(source);
  }

  setData(source) {
    this.id = source.id;
    this.text = source.text;
    this.fontSize = source.fontSize;
    this.bold = source.bold;
    this.italic = source.italic;
    this.underline = source.underline;
  }

  // A font size without a value gives a declaration with no valid size ("font-size: px;"),
  // which the browser ignores, so the paragraph shows at the size it inherits. Any other
  // value must be a number within the sizes the toolbar offers: a file could otherwise
  // add declarations of its own to the style. Anything else shows the default size; the
  // record keeps its value, so the file saves back as it was.
  getFont() {
    if (this.fontSize === undefined || this.fontSize === null) return "font-size: px;";
    return "font-size: " + Editor.styleNumber(this.fontSize, 12, 36, 16) + "px;";
  }

  getBold() {
    return this.bold ? "font-weight: bold;" : "";
  }

  getItalic() {
    return this.italic ? "font-style: italic;" : "";
  }

  getUnderline() {
    return this.underline ? "text-decoration-line: underline;" : "";
  }

  getStyle() {
    return this.getFont() + this.getBold() + this.getItalic() + this.getUnderline();
  }

  // The text is markup and goes in unchanged; only the style string, which lands inside
  // a quoted attribute, is escaped so that a font size read from a file as text cannot
  // end the attribute early.
  render() {
    return "<div class='block __paragraph' ><p style='" + Editor.escapeHtml(this.getStyle()) + "' >" +
      Editor.plain(this.text) + "</p></div>";
  }
}

class Code {
  constructor(source) {
    this.placeholder = "// Code Here";
    this.id = Date.now();
    this.text = "";
    this.type = "code";
    if (source) this.setData(source);
  }

  setData(source) {
    this.text = source.text;
    this.id = source.id;
  }

  getStyle() {
    return "";
  }

  // The text is the markup of the editable element and stays markup.
  render() {
    return "<div class='block __code' ><code>" + Editor.plain(this.text) + "</code></div>";
  }
}

class List {
  constructor(source) {
    this.placeholder = "Type Paragraph";
    this.list = [];
    this.id = Date.now();
    this.selected = "";
    this.style = "none";
    this.type = "list";
    if (source) this.setData(source);
  }

  // The items of a source object are taken as they are, not copied: an opened file's
  // item objects become the record's pieces with every field they carry.
  setData(source) {
    this.list = source.list;
    this.id = source.id;
    this.style = source.style;
  }

  // A list opened from a file that had no items has no array yet; adding the first
  // item starts one. The key already exists, so no field is added to the record.
  addItem() {
    if (this.list === undefined || this.list === null) this.list = [];
    this.list.push({ text: "Type Here", id: Date.now() });
  }

  // A list style is one keyword ("disc", "lower-roman"); anything else would carry
  // declarations of its own into the style, and shows the default instead.
  getListType() {
    const style = Editor.plain(this.style);
    return "list-style-type: " + (/^[a-z][a-z-]{0,40}$/i.test(style) ? style : "none") + ";";
  }

  getStyle() {
    return "";
  }

  render() {
    let html = "<div class='block __list' ><ul>";
    for (const item of Editor.pieces(this.list)) {
      html += "<li>" + Editor.plain(item && item.text) + "</li>";
    }
    return html + "</ul></div>";
  }
}

class Table {
  constructor(source) {
    this.placeholder = "Type Paragraph";
    this.columns = 4;
    this.id = Date.now();
    this.data = [];
    this.type = "table";
    this.selected = "";
    this.row = "";
    if (source) this.setData(source);
  }

  // Rows and cells of a source object are taken as they are, not copied.
  setData(source) {
    this.columns = source.columns;
    this.id = source.id;
    this.data = source.data;
  }

  // A new row always has eight cells, the most columns the table toolbar offers, so a
  // table keeps every cell's text when its column count goes down and up again.
  addRow() {
    if (this.data === undefined || this.data === null) this.data = [];
    const row = [];
    for (let i = 0; i < 8; i++) row.push({ text: "Type Here" });
    this.data.push({ row, id: Date.now() });
  }

  getStyle() {
    return "";
  }

  // Each row shows its first `columns` cells. A row with fewer cells than that can only
  // come from an opened file; it is padded with empty cells so that the table stays
  // rectangular. The padding never goes past the longest row of the table, so a huge
  // column count read from a file cannot blow the HTML form up.
  render() {
    const rows = Editor.pieces(this.data);
    const cellsOf = (row) => Editor.pieces(row && row.row);
    const longest = rows.reduce((most, row) => Math.max(most, cellsOf(row).length), 0);
    const wanted = Math.floor(Number(this.columns));
    const shown = wanted > 0 ? Math.min(wanted, longest) : 0;
    let html = "<div class='block __table' ><table>";
    for (const row of rows) {
      const cells = cellsOf(row);
      html += "<tr>";
      for (let i = 0; i < shown; i++) {
        const cell = cells[i];
        html += "<td>" + Editor.plain(cell && cell.text) + "</td>";
      }
      html += "</tr>";
    }
    return html + "</table></div>";
  }
}

class Image {
  constructor(source) {
    this.placeholder = "Type Paragraph";
    this.url = "/assets/img/placeholder.png";
    this.id = Date.now();
    this.width = 320;
    this.height = 320;
    this.type = "image";
    if (source) this.setData(source);
  }

  setData(source) {
    this.url = source.url;
    this.id = source.id;
    this.width = source.width;
    this.height = source.height;
  }

  // Each side is a number of pixels; a value that is not would write declarations of its
  // own into the style, and gives the default side instead.
  getDim() {
    const side = (value) => (value === undefined || value === null ? "" : Editor.styleNumber(value, 1, 100000, 320));
    return "height: " + side(this.height) + "px; width: " + side(this.width) + "px";
  }

  getStyle() {
    return this.getDim();
  }

  // The url lands inside a quoted attribute; escaping it keeps a url read from a file
  // from closing the attribute and adding markup of its own. A data URL or the default
  // picture's path holds none of the escaped characters, so they come out unchanged.
  // Only embedded pictures and the app's own files are shown, as in the view: any other
  // address would make whoever shows the HTML form fetch it.
  render() {
    return "<div class='block __img' ><img  src='" + Editor.escapeHtml(Editor.pictureSource(this.url)) + "' /></div>";
  }
}

// Embeds the picture file at `path`: reads its bytes through the bridge, sets `url` to
// the picture's data URL (its type told by its bytes) and resolves with the base64 text
// alone. `file` is not used. `url` changes only once the whole file has been read and
// encoded; any failure, a file that is not a PNG, JPEG, GIF or WebP picture among them,
// leaves it as it was. A closed dialog (a null path) rejects with an AbortError without
// reading anything, as open() and save() do.
Image.prototype.saveImage = async function saveImage(file, path) {
  if (path === null || path === undefined) throw Editor.cancelled();
  const bytes = await Editor.bridge().readBytes(path);
  const type = Editor.pictureType(bytes);
  const base64 = _arrayBufferToBase64(bytes);
  this.url = "data:" + type + ";base64," + base64;
  return base64;
};

class Editor {
  // The block factory. Type names are compared exactly; any other name makes no record
  // and returns nothing.
  createBlock(type, params) {
    switch (type) {
      case "meta": return new Meta(params);
      case "heading": return new Heading(params);
      case "paragraph": return new Paragraph(params);
      case "image": return new Image(params);
      case "list": return new List(params);
      case "table": return new Table(params);
      case "code": return new Code(params);
      default: return undefined;
    }
  }

  isBlock(type) {
    return type === "heading" || type === "paragraph";
  }

  // Lets the user choose an article file and resolves with its parsed content, whatever
  // its shape. The text is parsed exactly as read: a leading byte-order mark is not
  // skipped, so such a file rejects with the SyntaxError.
  //
  // A dialog closed without a choice rejects with an Error whose `name` is "AbortError"
  // and reads nothing. The view tells a cancel from a real failure by that name and
  // shows no error for it. Every other failure rejects with what failed: the bridge's
  // own reason for a read, the SyntaxError for text that is not JSON.
  async open() {
    return (await this.openFile()).data;
  }

  // The same as open(), resolving with the chosen path beside the parsed content:
  // { path, data }.
  async openFile() {
    const bridge = Editor.bridge();
    const path = await bridge.pickOpenPath({
      multiple: false,
      filters: Editor.ARTICLE_FILTERS,
    });
    if (path === null || path === undefined) throw Editor.cancelled();
    return { path, data: await this.readFile(path) };
  }

  // Reads and parses the article file at `path`, which the user chose.
  async readFile(path) {
    const text = await Editor.bridge().readText(path);
    return JSON.parse(text);
  }

  // Lets the user choose a path, writes `data` there as compact JSON and resolves with
  // the path exactly as the dialog gave it. The text is made only once the dialog has
  // answered, so the file holds the records as they stand at that moment.
  //
  // A dialog closed without a choice rejects with an AbortError and writes nothing.
  // A value that has no JSON text (or cannot be serialised) rejects before anything is
  // written; a failed write rejects with the bridge's reason.
  async save(data) {
    const bridge = Editor.bridge();
    const path = await bridge.pickSavePath({
      filters: Editor.ARTICLE_FILTERS,
    });
    if (path === null || path === undefined) throw Editor.cancelled();
    return this.saveTo(path, data);
  }

  // Writes `data` as compact JSON to `path` (an article's own file, chosen before) and
  // resolves with the path; fails as save() does.
  async saveTo(path, data) {
    const text = JSON.stringify(data);
    if (typeof text !== "string") {
      throw new TypeError("there is nothing to save: the article has no JSON form");
    }
    await Editor.bridge().writeText(path, text);
    return path;
  }

  // The file types of an article, for the open and save dialogs.
  static get ARTICLE_FILTERS() {
    return [{ name: "Article", extensions: ["article", "page"] }];
  }

  // The host's page bridge, looked up at the moment of use.
  static bridge() {
    const bridge = window.bridge;
    if (!bridge) throw new Error("the page bridge is not available");
    return bridge;
  }

  // The rejection reason for a file dialog that was closed without a choice.
  static cancelled() {
    const error = new Error("the dialog was closed without a choice");
    error.name = "AbortError";
    return error;
  }

  // A field's value as it stands in a style string or an HTML form; a field without a
  // value stands there as nothing.
  static plain(value) {
    return value === undefined || value === null ? "" : String(value);
  }

  // A number for a style string: finite and within [least, most], given as a number or
  // as the text of one; anything else gives `fallback`.
  static styleNumber(value, least, most, fallback) {
    const number = typeof value === "number" ? value
      : typeof value === "string" && /^\s*[0-9]+(\.[0-9]+)?\s*$/.test(value) ? Number(value) : NaN;
    return Number.isFinite(number) && number >= least && number <= most ? String(number) : String(fallback);
  }

  // The type of a picture file by its first bytes: "image/png", "image/jpeg",
  // "image/gif" or "image/webp". Anything else is refused: an embedded picture is
  // labelled with what it is, whatever its file was called.
  static pictureType(bytes) {
    const b = bytes instanceof Uint8Array ? bytes
      : ArrayBuffer.isView(bytes) ? new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength)
      : bytes instanceof ArrayBuffer ? new Uint8Array(bytes) : Uint8Array.from(bytes || []);
    const starts = (...values) => values.every((v, i) => v === null || b[i] === v);
    if (starts(0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a)) return "image/png";
    if (starts(0xff, 0xd8, 0xff)) return "image/jpeg";
    if (starts(0x47, 0x49, 0x46, 0x38, null, 0x61) && (b[4] === 0x37 || b[4] === 0x39)) return "image/gif";
    if (starts(0x52, 0x49, 0x46, 0x46, null, null, null, null, 0x57, 0x45, 0x42, 0x50)) return "image/webp";
    throw new Error("the file is not a PNG, JPEG, GIF or WebP picture");
  }

  // The source of a picture that may be shown: an embedded picture (a data URL of an
  // image type) or a file of the app (no scheme and no host). Anything else is "".
  // Browsers drop control characters and blanks inside a scheme, so the check looks at
  // the address the way the browser will.
  static pictureSource(value) {
    if (typeof value !== "string") return "";
    const v = value.replace(/[\u0000-\u0020\u007f]/g, "");
    if (v === "") return "";
    if (/^data:image\//i.test(v)) return value;
    return !/^[a-z][a-z0-9+.-]*:/i.test(v) && !/^[\\/]{2}/.test(v) ? value : "";
  }

  // A field's value as plain text inside HTML, in element content or a quoted attribute.
  static escapeHtml(value) {
    return Editor.plain(value).replace(/[&<>"']/g, (c) => ({
      "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;",
    })[c]);
  }

  // The elements of an array field, or none where the field holds no array (a list or
  // table opened from a file that lacked it).
  static pieces(value) {
    return Array.isArray(value) ? value : [];
  }
}

// The standard base64 text (RFC 4648, section 4) of a sequence of bytes: an ArrayBuffer,
// any typed array or DataView (its bytes as they lie in memory), or an array-like of byte
// values. Pictures are embedded whole and can be tens of megabytes, so the bytes are
// encoded in slices: passing a whole picture to String.fromCharCode at once would
// overflow the call stack, and adding one character at a time is quadratic in some
// engines. Each slice is a multiple of three bytes long, so the slices' base64 texts join
// into exactly the text of the whole. Where the engine encodes typed arrays itself
// (Uint8Array.prototype.toBase64), that is used; its default form is the same standard text.
function _arrayBufferToBase64(buffer) {
  let bytes;
  if (ArrayBuffer.isView(buffer)) {
    bytes = new Uint8Array(buffer.buffer, buffer.byteOffset, buffer.byteLength);
  } else if (Object.prototype.toString.call(buffer) === "[object ArrayBuffer]" ||
             Object.prototype.toString.call(buffer) === "[object SharedArrayBuffer]") {
    bytes = new Uint8Array(buffer);
  } else if (buffer !== null && typeof buffer === "object" && typeof buffer.length === "number") {
    bytes = Uint8Array.from(buffer);
  } else {
    throw new TypeError("base64 encoding needs a sequence of bytes, not " +
      (buffer === null ? "null" : typeof buffer));
  }
  if (typeof bytes.toBase64 === "function") return bytes.toBase64();
  const slice = 3 * 10922; // 32766 bytes: a multiple of three, under 32 KiB
  const parts = [];
  for (let start = 0; start < bytes.length; start += slice) {
    const chunk = bytes.subarray(start, start + slice);
    parts.push(btoa(String.fromCharCode.apply(null, chunk)));
  }
  return parts.join("");
}
