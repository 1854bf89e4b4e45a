// The bridge's file operations on real files. Every path must be absolute and may not
// have a ".." component; failures come back as "<path>: <reason>".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/outcome.h"

namespace velto::bridge::files {

// A failure text when `path` may not be used, else nullopt.
std::optional<std::string> check_path(std::string_view path);

Outcome read_bytes(const std::string& path);
// The file's bytes as text (Outcome::Kind::Text) when they are valid UTF-8, a leading
// byte-order mark included.
Outcome read_text(const std::string& path);

// Replaces the file as a whole: the bytes go to a temporary file in the same folder,
// which is flushed to disk and renamed over the old one. Until the rename the old file is
// untouched, so a failed or interrupted write never leaves it half written. An existing
// file keeps its permission bits (and, where allowed, its owner); a symbolic link keeps
// pointing at the file it names, which is the one replaced.
// Returns a failure text, or nullopt when the file holds `bytes`.
//
// With Access::OwnerOnly the file ends up readable and writable by its owner alone,
// whatever it was before: for the program's own files, which may hold unsaved work.
enum class Access { Keep, OwnerOnly };
std::optional<std::string> write_atomically(const std::string& path, std::string_view bytes,
                                            Access access = Access::Keep);

// An export with pictures: the pictures go into the folder "<stem>.assets" beside the
// exported file (<stem> is its name without the extension), which the exported text
// names them in.
struct ExportPicture {
  std::string name;  // a plain file name: "1.png"
  std::string bytes;
};

// A failure text when `name` cannot name a file of that folder: empty, with a separator,
// a NUL or a colon, with "..", or with a leading dot (which would hide it, or be "." itself).
std::optional<std::string> check_picture_name(std::string_view name);

// The folder of an export's pictures: "/a/notes.md" -> "/a/notes.assets".
std::string assets_folder_of(const std::string& path);

// Writes the pictures into the assets folder (made when missing) and then the text to
// `path`, each replaced atomically as write_atomically does. Nothing is written unless
// every name is good and distinct. When a write fails, the pictures this export added
// and the folder it made are removed again, so a failed export leaves no partial one
// behind; files it replaced keep their new contents. Returns a failure text, or nullopt.
std::optional<std::string> write_export(const std::string& path, std::string_view text,
                                        const std::vector<ExportPicture>& pictures);

Outcome list_folder(const std::string& path);
Outcome copy_file(const std::string& from, const std::string& to);
Outcome create_folder(const std::string& path, bool recursive);
Outcome remove_folder(const std::string& path, bool recursive);
Outcome remove_file(const std::string& path);
Outcome rename(const std::string& from, const std::string& to);
Outcome exists(const std::string& path);

}  // namespace velto::bridge::files
