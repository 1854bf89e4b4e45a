// Reads the resources of a Windows program file back and checks the program's identity:
// the list of resources, the version resource field by field, the icon group picture by
// picture (size, bit depth, bitmap or PNG, and the pixels against the source pictures),
// and the manifest text.
//
// Usage: node check-windows-resources.mjs PROGRAM.exe ICON_DIR MANIFEST VERSION
// Prints one "PASS: ..." or "FAIL: ..." line per check; exits 1 when any check failed.
// The resources are taken out with wrestool (icoutils); everything else is parsed here.

import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { inflateSync } from 'node:zlib';

const [exe, iconDir, manifestPath, version] = process.argv.slice(2);
if (!exe || !iconDir || !manifestPath || !/^\d+\.\d+\.\d+$/.test(version ?? '')) {
  console.error('usage: node check-windows-resources.mjs PROGRAM.exe ICON_DIR MANIFEST X.Y.Z');
  process.exit(2);
}

const APP_ID = 'app.velto.Editor';
const PRODUCT = 'veltoEditor';
const ICON_SIZES = [16, 24, 32, 48, 64, 72, 96, 128, 256];
const LANG_EN_US = 1033;
const RT_ICON = 3, RT_GROUP_ICON = 14, RT_VERSION = 16, RT_MANIFEST = 24;

let failures = 0;
function check(name, fn) {
  try {
    const problems = [fn()].flat().filter(Boolean);
    if (problems.length === 0) console.log(`PASS: ${name}`);
    else { failures++; console.log(`FAIL: ${name}: ${problems.join('; ')}`); }
  } catch (err) {
    failures++;
    console.log(`FAIL: ${name}: ${err.message}`);
  }
}
// Compares two values and returns a problem text when they differ.
function expect(label, actual, wanted) {
  const a = JSON.stringify(actual), w = JSON.stringify(wanted);
  return a === w ? null : `${label} is ${a}, expected ${w}`;
}
const hex = (n) => '0x' + n.toString(16).toUpperCase();

// ---- resources as wrestool sees them ---------------------------------------------------

function listResources() {
  const out = execFileSync('wrestool', ['-l', exe], { encoding: 'utf8' });
  return out.trim().split('\n').filter(Boolean).map((line) => {
    const m = /--type=(\d+) --name=(\S+) --language=(\d+)/.exec(line);
    if (!m) throw new Error(`unexpected wrestool line: ${line}`);
    return { type: Number(m[1]), name: m[2], language: Number(m[3]) };
  });
}
function rawResource(type, name) {
  return execFileSync('wrestool', ['-x', '--raw', `--type=${type}`, `--name=${name}`, exe],
    { maxBuffer: 1 << 24 });
}

// ---- VS_VERSIONINFO --------------------------------------------------------------------

const align4 = (n) => (n + 3) & ~3;

// One node of the version tree: length, value length, type, a NUL-terminated UTF-16 key,
// the value (in 16-bit words for text nodes, in bytes otherwise) and child nodes, each
// part starting on a 32-bit boundary of the resource.
function parseVersionNode(buf, off) {
  const length = buf.readUInt16LE(off);
  const valueLength = buf.readUInt16LE(off + 2);
  const isText = buf.readUInt16LE(off + 4) === 1;
  if (length < 6 || off + length > buf.length) throw new Error(`version node at ${off} overruns the resource`);
  let pos = off + 6;
  let key = '';
  for (;;) {
    const ch = buf.readUInt16LE(pos);
    pos += 2;
    if (ch === 0) break;
    key += String.fromCharCode(ch);
  }
  pos = align4(pos);
  const valueBytes = isText ? valueLength * 2 : valueLength;
  const value = buf.subarray(pos, pos + valueBytes);
  pos = align4(pos + valueBytes);
  const children = [];
  while (pos < off + length) {
    const child = parseVersionNode(buf, pos);
    children.push(child);
    pos = align4(pos + child.length);
  }
  return { length, key, isText, value, children };
}
const textValue = (node) => node.value.toString('utf16le').replace(/\0+$/, '');

// ---- pictures ----------------------------------------------------------------------------

const PNG_SIGNATURE = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
const isPng = (buf) => buf.subarray(0, 8).equals(PNG_SIGNATURE);

function pngHeader(buf) {
  // The IHDR chunk always comes first, right after the signature.
  return {
    width: buf.readUInt32BE(16), height: buf.readUInt32BE(20),
    bitDepth: buf[24], colorType: buf[25], interlace: buf[28],
  };
}

