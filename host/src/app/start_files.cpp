/*
 * Reads the start-up command line. read_command_line sorts each argument into help, version,
 * unknown options or files. paths_to_open then turns the files into absolute paths through
 * bridge::paths::resolve, with the working folder as the base.
 */
#include "app/start_files.h"

#include "bridge/path_commands.h"

namespace velto::app {

std::vector<std::string> paths_to_open(const std::vector<std::string>& args, std::string_view cwd) {
  std::vector<std::string> paths;
  for (const std::string& arg : args) {
    if (arg.empty()) continue;
    // resolve gets a one-element list, the argument itself, with cwd as the base for a relative
    // one.
    paths.push_back(bridge::paths::resolve({arg}, cwd));
  }
  return paths;
}

StartRequest read_command_line(const std::vector<std::string>& args, std::string_view cwd) {
  StartRequest request;
  std::vector<std::string> files;
  bool options_ended = false;
  for (const std::string& arg : args) {
    // A lone "-" has size 1 and so counts as a file, not an option; once "--" has been seen, every
    // later argument is a file, "--help" included.
    if (!options_ended && arg.size() > 1 && arg[0] == '-') {
      if (arg == "--") {
        options_ended = true;
      } else if (arg == "--help" || arg == "-h") {
        request.help = true;
      } else if (arg == "--version") {
        request.version = true;
      } else {
        request.unknown_options.push_back(arg);
      }
      continue;
    }
    files.push_back(arg);
  }
  request.paths = paths_to_open(files, cwd);
  return request;
}

std::string usage_text(std::string_view program) {
  const std::string name(program);
  return "Usage: " + name +
         " [FILE...]\n"
         "Opens each article FILE (.article or .page), the first in this window and each\n"
         "further one in a window of its own; with no FILE, starts on the home screen.\n"
         "\n"
         "  -h, --help     show this text and exit\n"
         "      --version  show the version and exit\n"
         "      --         take every later argument as a file, even one that starts with \"-\"\n";
}

}  // namespace velto::app
