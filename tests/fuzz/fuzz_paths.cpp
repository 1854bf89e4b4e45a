// The path checks and path arithmetic of the bridge. The input is one path, and also a
// list of parts separated by newlines.
//   check_path: refuses exactly what a reference refuses (empty, NUL, relative, or a ".."
//     component) and so never lets a ".." component reach a file operation.
//   normalize: absolute stays absolute, the result has no empty, "." or (when absolute)
//     ".." component, and normalising again changes nothing.
//   join and resolve: normalised; resolve is always absolute and passes check_path.
//   dirname, basename, extname and the save dialog's default extension: consistent
//     with each other on every path.
#include <string>
#include <vector>

#include "bridge/bridge.h"
#include "bridge/file_commands.h"
#include "bridge/path_commands.h"
#include "fuzz_check.h"

namespace paths = velto::bridge::paths;

namespace {

std::vector<std::string> components(std::string_view path) {
  std::vector<std::string> out;
  std::string current;
  for (char c : path) {
    if (c == '/') {
      out.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  out.push_back(current);
  return out;
}

bool reference_allows(std::string_view path) {
  if (path.empty() || path[0] != '/' || path.find('\0') != std::string_view::npos) return false;
  for (const std::string& part : components(path)) {
    if (part == "..") return false;
  }
  return true;
}

void check_normalised(const std::string& out, bool absolute) {
  FUZZ_CHECK(!out.empty());
  FUZZ_CHECK(paths::is_absolute(out) == absolute);
  FUZZ_CHECK(paths::normalize(out) == out);
  if (out == "/" || out == ".") return;
  std::vector<std::string> parts = components(out);
  if (absolute) parts.erase(parts.begin());  // the empty part before the leading "/"
  bool leading = true;
  for (const std::string& part : parts) {
    FUZZ_CHECK(!part.empty());
    FUZZ_CHECK(part != ".");
    if (part == "..") {
      FUZZ_CHECK(!absolute && leading);
    } else {
      leading = false;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  const std::string path(fuzz::as_text(data, size));

  const std::optional<std::string> refusal = velto::bridge::files::check_path(path);
  FUZZ_CHECK(refusal.has_value() != reference_allows(path));
  if (refusal) FUZZ_CHECK(!refusal->empty());

  const std::string normal = paths::normalize(path);
  check_normalised(normal, paths::is_absolute(path));
  if (paths::is_absolute(path) && path.find('\0') == std::string::npos) {
    FUZZ_CHECK(!velto::bridge::files::check_path(normal));
  }

  std::vector<std::string> parts;
  for (size_t start = 0; start <= path.size();) {
    size_t end = path.find('\n', start);
    if (end == std::string::npos) end = path.size();
    parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  std::string glued;
  for (const std::string& part : parts) {
    if (part.empty()) continue;
    if (!glued.empty()) glued += '/';
    glued += part;
  }
  const std::string joined = paths::join(parts);
  FUZZ_CHECK(joined == paths::normalize(glued));
  const std::string resolved = paths::resolve(parts, "/home/someone/articles");
  check_normalised(resolved, true);
  if (resolved.find('\0') == std::string::npos) FUZZ_CHECK(!velto::bridge::files::check_path(resolved));

  // The pieces of a normalised absolute path put it back together.
  const std::string name = paths::basename(normal);
  FUZZ_CHECK(name.find('/') == std::string::npos);
  if (paths::is_absolute(normal) && normal != "/") {
    const std::string folder = paths::dirname(normal);
    FUZZ_CHECK((folder == "/" ? "/" : folder + "/") + name == normal);
  }
  const std::string extension = paths::extname(path);
  if (!extension.empty()) {
    FUZZ_CHECK(extension[0] == '.');
    FUZZ_CHECK(paths::basename(path).ends_with(extension));
    FUZZ_CHECK(extension.find('.', 1) == std::string::npos);
  }
  if (!name.empty()) {
    const std::string suffix = name.substr(name.size() / 2);
    const std::string cut = paths::basename(normal, suffix);
    FUZZ_CHECK(cut + suffix == name || cut == name);
  }

  // The save dialog adds the default extension only to a name without one. A dialog
  // answers with a file's path, never one that ends in "/", so that case is left out.
  const std::vector<velto::bridge::FileFilter> filters{{"Article", {"article", "page"}}};
  const std::string saved = velto::bridge::with_default_extension(path, filters);
  if (saved != path && !path.ends_with('/')) {
    FUZZ_CHECK(saved == path + ".article");
    FUZZ_CHECK(paths::extname(path).empty());
    FUZZ_CHECK(paths::extname(saved) == ".article");
  }
  FUZZ_CHECK(velto::bridge::with_default_extension(path, {}) == path);
  return 0;
}
