// Recovery copies of unsaved work: the program's own files, kept where only this user
// can read them and never beside the article they belong to. The page hands a copy over
// soon after each unsaved change; should the program end before the article is saved
// or discarded, the next start offers the copy back.
//
// Each running instance (window) has a copy of its own under a random id, so two windows
// never write over each other's. Beside the copy lies a lock file that the instance
// holds locked from its first copy on. The kernel drops that lock when the process ends,
// however it ends, so a copy whose lock can be taken belongs to a program that is gone:
// those, and only those, are offered.
//
// A copy is one file, "<id>.copy", written whole by files::write_atomically (an
// interrupted write leaves the previous copy as it was): a header line, the JSON object
// {"format", "path", "time"}, then the article text as it came from the page.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velto::bridge::recovery {

// A copy that a program which is no longer running left behind.
struct Listing {
  std::string id;
  std::optional<std::string> path;  // the article's file; none for an article never saved
  std::string name;                 // the file's base name, or "Untitled"
  int64_t time = 0;                 // when the copy was written, in ms since 1970
};

struct Copy {
  std::optional<std::string> path;
  std::string text;
};

// --- what the store needs of the system (recovery_store_posix.cpp on Linux) ------------

// The folder for recovery copies: "velto-editor/recovery" in the user's state folder.
// Nullopt when the system names no such folder.
std::optional<std::string> default_folder();

// Creates `path` and any missing parent, each new one for the owner only, and makes
// `path` itself owner-only should it exist with wider rights. Returns a failure text.
std::optional<std::string> make_private_folder(const std::string& path);

// An exclusive lock on a lock file that ends with its holder's process. Taking it never
// waits: another holder, in this process or any other, makes it Busy.
class InstanceLock {
 public:
  enum class Outcome { Taken, Busy, Failed };

  InstanceLock() = default;
  ~InstanceLock() { release(); }
  InstanceLock(InstanceLock&& other) noexcept;
  InstanceLock& operator=(InstanceLock&& other) noexcept;
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // Takes the lock of the file at `path`, creating the file (owner-only) when missing.
  // On Failed, `error` says why.
  Outcome take(const std::string& path, std::string* error);
  bool held() const { return handle_ >= 0; }
  // Removes the lock file, then lets the lock go: whoever takes the name next finds a
  // new file, never one whose lock is about to end.
  void remove_and_release();
  void release();

 private:
  std::string path_;
  // A file descriptor here; wide enough for another system's handle.
  std::intptr_t handle_ = -1;
};

// --- the store ------------------------------------------------------------------------

class Store {
 public:
  using Clock = std::function<int64_t()>;  // ms since 1970

  // Keeps copies in `folder`, which is made on the first save. `clock` stamps each copy.
  explicit Store(std::string folder, Clock clock = {});
  // The lock goes; a copy stays for the next start to offer.
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  const std::string& folder() const { return folder_; }
  const std::string& id() const { return id_; }

  // Replaces this instance's copy with `text` and the article's `path`. Returns a
  // failure text; the previous copy is then untouched.
  std::optional<std::string> save(std::string_view text, const std::optional<std::string>& path);
  // Removes this instance's copy; having none is no error.
  std::optional<std::string> clear();
  // The copies of programs that are no longer running, newest first; never this
  // instance's own. A copy that cannot be read is left out. Fails only when the folder
  // exists but cannot be read.
  std::optional<std::string> list(std::vector<Listing>& out);
  // Takes the copy `id` over: it becomes this instance's copy (the one it had goes), so
  // that clear() and the next save() replace it. Fails when there is no such copy, when
  // a running program holds it, or when it cannot be read.
  std::optional<std::string> open(const std::string& id, Copy& out);

 private:
  std::string copy_path(const std::string& id) const;
  std::string lock_path(const std::string& id) const;

  std::string folder_;
  Clock clock_;
  std::string id_;
  InstanceLock lock_;
};

// Whether `id` has the form of a copy's id; nothing else ever names a file.
bool is_copy_id(std::string_view id);

}  // namespace velto::bridge::recovery
