#include "app/start_files.h"

#include "bridge/path_commands.h"

namespace velto::app {

std::vector<std::string> paths_to_open(const std::vector<std::string>& args, std::string_view cwd) {
  std::vector<std::string> paths;
  for (const std::string& arg : args) {
    if (arg.empty()) continue;
    paths.push_back(bridge::paths::resolve({arg}, cwd));
  }
  return paths;
}

}  // namespace velto::app
