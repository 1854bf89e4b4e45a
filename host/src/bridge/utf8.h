// UTF-8 checks shared by the JSON serialiser and the text reader.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velto::utf8 {

// Decodes the character that starts at `pos`. Returns its length in bytes and stores the
// code point, or returns 0 when the bytes there are not well-formed UTF-8 (overlong forms,
// surrogates, values above U+10FFFF and cut-off sequences all count as malformed).
size_t decode(std::string_view text, size_t pos, char32_t& code_point);

bool is_valid(std::string_view text);

void append(std::string& out, char32_t code_point);

}  // namespace velto::utf8
