// Exports with pictures beside them: the same steps on every system, over the few file
// operations that export_files.h asks of the backend.
#include "bridge/export_files.h"

#include "bridge/file_commands.h"

namespace velto::bridge::files {

std::optional<std::string> check_picture_name(std::string_view name) {
  const std::string shown(name);
  if (name.empty()) return std::string("a picture has no name");
  if (name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) {
    return shown + ": a picture's name may not hold a separator or a NUL";
  }
  if (name[0] == '.') return shown + ": a picture's name may not start with a dot";
  if (name.find("..") != std::string_view::npos) return shown + ": a picture's name may not hold \"..\"";
  // On Windows "a:b" names a stream of the file "a"; no system needs it in a picture's name.
  if (name.find(':') != std::string_view::npos) return shown + ": a picture's name may not hold a colon";
  return std::nullopt;
}

std::string assets_folder_of(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const char separator = slash == std::string::npos ? '/' : path[slash];
  // The extension as the page strips it: from the last dot, unless the name starts there.
  const size_t dot = name.rfind('.');
  const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  return folder + separator + stem + ".assets";
}

std::optional<std::string> write_export(const std::string& path, std::string_view text,
                                        const std::vector<ExportPicture>& pictures) {
  if (auto refused = check_path(path)) return refused;
  if (auto refused = exports::refuse_target(path)) return refused;
  for (size_t i = 0; i < pictures.size(); ++i) {
    if (auto refused = check_picture_name(pictures[i].name)) return refused;
    for (size_t j = 0; j < i; ++j) {
      if (pictures[j].name == pictures[i].name) return pictures[i].name + ": two pictures have this name";
    }
  }

  // What this export added, to take away again should a later write fail.
  std::vector<std::string> added;
  bool made_folder = false;
  const std::string folder = assets_folder_of(path);
  const auto undo = [&] {
    for (const std::string& file : added) exports::remove_file(file);
    if (made_folder) exports::remove_folder(folder);
  };

  if (!pictures.empty()) {
    if (auto failure = exports::prepare_folder(folder, made_folder)) return failure;
    for (const ExportPicture& picture : pictures) {
      const std::string file = exports::file_in(folder, picture.name);
      const bool existed = exports::exists(file);
      if (auto failure = write_atomically(file, picture.bytes)) {
        undo();
        return failure;
      }
      if (!existed) added.push_back(file);
    }
  }
  if (auto failure = write_atomically(path, text)) {
    undo();
    return failure;
  }
  return std::nullopt;
}

}  // namespace velto::bridge::files
