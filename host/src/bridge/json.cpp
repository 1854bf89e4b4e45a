/*
 * Implements the lookups, the serialiser and the parser declared in json.h. Value::dump walks the
 * value recursively through dump_to, which sends every string and member name through
 * append_quoted. Malformed UTF-8 is cleaned there, on the way out. parse runs a fresh
 * recursive-descent Parser over the text. The parser moves one byte offset forward and keeps only
 * the first failure reason. That reason is reported with the offset where parsing stopped. Strings
 * are checked as UTF-8 on the way in, and escapes are turned into UTF-8.
 */
#include "bridge/json.h"

#include <charconv>
#include <cmath>

#include "bridge/utf8.h"

namespace velto::json {

// A linear scan in member order. The parser keeps duplicate names, so for a duplicate name the
// first one wins.
const Value* Value::find(std::string_view key) const {
  if (!is_object()) return nullptr;
  for (const auto& [name, value] : as_object()) {
    if (name == key) return &value;
  }
  return nullptr;
}

const std::string* Value::find_string(std::string_view key) const {
  const Value* v = find(key);
  return v && v->is_string() ? &v->as_string() : nullptr;
}

bool Value::find_bool(std::string_view key, bool fallback) const {
  const Value* v = find(key);
  return v && v->is_bool() ? v->as_bool() : fallback;
}

// Valid code points are copied as their original bytes, and only the ones JSON needs or the
// separators are escaped. For example, "a\xFFb" comes out as "a", U+FFFD in UTF-8, "b".
void append_quoted(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (size_t pos = 0; pos < text.size();) {
    char32_t cp;
    size_t length = utf8::decode(text, pos, cp);
    if (length == 0) {
      // One malformed byte becomes one replacement character; the rest is read anew.
      cp = 0xFFFD;
      length = 1;
    }
    switch (cp) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      // The two line separators are valid in JSON but not in older script grammars;
      // escaping them keeps the text safe wherever it is pasted.
      case 0x2028: out += "\\u2028"; break;
      case 0x2029: out += "\\u2029"; break;
      default:
        if (cp < 0x20) {
          out += "\\u00";
          out += kHex[cp >> 4];
          out += kHex[cp & 0xF];
        } else if (cp == 0xFFFD && length == 1) {
          utf8::append(out, cp);
        } else {
          out.append(text.substr(pos, length));
        }
    }
    pos += length;
  }
  out += '"';
}

namespace {

void dump_to(const Value& value, std::string& out) {
  if (value.is_null()) {
    out += "null";
  } else if (value.is_bool()) {
    out += value.as_bool() ? "true" : "false";
  } else if (value.is_number()) {
    const double n = value.as_number();
    if (!std::isfinite(n)) {
      out += "null";  // As JSON.stringify does: JSON has no infinities.
      return;
    }
    char buffer[32];
    // Whole numbers as the page writes them (1700000000000, not 1.7e+12); they are exact
    // up to 2^53.
    const bool whole = std::trunc(n) == n && std::fabs(n) < 9007199254740992.0;
    const auto result = whole ? std::to_chars(buffer, buffer + sizeof buffer, static_cast<int64_t>(n))
                              : std::to_chars(buffer, buffer + sizeof buffer, n);
    out.append(buffer, result.ptr);
  } else if (value.is_string()) {
    append_quoted(out, value.as_string());
  } else if (value.is_array()) {
    out += '[';
    bool first = true;
    for (const auto& item : value.as_array()) {
      if (!first) out += ',';
      first = false;
      dump_to(item, out);
    }
    out += ']';
  } else {
    out += '{';
    bool first = true;
    for (const auto& [key, item] : value.as_object()) {
      if (!first) out += ',';
      first = false;
      append_quoted(out, key);
      out += ':';
      dump_to(item, out);
    }
    out += '}';
  }
}

// Recursive descent over a borrowed view. pos_ only moves forward, except when a surrogate pair is
// retried.
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  // The tail check runs only after a successful value. A value followed by anything but whitespace
  // is rejected, so "1 2" fails at offset 2.
  std::optional<Value> parse_document(std::string* error) {
    std::optional<Value> value = parse_value(0);
    if (value) {
      skip_space();
      if (pos_ != text_.size()) fail("unexpected text after the value");
    }
    if (!error_.empty()) {
      if (error) *error = error_ + " at offset " + std::to_string(pos_);
      return std::nullopt;
    }
    return value;
  }

