// A fresh folder for one test, removed with everything in it afterwards.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <stdlib.h>

namespace velto::testing {

// Paths are UTF-8 strings, as on the bridge. On Windows a narrow std::filesystem path
// would be read in the ANSI code page, so every conversion goes through char8_t.
inline std::filesystem::path native_path(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}
inline std::string utf8_path(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// A new, empty folder under the system's folder for temporary files.
inline std::string make_temp_folder() {
#ifdef _WIN32
  // No mkdtemp here: try random names until one is new.
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path candidate = base / ("velto-test-" + std::to_string(random()));
    std::error_code error;
    if (!std::filesystem::create_directory(candidate, error)) continue;
    // In "/" form: the paths then go into JSON texts that tests write by hand unescaped,
    // and Windows takes either separator (the Win32 tests spell out the "\\" forms).
    const std::u8string generic = candidate.generic_u8string();
    return std::string(generic.begin(), generic.end());
  }
  return {};
#else
  std::string pattern = (std::filesystem::temp_directory_path() / "velto-test-XXXXXX").string();
  return mkdtemp(pattern.data());
#endif
}

class TempFolder {
 public:
  TempFolder() : path_(make_temp_folder()) {}
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(native_path(path_), ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(native_path(path), std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline std::string read_file(const std::string& path) {
  std::ifstream in(native_path(path), std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// The names in a folder, sorted.
inline std::string list_names(const std::string& folder) {
  std::string names;
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(native_path(folder))) {
    found.push_back(utf8_path(entry.path().filename()));
  }
  std::sort(found.begin(), found.end());
  for (const auto& name : found) names += (names.empty() ? "" : " ") + name;
  return names;
}

}  // namespace velto::testing
