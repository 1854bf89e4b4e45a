// What the recovery store needs of a POSIX system: where the user's state lives, a
// folder only its owner can enter, and a lock that ends with its process (flock).
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "bridge/path_commands.h"
#include "bridge/recovery_store.h"

namespace velto::bridge::recovery {

namespace {

std::string failure_text(const std::string& path, int error) {
  std::string reason = std::strerror(error);
  if (reason.size() > 1 && reason[0] >= 'A' && reason[0] <= 'Z' && reason[1] >= 'a' && reason[1] <= 'z') {
    reason[0] = static_cast<char>(reason[0] - 'A' + 'a');
  }
  return path + ": " + reason;
}

// The home folder from the password database, for a session that has no $HOME.
std::optional<std::string> home_from_passwd() {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  struct passwd entry;
  struct passwd* found = nullptr;
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir ||
      found->pw_dir[0] != '/') {
    return std::nullopt;
  }
  return std::string(found->pw_dir);
}

}  // namespace

std::optional<std::string> default_folder() {
  // The XDG rule: a relative $XDG_STATE_HOME is invalid and ignored.
  std::string base;
  if (const char* state = std::getenv("XDG_STATE_HOME"); state && state[0] == '/') {
    base = state;
  } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
    base = std::string(home) + "/.local/state";
  } else if (auto home_dir = home_from_passwd()) {
    base = *home_dir + "/.local/state";
  } else {
    return std::nullopt;
  }
  return paths::normalize(base + "/velto-editor/recovery");
}

std::optional<std::string> make_private_folder(const std::string& path) {
  if (path.empty() || path[0] != '/') return path + ": the path is not absolute";
  // Each missing folder on the way is made owner-only as well: the state folder the
  // XDG rules describe is private, and so is the program's folder inside it.
  for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    const std::string part = path.substr(0, end);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return failure_text(part, errno);
    if (end == std::string::npos) break;
  }
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return failure_text(path, errno);
  if (!S_ISDIR(st.st_mode)) return failure_text(path, ENOTDIR);
  // A folder of ours that someone opened up is closed again; it holds unsaved work.
  if ((st.st_mode & 077) != 0 && st.st_uid == ::geteuid() && ::chmod(path.c_str(), 0700) != 0) {
    return failure_text(path, errno);
  }
  return std::nullopt;
}

InstanceLock::InstanceLock(InstanceLock&& other) noexcept
    : path_(std::move(other.path_)), handle_(std::exchange(other.handle_, -1)) {}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
  if (this != &other) {
    release();
    path_ = std::move(other.path_);
    handle_ = std::exchange(other.handle_, -1);
  }
  return *this;
}

InstanceLock::Outcome InstanceLock::take(const std::string& path, std::string* error) {
  // The lock file may be removed by its holder (clear) or by a list() that found it
  // alone, between our open and our flock. A lock on a file that no longer has the name
  // guards nothing, so the name is checked to still be the locked file, and on a
  // mismatch the file it names now is tried.
  for (int attempt = 0; attempt < 16; ++attempt) {
    // Not inherited by programs this one starts (a browser for a link), which would
    // otherwise keep the lock after this program has ended.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
      if (error) *error = failure_text(path, errno);
      return Outcome::Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int reason = errno;
      ::close(fd);
      if (reason == EWOULDBLOCK) return Outcome::Busy;
      if (error) *error = failure_text(path, reason);
      return Outcome::Failed;
    }
    struct stat held;
    struct stat named;
    if (::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino) {
      release();
      path_ = path;
      handle_ = fd;
      return Outcome::Taken;
    }
    ::close(fd);
  }
  if (error) *error = path + ": the lock file keeps being replaced";
  return Outcome::Failed;
}

void InstanceLock::remove_and_release() {
  if (!held()) return;
  ::unlink(path_.c_str());
  release();
}

void InstanceLock::release() {
  if (!held()) return;
  ::close(static_cast<int>(handle_));
  handle_ = -1;
  path_.clear();
}

}  // namespace velto::bridge::recovery