 private:
  // Deep enough for any message the page sends, shallow enough for any stack.
  static constexpr int kMaxDepth = 200;

  // Returns nullopt so callers can write `return fail(...)`. Only the first reason is kept.
  std::optional<Value> fail(const char* reason) {
    if (error_.empty()) error_ = reason;
    return std::nullopt;
  }

  void skip_space() {
    while (pos_ < text_.size() &&
           (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' || text_[pos_] == '\r')) {
      ++pos_;
    }
  }

  // substr clamps at the end, so a short tail such as "tru" just compares unequal.
  bool take(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  // The top value has depth 0, so a value nested inside 201 containers fails. The t, f and n cases
  // that do not match fall through to "unexpected character".
  std::optional<Value> parse_value(int depth) {
    if (depth > kMaxDepth) return fail("nesting too deep");
    skip_space();
    if (pos_ >= text_.size()) return fail("unexpected end of text");
    switch (text_[pos_]) {
      case '{': return parse_object(depth);
      case '[': return parse_array(depth);
      case '"': {
        std::optional<std::string> s = parse_string();
        if (!s) return std::nullopt;
        return Value(std::move(*s));
      }
      case 't':
        if (take("true")) return Value(true);
        break;
      case 'f':
        if (take("false")) return Value(false);
        break;
      case 'n':
        if (take("null")) return Value(nullptr);
        break;
      // Any other character is tried as a number, which reports "unexpected character" when no
      // digit starts it.
      default: return parse_number();
    }
    return fail("unexpected character");
  }

  // Follows the JSON grammar: an optional minus sign, then either a lone 0 or a run of digits, an
  // optional fraction and an optional signed exponent. In "01" only the 0 is read, so the 1 then
  // fails in the caller. Only the checked span reaches from_chars, and "1e400" gives "number out
  // of range".
  std::optional<Value> parse_number() {
    const size_t start = pos_;
    auto digits = [&] {
      const size_t from = pos_;
      while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
      return pos_ > from;
    };
    if (pos_ < text_.size() && text_[pos_] == '-') ++pos_;
    if (pos_ < text_.size() && text_[pos_] == '0') {
      ++pos_;
    } else if (!digits()) {
      return fail("unexpected character");
    }
    if (pos_ < text_.size() && text_[pos_] == '.') {
      ++pos_;
      if (!digits()) return fail("a digit must follow the decimal point");
    }
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
      ++pos_;
      if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
      if (!digits()) return fail("a digit must follow the exponent");
    }
    double n = 0;
    const auto result = std::from_chars(text_.data() + start, text_.data() + pos_, n);
    if (result.ec != std::errc()) return fail("number out of range");
    return Value(n);
  }

  // Advances pos_ past each digit it reads. "00e9" gives 0xE9. The size check keeps all four reads
  // inside the text.
  bool parse_hex4(char32_t& out) {
    if (text_.size() - pos_ < 4) return false;
    out = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[pos_++];
      out <<= 4;
      if (c >= '0' && c <= '9')
        out |= c - '0';
      else if (c >= 'a' && c <= 'f')
        out |= c - 'a' + 10;
      else if (c >= 'A' && c <= 'F')
        out |= c - 'A' + 10;
      else
        return false;
    }
    return true;
  }

