// The files the program is started with: the paths on its command line, as a desktop's
// file manager passes them (the desktop entry's %F) or as typed in a terminal.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velto::app {

// Each argument as an absolute, normalised path: a relative one is taken from `cwd`, and
// "." and ".." components are folded away, as the shell user meant them. Empty arguments
// are skipped. The first path opens in the program's window, each further one in a
// window of its own.
std::vector<std::string> paths_to_open(const std::vector<std::string>& args, std::string_view cwd);

// The command line read as a program of the desktop reads it: "--help" (or "-h") and
// "--version" ask for a text instead of a window, any other argument that starts with
// "-" is an option this program does not know (left out, and told), "--" ends the
// options, and everything else is a file to open (see paths_to_open).
struct StartRequest {
  bool help = false;
  bool version = false;
  std::vector<std::string> unknown_options;
  std::vector<std::string> paths;
};
StartRequest read_command_line(const std::vector<std::string>& args, std::string_view cwd);

// The text "--help" prints.
std::string usage_text(std::string_view program);

}  // namespace velto::app
