// The languages the engine's spelling check uses: the desktop's, from the user's locale.
#pragma once

#include <string>
#include <vector>

namespace velto::app {

// The dictionary is used when no locale names a language (C, POSIX).
inline constexpr const char* kFallbackSpellingLanguage = "en_US";

// Dictionary names ("en_US", "de_DE") from the locale names the platform lists in order
// of preference ("de_DE.UTF-8", "de_DE", "de", "en_GB@euro", "C", ...): encodings and
// modifiers go, C and POSIX are skipped, each name appears once, and a bare language
// ("de") is kept only when no name of that language with a region came before or
// after it, since the dictionaries are named with regions.
std::vector<std::string> spelling_languages(const std::vector<std::string>& locale_names);

}  // namespace velto::app
