#include "bridge/file_commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>

#include "bridge/export_files.h"
#include "bridge/utf8.h"

namespace velto::bridge::files {

namespace fs = std::filesystem;

namespace {

// "No such file or directory" -> "no such file or directory": the page shows these texts
// after a path and a colon.
std::string reason(int error) {
  std::string text = std::strerror(error);
  if (text.size() > 1 && text[0] >= 'A' && text[0] <= 'Z' && text[1] >= 'a' && text[1] <= 'z') {
    text[0] = static_cast<char>(text[0] - 'A' + 'a');
  }
  return text;
}

std::string failure_text(const std::string& path, int error) {
  return path + ": " + reason(error);
}
Outcome failed(const std::string& path, int error) {
  return Outcome::failure(failure_text(path, error));
}
Outcome failed(const std::string& path, const std::error_code& error) {
  return failed(path, error.value());
}

// Reads the whole file; returns 0 or an errno value.
int read_all(const std::string& path, std::string& out) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    // Keep fstat's own reason: st holds nothing meaningful when it fails.
    const int error = errno;
    ::close(fd);
    return error;
  }
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    return EISDIR;
  }
  out.clear();
  if (st.st_size > 0) out.reserve(static_cast<size_t>(st.st_size));
  char buffer[65536];
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      return error;
    }
    out.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return 0;
}

int write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

std::string random_suffix() {
  static std::mt19937_64 generator{std::random_device{}()};
  static constexpr char kDigits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string suffix(8, 'x');
  for (char& c : suffix) c = kDigits[generator() % (sizeof kDigits - 1)];
  return suffix;
}

}  // namespace

std::optional<std::string> check_path(std::string_view path) {
  if (path.empty()) return "no path was given";
  if (path.find('\0') != std::string_view::npos) return "the path holds a NUL character";
  if (path[0] != '/') return std::string(path) + ": the path is not absolute";
  for (size_t start = 1; start <= path.size();) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (path.substr(start, end - start) == "..") {
      return std::string(path) + ": a path with a \"..\" component is refused";
    }
    start = end + 1;
  }
  return std::nullopt;
}

Outcome read_bytes(const std::string& path) {
  if (auto refused = check_path(path)) return Outcome::failure(*refused);
  std::string bytes;
  if (const int error = read_all(path, bytes)) return failed(path, error);
  return Outcome::of_bytes(std::move(bytes));
}

Outcome read_text(const std::string& path) {
  Outcome outcome = read_bytes(path);
  if (outcome.failed()) return outcome;
  if (!utf8::is_valid(outcome.data)) return Outcome::failure(path + ": the file is not valid UTF-8 text");
  return Outcome::of_text(std::move(outcome.data));
}

namespace {

// The folder part of an absolute path, "/" for a name in the root.
std::string folder_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

// Whether the kernel's rule for shared folders lets this process follow the link `link`
// (already lstat'ed into `st`). In a sticky folder that everyone may write to, such as
// /tmp, any user can plant a link; one that points at a file of ours would make a save
// replace that file. So there a link is followed only when it belongs to us or to the
// folder's owner, as the kernel does with fs.protected_symlinks set. The save resolves
// links itself and would otherwise skip that rule (and the rule may be switched off).
bool may_follow(const std::string& link, const struct stat& st) {
  struct stat folder;
  if (::stat(folder_of(link).c_str(), &folder) != 0) return false;
  const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
  return !shared || st.st_uid == ::geteuid() || st.st_uid == folder.st_uid;
}

// Follows a chain of symbolic links to the file that a save must replace, so that a link
// stays a link. A loop fails like the system's own lookups do; a dangling link names
// the file to create. A link that another user planted in a shared folder is not
// followed: `foreign` is set and nullopt returned.
std::optional<std::string> final_target(const std::string& requested, int& error, bool& foreign) {
  std::string path = requested;
  for (int hops = 0; hops <= 40; ++hops) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    if (!may_follow(path, st)) {
      foreign = true;
      return std::nullopt;
    }
    std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length < 0) {
      error = errno;
      return std::nullopt;
    }
    target.resize(static_cast<size_t>(length));
    if (target.empty()) {
      error = ENOENT;
      return std::nullopt;
    }
    if (target[0] != '/') target = path.substr(0, path.rfind('/') + 1) + target;
    path = std::move(target);
  }
  error = ELOOP;
  return std::nullopt;
}

