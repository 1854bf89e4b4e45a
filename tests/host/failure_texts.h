// The reasons a failure text gives for the faults both file backends meet, in the words of
// each: strerror's on Linux, the system's own on Windows (which differ between Windows and
// Wine, so they are asked for rather than written down).
#pragma once

#include <string>

#ifdef _WIN32
#include <windows.h>

#include "bridge/file_commands_win32.h"
#endif

namespace velto::testing {

#ifdef _WIN32
inline std::string no_such_file() {
  return bridge::files::system_reason(ERROR_FILE_NOT_FOUND);
}
inline std::string no_such_folder() {
  return bridge::files::system_reason(ERROR_PATH_NOT_FOUND);
}
#else
inline std::string no_such_file() {
  return "no such file or directory";
}
inline std::string no_such_folder() {
  return "no such file or directory";
}
#endif

}  // namespace velto::testing
