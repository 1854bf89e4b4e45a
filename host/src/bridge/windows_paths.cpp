#include "bridge/windows_paths.h"

#include "bridge/utf8.h"

namespace velto::bridge::paths::windows {

namespace {

bool is_separator(char c) {
  return c == '\\' || c == '/';
}

bool is_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

enum class RootKind {
  None,       // "notes\a.page"
  Rooted,     // "\notes": the root of the current drive
  Drive,      // "C:notes": the current folder of drive C
  DriveRoot,  // "C:\notes"
  Share,      // "\\server\share\notes"
};

struct Root {
  RootKind kind = RootKind::None;
  size_t length = 0;  // a share's root takes one separator after the share name with it
  std::string_view server, share;
};

Root parse_root(std::string_view path) {
  const size_t n = path.size();
  if (n >= 2 && is_letter(path[0]) && path[1] == ':') {
    if (n >= 3 && is_separator(path[2])) return {RootKind::DriveRoot, 3, {}, {}};
    return {RootKind::Drive, 2, {}, {}};
  }
  if (n >= 2 && is_separator(path[0]) && is_separator(path[1])) {
    size_t i = 2;
    while (i < n && !is_separator(path[i])) ++i;
    const std::string_view server = path.substr(2, i - 2);
    size_t j = i;
    while (j < n && is_separator(path[j])) ++j;
    size_t k = j;
    while (k < n && !is_separator(path[k])) ++k;
    // Without a server and a share name it is no share; it is read as the drive's root.
    if (!server.empty() && k > j) return {RootKind::Share, k < n ? k + 1 : k, server, path.substr(j, k - j)};
  }
  if (n >= 1 && is_separator(path[0])) return {RootKind::Rooted, 1, {}, {}};
  return {};
}

// The root as the results spell it: "\" separators, the drive letter's case kept.
std::string render_root(std::string_view path, const Root& root) {
  switch (root.kind) {
    case RootKind::None: return "";
    case RootKind::Rooted: return "\\";
    case RootKind::Drive: return std::string(path.substr(0, 2));
    case RootKind::DriveRoot: return std::string(path.substr(0, 2)) + "\\";
    case RootKind::Share: return "\\\\" + std::string(root.server) + "\\" + std::string(root.share) + "\\";
  }
  return "";
}

// The device part a path names ("C:", "\\server\share"), or "" when it names none.
std::string_view device_of(std::string_view path, const Root& root) {
  if (root.kind == RootKind::Drive || root.kind == RootKind::DriveRoot) return path.substr(0, 2);
  if (root.kind == RootKind::Share) {
    std::string_view device = path.substr(0, root.length);
    if (is_separator(device.back())) device.remove_suffix(1);
    return device;
  }
  return {};
}

// Drive letters and share names compare without regard to case, as the system does.
bool same_device(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (is_separator(a[i]) && is_separator(b[i])) continue;
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

std::vector<std::string_view> split(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = start;
    while (end < path.size() && !is_separator(path[end])) ++end;
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

bool is_anchored(RootKind kind) {
  return kind == RootKind::Rooted || kind == RootKind::DriveRoot || kind == RootKind::Share;
}

// The end of `path` without trailing separators, but never inside its root.
size_t trimmed_end(std::string_view path, const Root& root) {
  size_t end = path.size();
  while (end > root.length && is_separator(path[end - 1])) --end;
  return end;
}

// The names Windows gives to devices in every folder. What follows a dot, and spaces
// before it, do not count: "nul.txt" and "CON .page" open the device too.
bool is_device_name(std::string_view name) {
  std::string_view stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  std::string upper_stem;
  for (char c : stem) upper_stem += upper(c);
  for (std::string_view device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
    if (upper_stem == device) return true;
  }
  if (upper_stem.size() < 4 || (upper_stem.compare(0, 3, "COM") != 0 && upper_stem.compare(0, 3, "LPT") != 0)) {
    return false;
  }
  const std::string_view number = std::string_view(upper_stem).substr(3);
  // A digit, or a superscript one, two or three, which the system reads as the digit.
  return (number.size() == 1 && number[0] >= '0' && number[0] <= '9') || number == "\xC2\xB9" || number == "\xC2\xB2" ||
         number == "\xC2\xB3";
}

bool has_forbidden_character(std::string_view name) {
  for (char c : name) {
    if (static_cast<unsigned char>(c) < 0x20) return true;
    switch (c) {
      case '<':
      case '>':
      case ':':
      case '"':
      case '|':
      case '?':
      case '*': return true;
      default: break;
    }
  }
  return false;
}

// The length in UTF-16 units, which is what the system's limits count.
size_t utf16_length(std::string_view utf8) {
  size_t units = 0;
  for (unsigned char c : utf8) {
    if ((c & 0xC0) != 0x80) ++units;  // a character starts here
    if ((c & 0xF8) == 0xF0) ++units;  // four bytes: beyond the first plane, two units
  }
  return units;
}

// Without the "\\?\" prefix a folder's path must stay below MAX_PATH (260) less room for
// an 8.3 name; every longer path takes the prefix.
constexpr size_t kClassicLimit = 248;

}  // namespace

size_t root_length(std::string_view path) {
  return parse_root(path).length;
}

bool is_absolute(std::string_view path) {
  const RootKind kind = parse_root(path).kind;
  return kind == RootKind::DriveRoot || kind == RootKind::Share;
}

std::string normalize(std::string_view path) {
  const Root root = parse_root(path);
  const bool anchored = is_anchored(root.kind);
  std::vector<std::string_view> kept;
  for (std::string_view part : split(path.substr(root.length))) {
    if (part == ".") continue;
    if (part == "..") {
      if (!kept.empty() && kept.back() != "..") {
        kept.pop_back();
      } else if (!anchored) {
        kept.push_back(part);  // Above a root there is nothing: "C:\.." is "C:\".
      }
      continue;
    }
    kept.push_back(part);
  }
  std::string out = render_root(path, root);
  for (size_t i = 0; i < kept.size(); ++i) {
    if (i) out += '\\';
    out += kept[i];
  }
  if (out.empty()) return ".";
  // "C:" alone would read as a name; "C:." is the drive's current folder.
  if (root.kind == RootKind::Drive && kept.empty()) out += '.';
  return out;
}

std::string join(const std::vector<std::string>& parts) {
  std::string joined;
  for (const std::string& part : parts) {
    if (part.empty()) continue;
    if (!joined.empty()) joined += '\\';
    joined += part;
  }
  return normalize(joined);
}

std::string resolve(const std::vector<std::string>& parts, std::string_view cwd) {
  // Walks from the last part back until both a device and an anchored path are known;
  // parts on another device than the one found first do not count.
  std::string device;
  std::string tail;
  bool anchored = false;
  const auto take = [&](std::string_view part) {
    if (part.empty()) return false;
    const Root root = parse_root(part);
    const std::string_view part_device = device_of(part, root);
    if (!part_device.empty()) {
      if (device.empty()) {
        device = part_device;
      } else if (!same_device(part_device, device)) {
        return false;
      }
    }
    if (!anchored) {
      const std::string_view rest = part.substr(root.length);
      tail = tail.empty() ? std::string(rest) : std::string(rest) + "\\" + tail;
      anchored = is_anchored(root.kind);
    }
    return anchored && !device.empty();
  };
  bool done = false;
  for (auto it = parts.rbegin(); it != parts.rend() && !done; ++it) done = take(*it);
  if (!done) take(cwd);
  return normalize(device + "\\" + tail);
}

std::string dirname(std::string_view path) {
  const Root root = parse_root(path);
  const size_t end = trimmed_end(path, root);
  size_t cut = end;
  while (cut > root.length && !is_separator(path[cut - 1])) --cut;
  if (cut <= root.length) return root.length ? std::string(path.substr(0, root.length)) : ".";
  // `cut` is just past the last separator; drop it and any run of separators before it.
  size_t stop = cut - 1;
  while (stop > root.length && is_separator(path[stop - 1])) --stop;
  return std::string(path.substr(0, stop > root.length ? stop : root.length));
}

std::string basename(std::string_view path, std::string_view suffix) {
  const Root root = parse_root(path);
  const size_t end = trimmed_end(path, root);
  if (end <= root.length) return "";
  size_t start = end;
  while (start > root.length && !is_separator(path[start - 1])) --start;
  std::string_view name = path.substr(start, end - start);
  if (!suffix.empty() && name.size() > suffix.size() && name.ends_with(suffix)) name.remove_suffix(suffix.size());
  return std::string(name);
}

std::string extname(std::string_view path) {
  const std::string name = basename(path);
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return "";
  return name.substr(dot);
}

std::optional<std::string> check_file_path(std::string_view path) {
  if (path.empty()) return "no path was given";
  if (path.find('\0') != std::string_view::npos) return "the path holds a NUL character";
  if (!utf8::is_valid(path)) return "the path is not valid UTF-8";
  const std::string text(path);
  if (path.size() >= 4 && is_separator(path[0]) && is_separator(path[1]) && (path[2] == '?' || path[2] == '.') &&
      is_separator(path[3])) {
    return text + ": a path in the \\\\?\\ or \\\\.\\ form is refused";
  }
  // First, as on Linux, so that a ".." is named as such whatever else is wrong.
  for (std::string_view part : split(path)) {
    if (part == "..") return text + ": a path with a \"..\" component is refused";
  }
  const Root root = parse_root(path);
  if (root.kind != RootKind::DriveRoot && root.kind != RootKind::Share) return text + ": the path is not absolute";
  for (std::string_view part : split(path.substr(root.length))) {
    if (part == ".") continue;
    const std::string name(part);
    if (is_device_name(part)) return text + ": \"" + name + "\" is a device name on Windows, not a file name";
    if (has_forbidden_character(part)) {
      return text + ": the name \"" + name + "\" holds a character that Windows does not allow in file names";
    }
    if (part.back() == '.' || part.back() == ' ') {
      return text + ": the name \"" + name + "\" ends in a dot or a space, which Windows would drop";
    }
  }
  return std::nullopt;
}

std::string system_path(std::string_view path) {
  if (path.starts_with("\\\\?\\")) return std::string(path);
  const Root root = parse_root(path);
  std::string out = render_root(path, root);
  bool first = true;
  for (std::string_view part : split(path.substr(root.length))) {
    if (part == ".") continue;
    if (!first) out += '\\';
    out += part;
    first = false;
  }
  if (utf16_length(out) < kClassicLimit) return out;
  if (root.kind == RootKind::Share) return "\\\\?\\UNC\\" + out.substr(2);
  return "\\\\?\\" + out;
}

}  // namespace velto::bridge::paths::windows
