// From a request URI to a page-table key. The key must never name anything outside the
// page folder (no "." or ".." component, no NUL, well-formed UTF-8), must match a
// reference decoding written here, must not depend on the query or fragment, and must
// come back the same from a URI in which every byte of it is percent-encoded.
#include <string>

#include "assets/page_files.h"
#include "bridge/utf8.h"
#include "fuzz_check.h"

namespace {

using velto::assets::kOrigin;

// Percent-decoding by the book: "%" and exactly two hexadecimal digits, nothing else.
std::optional<std::string> reference_decode(std::string_view path) {
  std::string out;
  for (size_t i = 0; i < path.size(); ++i) {
    if (path[i] != '%') {
      out.push_back(path[i]);
      continue;
    }
    if (path.size() - i < 3) return std::nullopt;
    const std::string digits(path.substr(i + 1, 2));
    if (digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return std::nullopt;
    out.push_back(static_cast<char>(std::stoi(digits, nullptr, 16)));
    i += 2;
  }
  return out;
}

std::optional<std::string> reference_key(std::string_view uri) {
  if (!uri.starts_with(kOrigin)) return std::nullopt;
  std::string_view rest = uri.substr(kOrigin.size());
  if (!rest.empty() && rest[0] != '/' && rest[0] != '?' && rest[0] != '#') return std::nullopt;
  const size_t end = rest.find_first_of("?#");
  const std::string_view path = end == std::string_view::npos ? rest : rest.substr(0, end);
  if (path.empty() || path == "/") return "/index.html";
  std::optional<std::string> key = reference_decode(path);
  if (!key || key->find('\0') != std::string::npos || !velto::utf8::is_valid(*key)) return std::nullopt;
  std::string_view walk(*key);
  while (!walk.empty()) {
    walk.remove_prefix(1);  // the "/" before the component
    const std::string_view part = walk.substr(0, walk.find('/'));
    if (part == "." || part == "..") return std::nullopt;
    walk.remove_prefix(part.size());
  }
  return key;
}

void check_key(const std::string& key) {
  FUZZ_CHECK(!key.empty() && key[0] == '/');
  FUZZ_CHECK(key.find('\0') == std::string::npos);
  FUZZ_CHECK(velto::utf8::is_valid(key));
  FUZZ_CHECK(key != "/." && key != "/..");
  FUZZ_CHECK(key.find("/../") == std::string::npos && !key.ends_with("/.."));
  FUZZ_CHECK(key.find("/./") == std::string::npos && !key.ends_with("/."));
}

void check_uri(const std::string& uri) {
  const std::optional<std::string> key = velto::assets::key_for_uri(uri);
  FUZZ_CHECK(key == reference_key(uri));
  if (!key) return;
  FUZZ_CHECK(velto::assets::is_app_uri(uri));
  check_key(*key);

  // A query and a fragment are never part of the key, whatever they hold.
  if (uri.find_first_of("?#") == std::string::npos) {
    FUZZ_CHECK(velto::assets::key_for_uri(uri + "?q=%zz/../x") == key);
    FUZZ_CHECK(velto::assets::key_for_uri(uri + "#/../%00") == key);
  }

  // Every byte of the key percent-encoded, except the separators, names the same key.
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded(kOrigin);
  for (unsigned char c : *key) {
    if (c == '/') {
      encoded += '/';
    } else {
      encoded += '%';
      encoded += kHex[c >> 4];
      encoded += kHex[c & 0xF];
    }
  }
  FUZZ_CHECK(velto::assets::key_for_uri(encoded) == key);

  const std::string_view type = velto::assets::content_type_for_key(*key);
  static constexpr std::string_view kKnown[] = {"text/html", "text/css", "text/javascript", "image/png",
                                                "image/svg+xml", "font/woff2", "application/json",
                                                "application/octet-stream"};
  bool known = false;
  for (std::string_view t : kKnown) known |= t == type;
  FUZZ_CHECK(known);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  const std::string input(fuzz::as_text(data, size));
  // The input as a whole URI, and as the part after the origin, so that the fuzzer need
  // not find the origin itself before it can reach the decoder.
  check_uri(input);
  check_uri(std::string(kOrigin) + input);
  check_uri(std::string(kOrigin) + "/" + input);
  return 0;
}
