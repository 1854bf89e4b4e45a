/*
 * Turns the platform's preferred locale names into dictionary names in two passes. The first cuts
 * encoding and modifier, drops C and POSIX and keeps the first of each duplicate in order. The
 * second drops a bare language when a regional name of it is also listed, and an empty result
 * falls back to kFallbackSpellingLanguage.
 */
#include "app/spelling.h"

#include <algorithm>

namespace velto::app {

namespace {

// "de_DE.UTF-8@euro" -> "de_DE".
std::string bare_name(const std::string& locale) {
  // find_first_of gives npos when neither '.' nor '@' appears, and substr then keeps the whole
  // name.
  return locale.substr(0, locale.find_first_of(".@"));
}

std::string language_of(const std::string& name) {
  return name.substr(0, name.find('_'));
}

}  // namespace

std::vector<std::string> spelling_languages(const std::vector<std::string>& locale_names) {
  std::vector<std::string> names;
  for (const std::string& locale : locale_names) {
    const std::string name = bare_name(locale);
    if (name.empty() || name == "C" || name == "POSIX") continue;
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  std::vector<std::string> languages;
  for (const std::string& name : names) {
    const bool bare = name.find('_') == std::string::npos;
    const bool has_region = std::any_of(names.begin(), names.end(), [&](const std::string& other) {
      return other != name && other.find('_') != std::string::npos && language_of(other) == name;
    });
    // Example: ["de_DE", "de", "en"] gives ["de_DE", "en"], since "de" has "de_DE" and "en" has no
    // regional name.
    if (!bare || !has_region) languages.push_back(name);
  }
  if (languages.empty()) languages.emplace_back(kFallbackSpellingLanguage);
  return languages;
}

}  // namespace velto::app
