// What the export writer asks of a file backend (file_commands.cpp on POSIX systems,
// file_commands_win32.cpp on Windows); the writer itself, export_files.cpp, is the same
// on both.
#pragma once

#include <optional>
#include <string>

namespace velto::bridge::files::exports {

// A failure text when `path` cannot take an exported file: a folder, or a name that ends
// in a separator.
std::optional<std::string> refuse_target(const std::string& path);

// Makes the pictures' folder when it is missing (`made` tells whether it did). A failure
// text when it cannot be made, or when something other than a folder (a file, or a link
// that could send the pictures elsewhere) has its name.
std::optional<std::string> prepare_folder(const std::string& folder, bool& made);

// The path of `name` inside `folder`, with the system's separator.
std::string file_in(const std::string& folder, const std::string& name);

bool exists(const std::string& path);

// Taking back what a failed export added; a failure here changes nothing more.
void remove_file(const std::string& path);
void remove_folder(const std::string& path);

}  // namespace velto::bridge::files::exports
