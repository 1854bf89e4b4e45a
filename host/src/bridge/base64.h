// Standard base64 (RFC 4648, section 4, with padding), the form in which file bytes cross
// the file channel: the engine's script messages keep strings whole but break typed
// arrays into objects of numbered members.
#pragma once

#include <string>
#include <string_view>

namespace velto::base64 {

std::string encode(std::string_view bytes);

}  // namespace velto::base64
