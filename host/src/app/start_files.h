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

}  // namespace velto::app
