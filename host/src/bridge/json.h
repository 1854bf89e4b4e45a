// A small JSON value with a strict parser and a serialiser, enough for the bridge's
// messages. The bridge carries file contents as raw bytes beside the JSON, so the
// values here stay small; the parser still limits nesting so that a hostile message
// cannot exhaust the stack.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace velto::json {

class Value {
 public:
  using Array = std::vector<Value>;
  // Members keep the order in which they were added, so answers read as written.
  using Object = std::vector<std::pair<std::string, Value>>;

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool b) : data_(b) {}
  Value(int n) : data_(static_cast<double>(n)) {}
  Value(int64_t n) : data_(static_cast<double>(n)) {}
  Value(double n) : data_(n) {}
  Value(const char* s) : data_(std::string(s)) {}
  Value(std::string s) : data_(std::move(s)) {}
  Value(std::string_view s) : data_(std::string(s)) {}
  Value(Array a) : data_(std::move(a)) {}
  Value(Object o) : data_(std::move(o)) {}

  bool is_null() const { return std::holds_alternative<std::nullptr_t>(data_); }
  bool is_bool() const { return std::holds_alternative<bool>(data_); }
  bool is_number() const { return std::holds_alternative<double>(data_); }
  bool is_string() const { return std::holds_alternative<std::string>(data_); }
  bool is_array() const { return std::holds_alternative<Array>(data_); }
  bool is_object() const { return std::holds_alternative<Object>(data_); }

  bool as_bool() const { return std::get<bool>(data_); }
  double as_number() const { return std::get<double>(data_); }
  const std::string& as_string() const { return std::get<std::string>(data_); }
  const Array& as_array() const { return std::get<Array>(data_); }
  const Object& as_object() const { return std::get<Object>(data_); }

  // The member `key` of an object, or nullptr when this is no object or has no such member.
  const Value* find(std::string_view key) const;
  // The member `key` when it is a string, else nullptr.
  const std::string* find_string(std::string_view key) const;
  // The member `key` when it is a boolean, else `fallback`.
  bool find_bool(std::string_view key, bool fallback) const;

  // Compact JSON text. Bytes that are not valid UTF-8 (a file name can hold any bytes)
  // are written as U+FFFD, so the text is always valid JSON that the page can parse.
  std::string dump() const;

  friend bool operator==(const Value&, const Value&) = default;

 private:
  std::variant<std::nullptr_t, bool, double, std::string, Array, Object> data_{nullptr};
};

// Parses one JSON value (RFC 8259) that fills the whole text. On failure returns
// nullopt and, when `error` is given, a short reason with the byte offset.
std::optional<Value> parse(std::string_view text, std::string* error = nullptr);

// Appends `text` as a quoted JSON string.
void append_quoted(std::string& out, std::string_view text);

}  // namespace velto::json