// The process's umask, read without changing it (umask() can only be read by setting it).
mode_t current_umask() {
  FILE* status = std::fopen("/proc/self/status", "re");
  unsigned mask = 022;
  if (status) {
    char line[256];
    while (std::fgets(line, sizeof line, status)) {
      if (std::sscanf(line, "Umask: %o", &mask) == 1) break;
    }
    std::fclose(status);
  }
  return static_cast<mode_t>(mask & 0777);
}

bool is_temp_name_of(const std::string& entry, const std::string& name) {
  // ".<name>.<8 letters or digits>.tmp", the names write_atomically gives its temp files.
  const std::string head = "." + name + ".";
  if (entry.size() != head.size() + 8 + 4 || entry.compare(0, head.size(), head) != 0) return false;
  if (entry.compare(entry.size() - 4, 4, ".tmp") != 0) return false;
  return std::all_of(entry.begin() + static_cast<long>(head.size()), entry.end() - 4,
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); });
}

// A save that was killed before its rename leaves its named temp file behind; once a later
// save of the same file has succeeded, those leftovers are of no use to anyone.
void remove_leftover_temps(const std::string& folder, const std::string& name) {
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string entry = it->path().filename().string();
    if (is_temp_name_of(entry, name)) ::unlink(it->path().c_str());
  }
}

}  // namespace

std::optional<std::string> write_atomically(const std::string& requested, std::string_view bytes, Access access) {
  if (auto refused = check_path(requested)) return refused;
  if (requested.back() == '/') return failure_text(requested, EISDIR);

  int link_error = 0;
  bool foreign_link = false;
  const std::optional<std::string> resolved = final_target(requested, link_error, foreign_link);
  if (foreign_link) {
    return requested + ": the path goes through a link that another user made in a shared folder; it is not followed";
  }
  if (!resolved) return failure_text(requested, link_error);
  const std::string& path = *resolved;

  struct stat st;
  const bool existed = ::stat(path.c_str(), &st) == 0;
  if (existed && S_ISDIR(st.st_mode)) return failure_text(requested, EISDIR);

  const size_t slash = path.rfind('/');
  const std::string folder = slash == 0 ? "/" : path.substr(0, slash);
  const std::string name = path.substr(slash + 1);
  const auto temp_name = [&] { return folder + (folder == "/" ? "." : "/.") + name + "." + random_suffix() + ".tmp"; };

  // The bytes go into an unnamed file in the target's folder first: a save that is killed
  // while it writes then leaves nothing behind. The file gets a name only for the instant
  // between linking it and renaming it over the target. Where the file system has no
  // unnamed files, a named temp file made with O_EXCL takes its place.
  int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  const bool unnamed = fd >= 0;
  std::string temp;
  if (!unnamed) {
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return failure_text(requested, errno);
    for (int attempt = 0; attempt < 32 && fd < 0; ++attempt) {
      temp = temp_name();
      fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return failure_text(requested, errno);
  }

  int error = 0;
  if (access == Access::OwnerOnly) {
    if (::fchmod(fd, 0600) != 0) error = errno;
  } else if (existed) {
    // Owner first: changing it may clear the set-id bits that the mode then restores.
    if (::fchown(fd, st.st_uid, st.st_gid) != 0) { /* only an administrator may; keep ours */
    }
    if (::fchmod(fd, st.st_mode & 07777) != 0) error = errno;
  } else if (unnamed) {
    // An unnamed file ignores the umask that open() would apply to a named one.
    if (::fchmod(fd, 0666 & ~current_umask()) != 0) error = errno;
  }
  if (!error) error = write_all(fd, bytes);
  if (!error && ::fsync(fd) != 0) error = errno;
  if (!error && unnamed) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 32; ++attempt) {
      temp = temp_name();
      if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0) break;
      temp.clear();
      if (errno != EEXIST) {
        error = errno;
        break;
      }
    }
    if (!error && temp.empty()) error = EEXIST;
  }
  if (::close(fd) != 0 && !error) error = errno;
  if (!error && ::rename(temp.c_str(), path.c_str()) != 0) error = errno;
  if (error) {
    if (!temp.empty()) ::unlink(temp.c_str());
    return failure_text(requested, error);
  }
  // The rename is only durable once the folder's entry is on disk too.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  remove_leftover_temps(folder, name);
  return std::nullopt;
}