// Decodes an 8-bit RGBA, non-interlaced PNG (the form of the source pictures) into
// top-to-bottom rows of RGBA bytes.
function decodeRgbaPng(buf) {
  const h = pngHeader(buf);
  if (h.bitDepth !== 8 || h.colorType !== 6 || h.interlace !== 0) {
    throw new Error(`source PNG is not 8-bit RGBA non-interlaced`);
  }
  const idat = [];
  for (let pos = 8; pos < buf.length;) {
    const len = buf.readUInt32BE(pos);
    const type = buf.toString('latin1', pos + 4, pos + 8);
    if (type === 'IDAT') idat.push(buf.subarray(pos + 8, pos + 8 + len));
    pos += 12 + len;
  }
  const raw = inflateSync(Buffer.concat(idat));
  const stride = h.width * 4;
  const out = Buffer.alloc(stride * h.height);
  for (let y = 0; y < h.height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; x++) {
      const a = x >= 4 ? out[y * stride + x - 4] : 0;
      const b = y > 0 ? out[(y - 1) * stride + x] : 0;
      const c = x >= 4 && y > 0 ? out[(y - 1) * stride + x - 4] : 0;
      let v = line[x];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      } else if (filter !== 0) throw new Error(`bad PNG filter ${filter}`);
      out[y * stride + x] = v & 0xff;
    }
  }
  return { width: h.width, height: h.height, rgba: out };
}

// An icon bitmap: BITMAPINFOHEADER, then the colour picture bottom-up in BGRA, then the
// 1-bit mask; the header's height counts both, so it is twice the picture's.
function bmpHeader(buf) {
  return {
    headerSize: buf.readUInt32LE(0), width: buf.readInt32LE(4), height: buf.readInt32LE(8),
    planes: buf.readUInt16LE(12), bitCount: buf.readUInt16LE(14), compression: buf.readUInt32LE(16),
  };
}
function bmpPixel(buf, size, x, y) {
  const off = 40 + ((size - 1 - y) * size + x) * 4;
  return [buf[off + 2], buf[off + 1], buf[off], buf[off + 3]];
}

// ---- the checks ----------------------------------------------------------------------------

const resources = listResources();
const find = (type, name) => resources.find((r) => r.type === type && r.name === String(name));

check('resources are the icon pictures, the icon group, the version and the manifest, nothing else', () => {
  const wanted = [
    ...ICON_SIZES.map((_, i) => `${RT_ICON}/${i + 1}`),
    `${RT_GROUP_ICON}/32512`, `${RT_VERSION}/1`, `${RT_MANIFEST}/1`,
  ].sort();
  return expect('resources', resources.map((r) => `${r.type}/${r.name}`).sort(), wanted);
});

check('icon group 32512 is US English (1033)', () => {
  const group = find(RT_GROUP_ICON, 32512);
  return group ? expect('language', group.language, LANG_EN_US) : 'no icon group 32512';
});

// ---- version resource
const [major, minor, patch] = version.split('.').map(Number);
let versionInfo = null;
check('version resource parses as VS_VERSION_INFO', () => {
  versionInfo = parseVersionNode(rawResource(RT_VERSION, 1), 0);
  return [expect('root key', versionInfo.key, 'VS_VERSION_INFO'),
    expect('fixed info size', versionInfo.value.length, 52)];
});

if (versionInfo) {
  check(`fixed file info holds versions ${major}.${minor}.${patch}.0, flags, OS and type`, () => {
    const f = versionInfo.value;
    const u32 = (i) => f.readUInt32LE(i * 4);
    const fields = {
      signature: u32(0), fileVersionMS: u32(2), fileVersionLS: u32(3),
      productVersionMS: u32(4), productVersionLS: u32(5), fileFlagsMask: u32(6),
      fileFlags: u32(7), fileOS: u32(8), fileType: u32(9), fileSubtype: u32(10),
    };
    const wanted = {
      signature: 0xfeef04bd,
      fileVersionMS: (major << 16) | minor, fileVersionLS: patch << 16,
      productVersionMS: (major << 16) | minor, productVersionLS: patch << 16,
      fileFlagsMask: 0x3f, fileFlags: 0, fileOS: 0x40004, fileType: 1, fileSubtype: 0,
    };
    return Object.keys(wanted).map((k) =>
      fields[k] === wanted[k] ? null : `${k} is ${hex(fields[k])}, expected ${hex(wanted[k])}`);
  });

  check('string table "000004b0" holds exactly the four identity strings', () => {
    const sfi = versionInfo.children.filter((c) => c.key === 'StringFileInfo');
    if (sfi.length !== 1) return `${sfi.length} StringFileInfo blocks`;
    const tables = sfi[0].children.map((t) => t.key);
    if (tables.join() !== '000004b0') return `string tables are ${JSON.stringify(tables)}`;
    const strings = Object.fromEntries(sfi[0].children[0].children.map((s) => [s.key, textValue(s)]));
    return expect('strings', strings, {
      FileDescription: PRODUCT, FileVersion: version, ProductName: PRODUCT, ProductVersion: version,
    });
  });

  check('translation is language 0x0000, code page 0x04B0', () => {
    const vfi = versionInfo.children.filter((c) => c.key === 'VarFileInfo');
    if (vfi.length !== 1) return `${vfi.length} VarFileInfo blocks`;
    const vars = vfi[0].children;
    if (vars.length !== 1 || vars[0].key !== 'Translation') {
      return `VarFileInfo holds ${JSON.stringify(vars.map((v) => v.key))}`;
    }
    const v = vars[0].value;
    const pairs = [];
    for (let i = 0; i + 4 <= v.length; i += 4) pairs.push([hex(v.readUInt16LE(i)), hex(v.readUInt16LE(i + 2))]);
    return expect('translations', pairs, [['0x0', '0x4B0']]);
  });
}

