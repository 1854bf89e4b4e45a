// What the Windows file backend adds to file_commands.h: the text conversions it makes at
// the system's edge, for the tests that meet the system there too.
#pragma once

#include <string>
#include <string_view>

namespace velto::bridge::files {

// UTF-8 to UTF-16 and back; bytes that are not UTF-8 become U+FFFD, unpaired surrogates too.
std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

// How the system words an error code, in the form the failure texts give after "path: ":
// its first letter in lower case, no closing full stop ("access denied"). A code the system
// has no text for reads "system error N".
std::string system_reason(unsigned long code);

}  // namespace velto::bridge::files