namespace exports {

std::optional<std::string> refuse_target(const std::string& path) {
  if (path.back() == '/') return failure_text(path, EISDIR);
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return failure_text(path, EISDIR);
  return std::nullopt;
}

std::optional<std::string> prepare_folder(const std::string& folder, bool& made) {
  made = false;
  struct stat st;
  // The folder itself, not a link: a link planted under that name would send the
  // pictures somewhere the user never chose.
  if (::lstat(folder.c_str(), &st) != 0) {
    if (errno != ENOENT) return failure_text(folder, errno);
    if (::mkdir(folder.c_str(), 0777) != 0) return failure_text(folder, errno);
    made = true;
  } else if (!S_ISDIR(st.st_mode)) {
    return failure_text(folder, ENOTDIR);
  }
  return std::nullopt;
}

std::string file_in(const std::string& folder, const std::string& name) {
  return folder + "/" + name;
}

bool exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

void remove_file(const std::string& path) {
  ::unlink(path.c_str());
}

void remove_folder(const std::string& path) {
  ::rmdir(path.c_str());
}

}  // namespace exports

Outcome list_folder(const std::string& path) {
  if (auto refused = check_path(path)) return Outcome::failure(*refused);
  std::error_code error;
  json::Value::Array entries;
  for (fs::directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
    std::error_code ignored;
    const bool link = it->is_symlink(ignored);
    json::Value::Object entry;
    entry.emplace_back("name", it->path().filename().string());
    entry.emplace_back("isDirectory", it->is_directory(ignored));
    entry.emplace_back("isFile", it->is_regular_file(ignored));
    entry.emplace_back("isSymlink", link);
    entries.emplace_back(std::move(entry));
  }
  if (error) return failed(path, error);
  std::sort(entries.begin(), entries.end(),
            [](const json::Value& a, const json::Value& b) { return *a.find_string("name") < *b.find_string("name"); });
  return Outcome::of(std::move(entries));
}

Outcome copy_file(const std::string& from, const std::string& to) {
  if (auto refused = check_path(from)) return Outcome::failure(*refused);
  if (auto refused = check_path(to)) return Outcome::failure(*refused);
  std::error_code error;
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
  if (error) return failed(from, error);
  return Outcome::of(nullptr);
}

Outcome create_folder(const std::string& path, bool recursive) {
  if (auto refused = check_path(path)) return Outcome::failure(*refused);
  if (recursive) {
    std::error_code error;
    fs::create_directories(path, error);
    if (error) return failed(path, error);
    if (!fs::is_directory(path, error)) return failed(path, ENOTDIR);
  } else if (::mkdir(path.c_str(), 0777) != 0) {
    return failed(path, errno);
  }
  return Outcome::of(nullptr);
}

Outcome remove_folder(const std::string& path, bool recursive) {
  if (auto refused = check_path(path)) return Outcome::failure(*refused);
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return failed(path, errno);
  if (!S_ISDIR(st.st_mode)) return failed(path, ENOTDIR);
  if (recursive) {
    std::error_code error;
    fs::remove_all(path, error);
    if (error) return failed(path, error);
  } else if (::rmdir(path.c_str()) != 0) {
    return failed(path, errno);
  }
  return Outcome::of(nullptr);
}

Outcome remove_file(const std::string& path) {
  if (auto refused = check_path(path)) return Outcome::failure(*refused);
  if (::unlink(path.c_str()) != 0) return failed(path, errno);
  return Outcome::of(nullptr);
}

Outcome rename(const std::string& from, const std::string& to) {
  if (auto refused = check_path(from)) return Outcome::failure(*refused);
  if (auto refused = check_path(to)) return Outcome::failure(*refused);
  if (::rename(from.c_str(), to.c_str()) != 0) return failed(from, errno);
  return Outcome::of(nullptr);
}

Outcome exists(const std::string& path) {
  if (auto refused = check_path(path)) return Outcome::failure(*refused);
  struct stat st;
  return Outcome::of(::stat(path.c_str(), &st) == 0);
}

}  // namespace velto::bridge::files
