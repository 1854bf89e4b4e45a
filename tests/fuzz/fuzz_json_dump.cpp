// The JSON serialiser on values built from the fuzzer's bytes, including strings that
// are not UTF-8 (file names can be any bytes) and numbers that JSON cannot write. The
// text must always be JSON that the parser takes back: well-formed UTF-8 strings and
// finite numbers come back unchanged, malformed bytes as U+FFFD, and non-finite numbers
// as null, as the page's own serialiser does.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <string>

#include "bridge/json.h"
#include "bridge/utf8.h"
#include "fuzz_check.h"

using velto::json::Value;

namespace {

// The value as the parser should give it back after a trip through text.
Value expected_after_trip(const Value& v) {
  if (v.is_number() && !std::isfinite(v.as_number())) return Value(nullptr);
  if (v.is_string()) {
    const std::string& s = v.as_string();
    std::string clean;
    for (size_t pos = 0; pos < s.size();) {
      char32_t cp;
      size_t n = velto::utf8::decode(s, pos, cp);
      if (n == 0) {
        velto::utf8::append(clean, 0xFFFD);
        n = 1;
      } else {
        clean.append(s, pos, n);
      }
      pos += n;
    }
    return Value(std::move(clean));
  }
  if (v.is_array()) {
    Value::Array items;
    for (const Value& item : v.as_array()) items.push_back(expected_after_trip(item));
    return Value(std::move(items));
  }
  if (v.is_object()) {
    Value::Object members;
    for (const auto& [key, item] : v.as_object()) {
      members.emplace_back(expected_after_trip(Value(key)).as_string(), expected_after_trip(item));
    }
    return Value(std::move(members));
  }
  return v;
}

Value build(FuzzedDataProvider& in, int depth) {
  switch (in.ConsumeIntegralInRange<int>(0, depth < 8 ? 6 : 4)) {
    case 0: return Value(nullptr);
    case 1: return Value(in.ConsumeBool());
    case 2: return Value(in.ConsumeFloatingPoint<double>());
    case 3: return Value(static_cast<int64_t>(in.ConsumeIntegral<int64_t>() >> 10));
    case 4: return Value(in.ConsumeRandomLengthString(64));
    case 5: {
      Value::Array items;
      const int count = in.ConsumeIntegralInRange<int>(0, 6);
      for (int i = 0; i < count && in.remaining_bytes(); ++i) items.push_back(build(in, depth + 1));
      return Value(std::move(items));
    }
    default: {
      Value::Object members;
      const int count = in.ConsumeIntegralInRange<int>(0, 6);
      for (int i = 0; i < count && in.remaining_bytes(); ++i) {
        std::string key = in.ConsumeRandomLengthString(16);
        members.emplace_back(std::move(key), build(in, depth + 1));
      }
      return Value(std::move(members));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const Value value = build(in, 0);
  const std::string text = value.dump();

  std::string error;
  const std::optional<Value> back = velto::json::parse(text, &error);
  if (!back) std::fprintf(stderr, "dump gave unparsable text (%s): %s\n", error.c_str(), text.c_str());
  FUZZ_CHECK(back.has_value());
  FUZZ_CHECK(*back == expected_after_trip(value));
  for (unsigned char c : text) FUZZ_CHECK(c >= 0x20);

  // A string alone, as the bridge quotes the token and the endpoint into its script.
  const std::string raw(fuzz::as_text(data, size));
  std::string quoted;
  velto::json::append_quoted(quoted, raw);
  const std::optional<Value> string_back = velto::json::parse(quoted);
  FUZZ_CHECK(string_back && string_back->is_string());
  FUZZ_CHECK(*string_back == expected_after_trip(Value(raw)));
  // The line separators, which older script grammars take as line ends, never appear raw.
  FUZZ_CHECK(quoted.find("\xE2\x80\xA8") == std::string::npos);
  return 0;
}