  // Must be called with pos_ on the opening quote. Raw bytes are copied one whole code point at a
  // time after decoding checks them, and escapes are translated into UTF-8.
  std::optional<std::string> parse_string() {
    ++pos_;  // the opening quote
    std::string out;
    while (true) {
      if (pos_ >= text_.size()) {
        fail("unterminated string");
        return std::nullopt;
      }
      const unsigned char c = text_[pos_];
      if (c == '"') {
        ++pos_;
        return out;
      }
      // JSON forbids raw control bytes inside strings; they must be escaped.
      if (c < 0x20) {
        fail("control character in string");
        return std::nullopt;
      }
      if (c != '\\') {
        char32_t cp;
        const size_t length = utf8::decode(text_, pos_, cp);
        if (length == 0) {
          fail("string is not valid UTF-8");
          return std::nullopt;
        }
        out.append(text_.substr(pos_, length));
        pos_ += length;
        continue;
      }
      ++pos_;
      if (pos_ >= text_.size()) {
        fail("unterminated string");
        return std::nullopt;
      }
      const char escape = text_[pos_++];
      switch (escape) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          char32_t cp;
          if (!parse_hex4(cp)) {
            fail("bad \\u escape");
            return std::nullopt;
          }
          if (cp >= 0xD800 && cp <= 0xDBFF && text_.substr(pos_, 2) == "\\u") {
            const size_t saved = pos_;
            pos_ += 2;
            char32_t low;
            if (parse_hex4(low) && low >= 0xDC00 && low <= 0xDFFF) {
              cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            } else {
              pos_ = saved;
            }
          }
          // A lone surrogate has no UTF-8 form; the page's own encoder makes it U+FFFD too.
          if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;
          utf8::append(out, cp);
          break;
        }
        default: fail("bad escape in string"); return std::nullopt;
      }
    }
  }

  // Must be called with pos_ on '['. The empty case is handled first so that ']' is never read as
  // a value. A trailing comma such as "[1,]" fails in parse_value as "unexpected character".
  std::optional<Value> parse_array(int depth) {
    ++pos_;
    Value::Array items;
    skip_space();
    if (pos_ < text_.size() && text_[pos_] == ']') {
      ++pos_;
      return Value(std::move(items));
    }
    while (true) {
      std::optional<Value> item = parse_value(depth + 1);
      if (!item) return std::nullopt;
      items.push_back(std::move(*item));
      skip_space();
      if (pos_ < text_.size() && text_[pos_] == ',') {
        ++pos_;
      } else if (pos_ < text_.size() && text_[pos_] == ']') {
        ++pos_;
        return Value(std::move(items));
      } else {
        return fail("expected ',' or ']'");
      }
    }
  }

  // Must be called with pos_ on '{'. Members are appended in text order, and duplicate names are
  // not rejected.
  std::optional<Value> parse_object(int depth) {
    ++pos_;
    Value::Object members;
    skip_space();
    if (pos_ < text_.size() && text_[pos_] == '}') {
      ++pos_;
      return Value(std::move(members));
    }
    while (true) {
      skip_space();
      if (pos_ >= text_.size() || text_[pos_] != '"') return fail("expected a member name");
      std::optional<std::string> key = parse_string();
      if (!key) return std::nullopt;
      skip_space();
      if (pos_ >= text_.size() || text_[pos_] != ':') return fail("expected ':'");
      ++pos_;
      std::optional<Value> item = parse_value(depth + 1);
      if (!item) return std::nullopt;
      members.emplace_back(std::move(*key), std::move(*item));
      skip_space();
      if (pos_ < text_.size() && text_[pos_] == ',') {
        ++pos_;
      } else if (pos_ < text_.size() && text_[pos_] == '}') {
        ++pos_;
        return Value(std::move(members));
      } else {
        return fail("expected ',' or '}'");
      }
    }
  }

  // Borrowed; the text must outlive the parser, which parse guarantees by using a temporary.
  std::string_view text_;
  // A byte offset, not a character count; it is the offset given in error texts.
  size_t pos_ = 0;
  std::string error_;
};

}  // namespace

std::string Value::dump() const {
  std::string out;
  dump_to(*this, out);
  return out;
}

std::optional<Value> parse(std::string_view text, std::string* error) {
  return Parser(text).parse_document(error);
}

}  // namespace velto::json
