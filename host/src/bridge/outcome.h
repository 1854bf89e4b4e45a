// Errors as values: every bridge command ends in exactly one outcome. A cancelled dialog
// is a value (null), never a failure.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "bridge/json.h"

namespace velto::bridge {

struct Outcome {
  // File contents are not JSON values: Bytes are any bytes, Text is bytes already checked
  // to be UTF-8, which the page gets as a string.
  enum class Kind { Value, Bytes, Text, Failure };

  Kind kind = Kind::Value;
  json::Value value;  // for Value
  std::string data;   // the bytes for Bytes and Text, the failure text for Failure

  static Outcome of(json::Value v) { return {Kind::Value, std::move(v), {}}; }
  static Outcome of_bytes(std::string bytes) { return {Kind::Bytes, {}, std::move(bytes)}; }
  static Outcome of_text(std::string utf8) { return {Kind::Text, {}, std::move(utf8)}; }
  static Outcome failure(std::string text) { return {Kind::Failure, {}, std::move(text)}; }

  bool failed() const { return kind == Kind::Failure; }
};

using Reply = std::function<void(Outcome)>;

}  // namespace velto::bridge
