/*
 * Maps a request URI at the app origin to an embedded page file. key_for_uri checks the origin,
 * cuts query and fragment, then percent-decodes and vets the path. find_page_file binary-searches
 * the key-sorted table for that key, decompress expands the row's Brotli stream, and
 * content_type_for_key picks the type from the extension.
 */
#include "assets/page_files.h"

#ifndef VELTO_WITHOUT_BROTLI
#include <brotli/decode.h>
#endif

#include <algorithm>
#include <cstring>

#include "bridge/utf8.h"

namespace velto::assets {

bool is_app_uri(std::string_view uri) {
  if (!uri.starts_with(kOrigin)) return false;
  const std::string_view rest = uri.substr(kOrigin.size());
  return rest.empty() || rest[0] == '/' || rest[0] == '?' || rest[0] == '#';
}

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // An escape needs two characters after '%': for "a%4" (size 3) i is 1 and 1+2 >= 3, so the
    // text is refused.
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = hex_value(text[i + 1]);
    const int low = hex_value(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

}  // namespace

std::optional<std::string> key_for_uri(std::string_view uri) {
  if (!is_app_uri(uri)) return std::nullopt;
  std::string_view path = uri.substr(kOrigin.size());
  path = path.substr(0, path.find_first_of("?#"));
  if (path.empty() || path == "/") return std::string(kEntryKey);

  // Decoding comes before the dot check, so "/%2e%2e/x" is caught as ".." too.
  std::optional<std::string> key = percent_decode(path);
  if (!key || !utf8::is_valid(*key) || key->find('\0') != std::string::npos) return std::nullopt;
  // Keys are plain paths below the page folder; a dot component could only be an
  // attempt to reach something else, and no row has one.
  for (size_t start = 1; start <= key->size();) {
    // The path always starts with '/', so start begins at 1 and each turn reads one component up
    // to the next '/'; a trailing '/' yields an empty last part, which passes.
    size_t end = key->find('/', start);
    if (end == std::string::npos) end = key->size();
    const std::string_view part = std::string_view(*key).substr(start, end - start);
    if (part == "." || part == "..") return std::nullopt;
    start = end + 1;
  }
  return key;
}

std::string_view content_type_for_key(std::string_view key) {
  struct Type {
    std::string_view extension, type;
  };
  static constexpr Type kTypes[] = {
      {".html", "text/html"}, {".css", "text/css"},      {".js", "text/javascript"}, {".mjs", "text/javascript"},
      {".png", "image/png"},  {".svg", "image/svg+xml"}, {".woff2", "font/woff2"},   {".json", "application/json"},
  };
  const size_t slash = key.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? key : key.substr(slash + 1);
  for (const Type& t : kTypes) {
    // The length test keeps a bare ".css" name from matching; the match is case-sensitive, so
    // ".PNG" gets octet-stream.
    if (name.size() > t.extension.size() && name.ends_with(t.extension)) return t.type;
  }
  return "application/octet-stream";
}

const PageFile* find_page_file(const PageTable& table, std::string_view key) {
  const PageFile* end = table.files + table.count;
  // lower_bound needs the table sorted by key in std::string_view order; the equality test after
  // it turns an absent key into nullptr.
  const PageFile* it = std::lower_bound(
      table.files, end, key, [](const PageFile& file, std::string_view k) { return std::string_view(file.key) < k; });
  return it != end && std::string_view(it->key) == key ? it : nullptr;
}

// A build without Brotli (the Windows core built on Linux) has no page rows to serve.
#ifndef VELTO_WITHOUT_BROTLI
std::optional<std::string> decompress(const PageFile& file) {
  std::string out(file.size, '\0');
  size_t decoded = file.size;
  // An empty file still has a (tiny) stream; the decoder wants a non-null buffer.
  uint8_t spare = 0;
  uint8_t* buffer = file.size ? reinterpret_cast<uint8_t*>(out.data()) : &spare;
  const BrotliDecoderResult result = BrotliDecoderDecompress(file.compressed_size, file.compressed, &decoded, buffer);
  // A stream that decodes to a size other than the recorded one counts as damaged.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != file.size) return std::nullopt;
  return out;
}
#endif

}  // namespace velto::assets
