// Windows path rules: the path arithmetic that the Windows build answers the page with, the
// check that its file operations make, and the form in which a path reaches the system.
// They are plain string work, so every build compiles them and the Linux tests check them
// too; only the Windows build routes the bridge through them.
//
// Both "\" and "/" separate components, and a path may start with a root: a drive ("C:",
// relative to that drive's current folder), a drive root ("C:\"), a UNC share
// ("\\server\share") or a bare separator (the root of the current drive). Case is kept
// everywhere; results use "\".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velto::bridge::paths::windows {

// The same operations, with the same promises, as in path_commands.h.
std::string normalize(std::string_view path);
std::string join(const std::vector<std::string>& parts);
// A drive-relative part ("D:notes") on another drive than `cwd` starts at that drive's root,
// since only one current folder is known.
std::string resolve(const std::vector<std::string>& parts, std::string_view cwd);
std::string dirname(std::string_view path);
std::string basename(std::string_view path, std::string_view suffix = {});
std::string extname(std::string_view path);
// Only drive roots and UNC shares are absolute: "\notes" still depends on the current drive.
bool is_absolute(std::string_view path);

// The length of the root at the start of `path` ("C:\", "\\server\share\", ...), 0 if none.
size_t root_length(std::string_view path);

// What the file operations accept, as files::check_path words it: an absolute path without
// a ".." component, in valid UTF-8, whose names Windows would store as they are. Refused
// besides: device names (CON, NUL, COM1, ...: the system would open the device instead of
// a file), characters that names may not hold, names ending in a dot or a space (the
// system drops those, so another file would be used) and the "\\?\" and "\\.\" forms,
// which skip the system's own name rules.
std::optional<std::string> check_file_path(std::string_view path);

// The form handed to the system for a path check_file_path accepted: "\" separators, no
// empty or "." components, and the "\\?\" prefix once the path is too long for the
// system's classic limit. A path already in the "\\?\" form is left as it is.
std::string system_path(std::string_view path);

}  // namespace velto::bridge::paths::windows
