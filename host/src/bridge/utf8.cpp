/*
 * Decodes, checks and encodes UTF-8 text. decode reads one character at a given position and
 * returns its length, or 0 when the bytes are malformed. is_valid walks a whole string: it skips
 * runs of plain ASCII eight bytes at a time and hands every other character to decode. append
 * writes a code point as one to four bytes, choosing the length by its range.
 */
#include "bridge/utf8.h"

#include <cstdint>
#include <cstring>

namespace velto::utf8 {

size_t decode(std::string_view text, size_t pos, char32_t& code_point) {
  // Offsets are counted from `pos`, and `left` is the number of bytes from there to the end, so
  // the caller must keep `pos` below the text's size.
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[pos + i]); };
  const size_t left = text.size() - pos;
  const unsigned char lead = byte(0);
  if (lead < 0x80) {
    code_point = lead;
    return 1;
  }
  size_t length;
  char32_t cp;
  char32_t smallest;
  // The lead byte's high bits give the length; a lone continuation byte (10xxxxxx) or a lead of
  // 0xF8 and above matches no branch and returns 0.
  if ((lead & 0xE0) == 0xC0) {
    length = 2, cp = lead & 0x1F, smallest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, cp = lead & 0x0F, smallest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, cp = lead & 0x07, smallest = 0x10000;
  } else {
    return 0;
  }
  if (left < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: for C3 A9, cp starts at 0x03 and becomes (0x03 << 6) |
    // 0x29 = 0xE9, with a length of 2.
    cp = (cp << 6) | (byte(i) & 0x3F);
  }
  // `smallest` rejects overlong forms: C0 80 decodes to 0, which is below 0x80.
  if (cp < smallest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  code_point = cp;
  return length;
}

bool is_valid(std::string_view text) {
  char32_t cp;
  for (size_t pos = 0; pos < text.size();) {
    // Article files are mostly ASCII and tens of megabytes long: eight bytes without a
    // high bit are eight whole characters, and are passed over in one step.
    while (text.size() - pos >= 8) {
      uint64_t word;
      std::memcpy(&word, text.data() + pos, 8);
      // A set high bit in any of the eight bytes ends the fast run, and decode then reads from
      // `pos`. This test gives the same answer in either byte order.
      if (word & 0x8080808080808080ULL) break;
      pos += 8;
    }
    if (pos == text.size()) break;
    const size_t length = decode(text, pos, cp);
    if (length == 0) return false;
    pos += length;
  }
  return true;
}

// For example, 0xE9 falls in the second range and is written as C3 A9.
void append(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace velto::utf8
