// The bridge's JSON parser on arbitrary text. It must agree with a small reference
// recogniser of the RFC 8259 grammar (written here for this purpose, and only telling
// yes or no), and whatever it accepts must serialise to text that parses back to the
// same value and serialises the same way again.
#include <string>

#include "bridge/json.h"
#include "bridge/utf8.h"
#include "fuzz_check.h"

namespace {

class Recogniser {
 public:
  explicit Recogniser(std::string_view text) : s_(text) {}

  // True when the text is one JSON value with optional white space around it.
  bool document() {
    space();
    if (!value(0)) return false;
    space();
    return i_ == s_.size();
  }

  int deepest() const { return deepest_; }

 private:
  bool more() const { return i_ < s_.size(); }
  char peek() const { return more() ? s_[i_] : '\0'; }
  bool eat(char c) {
    if (peek() != c || !more()) return false;
    ++i_;
    return true;
  }
  void space() {
    while (more() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) ++i_;
  }
  bool literal(std::string_view word) {
    if (s_.substr(i_, word.size()) != word) return false;
    i_ += word.size();
    return true;
  }
  static bool digit(char c) { return c >= '0' && c <= '9'; }
  static bool hex(char c) { return digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

  bool value(int depth) {
    if (depth > deepest_) deepest_ = depth;
    // Deep input is judged by the parser's own limit; the recogniser gives up early so
    // that it cannot exhaust the stack itself.
    if (depth > 10000) return false;
    switch (peek()) {
      case '{': return object(depth);
      case '[': return array(depth);
      case '"': return string();
      case 't': return literal("true");
      case 'f': return literal("false");
      case 'n': return literal("null");
      default: return number();
    }
  }
  bool number() {
    eat('-');
    if (eat('0')) {
    } else if (more() && peek() >= '1' && peek() <= '9') {
      while (more() && digit(peek())) ++i_;
    } else {
      return false;
    }
    if (eat('.')) {
      if (!more() || !digit(peek())) return false;
      while (more() && digit(peek())) ++i_;
    }
    if (more() && (peek() == 'e' || peek() == 'E')) {
      ++i_;
      if (more() && (peek() == '+' || peek() == '-')) ++i_;
      if (!more() || !digit(peek())) return false;
      while (more() && digit(peek())) ++i_;
    }
    return true;
  }
  bool string() {
    ++i_;
    while (more()) {
      const unsigned char c = s_[i_];
      if (c == '"') {
        ++i_;
        return true;
      }
      if (c < 0x20) return false;
      if (c == '\\') {
        ++i_;
        if (!more()) return false;
        const char e = s_[i_++];
        if (e == 'u') {
          for (int k = 0; k < 4; ++k) {
            if (!more() || !hex(s_[i_])) return false;
            ++i_;
          }
        } else if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) {
          return false;
        }
        continue;
      }
      char32_t cp;
      const size_t n = velto::utf8::decode(s_, i_, cp);
      if (n == 0) return false;
      i_ += n;
    }
    return false;
  }
  bool array(int depth) {
    ++i_;
    space();
    if (eat(']')) return true;
    while (true) {
      space();
      if (!value(depth + 1)) return false;
      space();
      if (eat(']')) return true;
      if (!eat(',')) return false;
    }
  }
  bool object(int depth) {
    ++i_;
    space();
    if (eat('}')) return true;
    while (true) {
      space();
      if (peek() != '"' || !string()) return false;
      space();
      if (!eat(':')) return false;
      space();
      if (!value(depth + 1)) return false;
      space();
      if (eat('}')) return true;
      if (!eat(',')) return false;
    }
  }

  std::string_view s_;
  size_t i_ = 0;
  int deepest_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  const std::string_view text = fuzz::as_text(data, size);
  std::string error;
  const std::optional<velto::json::Value> value = velto::json::parse(text, &error);

  Recogniser recogniser(text);
  const bool grammatical = recogniser.document();
  if (value) {
    // Nothing outside the grammar gets in.
    FUZZ_CHECK(grammatical);
    FUZZ_CHECK(error.empty());

    const std::string dumped = value->dump();
    FUZZ_CHECK(velto::utf8::is_valid(dumped));
    for (unsigned char c : dumped) FUZZ_CHECK(c >= 0x20);
    // U+2028 and U+2029 are always escaped, so the text is safe inside a script too.
    FUZZ_CHECK(dumped.find("\xE2\x80\xA8") == std::string::npos);
    FUZZ_CHECK(dumped.find("\xE2\x80\xA9") == std::string::npos);

    std::string again_error;
    const std::optional<velto::json::Value> again = velto::json::parse(dumped, &again_error);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(*again == *value);
    FUZZ_CHECK(again->dump() == dumped);
  } else {
    FUZZ_CHECK(!error.empty());
    FUZZ_CHECK(error.find(" at offset ") != std::string::npos);
    // Refusing grammatical text is allowed only for the two documented limits: the
    // nesting depth that protects the stack, and numbers beyond the range of a double.
    if (grammatical) {
      FUZZ_CHECK(error.starts_with("nesting too deep") || error.starts_with("number out of range"));
      if (error.starts_with("nesting too deep")) FUZZ_CHECK(recogniser.deepest() > 200);
    }
  }
  return 0;
}