// ---- icon group
let groupEntries = [];
check('icon group lists nine 32-bit pictures, 16 to 256 pixels, each pointing at its picture', () => {
  const g = rawResource(RT_GROUP_ICON, 32512);
  const problems = [expect('group reserved/type', [g.readUInt16LE(0), g.readUInt16LE(2)], [0, 1])];
  const count = g.readUInt16LE(4);
  // GRPICONDIRENTRY: width, height (0 means 256), colour count, reserved, planes,
  // bit count, bytes in the picture, picture identifier: 14 bytes.
  for (let i = 0; i < count; i++) {
    const o = 6 + i * 14;
    groupEntries.push({
      width: g[o] || 256, height: g[o + 1] || 256, colors: g[o + 2], planes: g.readUInt16LE(o + 4),
      bitCount: g.readUInt16LE(o + 6), bytes: g.readUInt32LE(o + 8), id: g.readUInt16LE(o + 12),
    });
  }
  problems.push(expect('sizes', groupEntries.map((e) => [e.width, e.height]), ICON_SIZES.map((s) => [s, s])));
  problems.push(expect('bit counts', groupEntries.map((e) => e.bitCount), ICON_SIZES.map(() => 32)));
  problems.push(expect('planes', groupEntries.map((e) => e.planes), ICON_SIZES.map(() => 1)));
  for (const e of groupEntries) {
    const pic = find(RT_ICON, e.id);
    if (!pic) problems.push(`entry ${e.width}px points at missing picture ${e.id}`);
    else if (pic.language !== LANG_EN_US) problems.push(`picture ${e.id} has language ${pic.language}`);
  }
  return problems;
});

for (const size of ICON_SIZES) {
  const entry = groupEntries.find((e) => e.width === size);
  if (!entry) continue;
  const source = readFileSync(join(iconDir, `${APP_ID}-${size}.png`));
  if (size === 256) {
    check('256 px picture is the source PNG, 32 bits per pixel', () => {
      const pic = rawResource(RT_ICON, entry.id);
      if (!isPng(pic)) return 'stored as a bitmap, not PNG';
      const h = pngHeader(pic);
      return [expect('PNG size', [h.width, h.height], [256, 256]),
        expect('bit depth and colour type (8-bit RGBA)', [h.bitDepth, h.colorType], [8, 6]),
        expect('byte count in the group', entry.bytes, pic.length),
        pic.equals(source) ? null : 'bytes differ from the source picture'];
    });
  } else {
    check(`${size} px picture is a 32-bit bitmap with the source's pixels`, () => {
      const pic = rawResource(RT_ICON, entry.id);
      if (isPng(pic)) return 'stored as PNG, not as a bitmap';
      const h = bmpHeader(pic);
      const problems = [
        expect('header', h, { headerSize: 40, width: size, height: 2 * size, planes: 1, bitCount: 32, compression: 0 }),
        expect('byte count in the group', entry.bytes, pic.length),
      ];
      if (problems.some(Boolean)) return problems;
      // Fully transparent pixels may carry any colour; everything else must match.
      const src = decodeRgbaPng(source);
      let differ = 0, first = '';
      for (let y = 0; y < size; y++) {
        for (let x = 0; x < size; x++) {
          const want = [...src.rgba.subarray((y * size + x) * 4, (y * size + x + 1) * 4)];
          const got = bmpPixel(pic, size, x, y);
          const same = want[3] === 0 ? got[3] === 0 : want.every((v, i) => v === got[i]);
          if (!same && differ++ === 0) first = ` (first at ${x},${y}: ${got} instead of ${want})`;
        }
      }
      return differ ? `${differ} pixels differ from the source${first}` : null;
    });
  }
}

// ---- manifest
check('manifest is the Common Controls 6 dependency and nothing else', () => {
  const text = rawResource(RT_MANIFEST, 1).toString('utf8');
  const source = readFileSync(manifestPath, 'utf8');
  const problems = [text === source ? null : 'resource text differs from the manifest file'];
  const elements = [...text.matchAll(/<([A-Za-z][\w:.-]*)/g)].map((m) => m[1]);
  problems.push(expect('elements', elements, ['assembly', 'dependency', 'dependentAssembly', 'assemblyIdentity']));
  const identity = /<assemblyIdentity\b([^>]*)\/>/.exec(text);
  if (!identity) return [...problems, 'no assemblyIdentity'];
  const attrs = Object.fromEntries([...identity[1].matchAll(/([\w:]+)\s*=\s*"([^"]*)"/g)].map((m) => [m[1], m[2]]));
  problems.push(expect('assemblyIdentity', attrs, {
    type: 'win32', name: 'Microsoft.Windows.Common-Controls', version: '6.0.0.0',
    processorArchitecture: '*', publicKeyToken: '6595b64144ccf1df', language: '*',
  }));
  return problems;
});

process.exit(failures ? 1 : 0);
