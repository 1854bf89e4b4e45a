/*
 * Handles slash-separated paths purely as text and never touches the file system. split drops
 * empty segments, so repeated and trailing slashes collapse. normalize folds "." and ".." and is
 * the last step of join and resolve. dirname, basename and extname trim trailing slashes and then
 * cut at the last slash.
 */
#include "bridge/path_commands.h"

namespace velto::bridge::paths {

namespace {

// "/a//b/" gives ["a", "b"]. The loop ends once start passes the end, so "" gives no parts.
std::vector<std::string_view> split(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::string_view trim_trailing_slashes(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return path;
}

}  // namespace

bool is_absolute(std::string_view path) {
  return !path.empty() && path[0] == '/';
}

// A leading ".." survives only in relative paths. "a/../../b" gives "../b", "/a/.." gives "/", and
// "" gives ".".
std::string normalize(std::string_view path) {
  const bool absolute = is_absolute(path);
  std::vector<std::string_view> kept;
  for (std::string_view part : split(path)) {
    if (part == ".") continue;
    if (part == "..") {
      if (!kept.empty() && kept.back() != "..") {
        kept.pop_back();
      } else if (!absolute) {
        kept.push_back(part);  // Above the root there is nothing: "/.." is "/".
      }
      continue;
    }
    kept.push_back(part);
  }
  std::string out = absolute ? "/" : "";
  for (size_t i = 0; i < kept.size(); ++i) {
    if (i) out += '/';
    out += kept[i];
  }
  return out.empty() ? "." : out;
}

// Empty parts are skipped, and a later absolute part does not restart the path. ["a", "/b"] joins
// to "a//b" and normalizes to "a/b".
std::string join(const std::vector<std::string>& parts) {
  std::string joined;
  for (const std::string& part : parts) {
    if (part.empty()) continue;
    if (!joined.empty()) joined += '/';
    joined += part;
  }
  return normalize(joined);
}

// Prepends parts from right to left until the path is absolute. ["/a", "/b", "c"] gives "/b/c". A
// path with no absolute part is put after cwd.
std::string resolve(const std::vector<std::string>& parts, std::string_view cwd) {
  std::string path;
  for (auto it = parts.rbegin(); it != parts.rend() && !is_absolute(path); ++it) {
    if (it->empty()) continue;
    path = path.empty() ? *it : *it + "/" + path;
  }
  if (!is_absolute(path)) path = std::string(cwd) + (path.empty() ? "" : "/" + path);
  return normalize(path);
}

// "/a/b/" gives "/a", "a" gives ".", and both "/a" and "//" give "/". "a//b" gives "a", because
// the trailing slashes before the cut are trimmed too.
std::string dirname(std::string_view path) {
  path = trim_trailing_slashes(path);
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  return std::string(trim_trailing_slashes(path.substr(0, slash)));
}

// The suffix is removed only when a name would remain. basename("a.txt", ".txt") gives "a", but
// ".txt" stays ".txt".
std::string basename(std::string_view path, std::string_view suffix) {
  path = trim_trailing_slashes(path);
  if (path == "/") return "";
  const size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (!suffix.empty() && name.size() > suffix.size() && name.ends_with(suffix)) name.remove_suffix(suffix.size());
  return std::string(name);
}

// A dot at position 0 marks a hidden name, not an extension. ".bashrc" gives "", "a.b.c" gives
// ".c", and "a." gives ".".
std::string extname(std::string_view path) {
  const std::string name = basename(path);
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return "";
  return name.substr(dot);
}

}  // namespace velto::bridge::paths
