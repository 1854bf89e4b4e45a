// The UTF-8 validator and decoder against a reference written from the table of
// well-formed byte sequences (Unicode, chapter 3, table 3-7), which is a different way
// of drawing the same line: instead of decoding and then rejecting overlong forms,
// surrogates and values above U+10FFFF, it only allows the byte ranges that can start
// and continue a well-formed sequence.
#include <cstdint>
#include <string>

#include "bridge/utf8.h"
#include "fuzz_check.h"

namespace {

struct Range {
  unsigned char low, high;
};

// The length of the well-formed sequence at `pos`, or 0.
size_t reference_length(std::string_view s, size_t pos) {
  const auto at = [&](size_t i) { return static_cast<unsigned char>(s[pos + i]); };
  const unsigned char lead = at(0);
  if (lead <= 0x7F) return 1;
  // Each row: lead range, then the allowed range of the second byte; later bytes are
  // always 80..BF.
  struct Row {
    Range lead, second;
    size_t length;
  };
  static constexpr Row kRows[] = {
      {{0xC2, 0xDF}, {0x80, 0xBF}, 2}, {{0xE0, 0xE0}, {0xA0, 0xBF}, 3}, {{0xE1, 0xEC}, {0x80, 0xBF}, 3},
      {{0xED, 0xED}, {0x80, 0x9F}, 3}, {{0xEE, 0xEF}, {0x80, 0xBF}, 3}, {{0xF0, 0xF0}, {0x90, 0xBF}, 4},
      {{0xF1, 0xF3}, {0x80, 0xBF}, 4}, {{0xF4, 0xF4}, {0x80, 0x8F}, 4},
  };
  for (const Row& row : kRows) {
    if (lead < row.lead.low || lead > row.lead.high) continue;
    if (s.size() - pos < row.length) return 0;
    if (at(1) < row.second.low || at(1) > row.second.high) return 0;
    for (size_t i = 2; i < row.length; ++i) {
      if (at(i) < 0x80 || at(i) > 0xBF) return 0;
    }
    return row.length;
  }
  return 0;
}

char32_t reference_code_point(std::string_view s, size_t pos, size_t length) {
  static constexpr unsigned char kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  char32_t cp = static_cast<unsigned char>(s[pos]) & kLeadMask[length];
  for (size_t i = 1; i < length; ++i) cp = (cp << 6) | (static_cast<unsigned char>(s[pos + i]) & 0x3F);
  return cp;
}

bool is_scalar(char32_t cp) { return cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  const std::string_view text = fuzz::as_text(data, size);

  // Decoding at every offset, not only at character starts: the bridge and the JSON
  // writer both resume after a malformed byte, so any offset can be a start.
  bool reference_valid = true;
  for (size_t pos = 0, next = 0; pos < text.size(); ++pos) {
    char32_t cp = 0xDEADBEEF;
    const size_t length = velto::utf8::decode(text, pos, cp);
    const size_t expected = reference_length(text, pos);
    FUZZ_CHECK(length == expected);
    if (length != 0) {
      FUZZ_CHECK(cp == reference_code_point(text, pos, length));
      std::string encoded;
      velto::utf8::append(encoded, cp);
      FUZZ_CHECK(encoded == text.substr(pos, length));
    }
    if (pos == next) {
      if (length == 0) reference_valid = false;
      next = pos + (length ? length : 1);
    }
  }
  FUZZ_CHECK(velto::utf8::is_valid(text) == reference_valid);

  // The encoder, fed with 32-bit words: every scalar value encodes to a well-formed
  // sequence that decodes back to it; a surrogate encodes to bytes that are refused.
  for (size_t i = 0; i + 4 <= size; i += 4) {
    char32_t cp = (char32_t(data[i]) | char32_t(data[i + 1]) << 8 | char32_t(data[i + 2]) << 16 |
                   char32_t(data[i + 3]) << 24) % 0x110000;
    std::string encoded;
    velto::utf8::append(encoded, cp);
    char32_t back = 0;
    const size_t length = velto::utf8::decode(encoded, 0, back);
    if (is_scalar(cp)) {
      FUZZ_CHECK(length == encoded.size());
      FUZZ_CHECK(back == cp);
      FUZZ_CHECK(velto::utf8::is_valid(encoded));
    } else {
      FUZZ_CHECK(length == 0);
      FUZZ_CHECK(!velto::utf8::is_valid(encoded));
    }
  }
  return 0;
}
