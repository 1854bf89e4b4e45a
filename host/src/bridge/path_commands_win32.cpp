// The path commands of the Windows build: the page gets Windows' rules (either separator,
// drive and share roots), which windows_paths.cpp holds for every build to test.
#include "bridge/path_commands.h"
#include "bridge/windows_paths.h"

namespace velto::bridge::paths {

std::string normalize(std::string_view path) {
  return windows::normalize(path);
}

std::string join(const std::vector<std::string>& parts) {
  return windows::join(parts);
}

std::string resolve(const std::vector<std::string>& parts, std::string_view cwd) {
  return windows::resolve(parts, cwd);
}

std::string dirname(std::string_view path) {
  return windows::dirname(path);
}

std::string basename(std::string_view path, std::string_view suffix) {
  return windows::basename(path, suffix);
}

std::string extname(std::string_view path) {
  return windows::extname(path);
}

bool is_absolute(std::string_view path) {
  return windows::is_absolute(path);
}

}  // namespace velto::bridge::paths
