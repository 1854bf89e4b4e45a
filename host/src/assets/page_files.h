// Serving the embedded page files: from a request URI to a key, from a key to the
// decompressed bytes and their content type.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "assets/page_table.h"

namespace velto::assets {

// The private origin at which the page is served. The scheme is registered with the
// web view engine; nothing outside the program can answer it.
inline constexpr std::string_view kScheme = "velto";
inline constexpr std::string_view kOrigin = "velto://app";
inline constexpr std::string_view kEntryUri = "velto://app/";
inline constexpr std::string_view kEntryKey = "/index.html";

// True when `uri` lies at the app origin, for example "velto://app/index.html".
bool is_app_uri(std::string_view uri);

// The table key that a request URI asks for: the path below the origin without query
// and fragment, percent-decoded. The bare origin and "/" ask for the entry page.
// Returns nullopt for a URI of another origin and for a path that cannot name a page file:
// a bad escape, bytes that are not UTF-8, a NUL, or a "." or ".." component.
std::optional<std::string> key_for_uri(std::string_view uri);

// The content type for a key, from its extension; "application/octet-stream" when unknown.
std::string_view content_type_for_key(std::string_view key);

// The row with this key, or nullptr.
const PageFile* find_page_file(const PageTable& table, std::string_view key);

#ifndef VELTO_WITHOUT_BROTLI
// The file's bytes, decompressed whole. Returns nullopt when the stored stream is damaged
// or does not decompress to the recorded size.
std::optional<std::string> decompress(const PageFile& file);
#endif

}  // namespace velto::assets
