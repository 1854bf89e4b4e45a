// Standard base64 (RFC 4648, section 4, with padding), the form in which file bytes cross
// the file channel in both directions: the engine's script messages keep strings whole
// but break typed arrays into objects of numbered members.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velto::base64 {

std::string encode(std::string_view bytes);
// The bytes of `text`, or nullopt when it is not exactly what encode() writes: a digit
// outside the alphabet, a length that is no multiple of four, padding anywhere but at
// the end, or stray bits in the last digit.
std::optional<std::string> decode(std::string_view text);

}  // namespace velto::base64
