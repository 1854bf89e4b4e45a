// Path arithmetic for the page, on "/"-separated paths. These touch no file, so they
// accept relative paths and ".." (normalising is what removes it). The Windows build
// defines them by Windows' rules instead (windows_paths.h, path_commands_win32.cpp).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velto::bridge::paths {

// Collapses repeated separators and "." components and folds ".." into its parent.
// A relative path keeps leading ".." components; the empty path becomes ".".
std::string normalize(std::string_view path);
// The non-empty parts joined by "/" and normalised; no parts give ".".
std::string join(const std::vector<std::string>& parts);
// Works from the last part towards the first until an absolute path is formed; what is
// still relative is taken from `cwd`. The result is normalised and absolute.
std::string resolve(const std::vector<std::string>& parts, std::string_view cwd);
// The folder part: "/a/b" -> "/a", "a" -> ".", "/" -> "/".
std::string dirname(std::string_view path);
// The last component, without `suffix` when it ends so (and is longer than it).
std::string basename(std::string_view path, std::string_view suffix = {});
// The extension of the last component from its last ".", or "" when it has none or the
// only "." starts the name (".profile").
std::string extname(std::string_view path);
bool is_absolute(std::string_view path);

}  // namespace velto::bridge::paths
