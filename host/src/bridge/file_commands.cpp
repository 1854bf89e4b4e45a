#include "bridge/file_commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>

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

std::optional<std::string> write_atomically(const std::string& requested, std::string_view bytes) {
  if (auto refused = check_path(requested)) return refused;
  if (requested.back() == '/') return failure_text(requested, EISDIR);

  // A symbolic link stays a link: the file it names is the one that is replaced.
  std::string path = requested;
  struct stat st;
  if (::lstat(requested.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    char* target = ::realpath(requested.c_str(), nullptr);
    if (target) {
      path = target;
      std::free(target);
    }
  }
  const bool existed = ::stat(path.c_str(), &st) == 0;
  if (existed && S_ISDIR(st.st_mode)) return failure_text(requested, EISDIR);

  const size_t slash = path.rfind('/');
  const std::string folder = slash == 0 ? "/" : path.substr(0, slash);
  const std::string name = path.substr(slash + 1);

  // The temporary file is made with O_EXCL under a fresh name, so it never takes over
  // a file that someone else made; a new file gets 0666 less the umask, like any other.
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 32 && fd < 0; ++attempt) {
    temp = folder + (folder == "/" ? "." : "/.") + name + "." + random_suffix() + ".tmp";
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return failure_text(requested, errno);

  int error = 0;
  if (existed) {
    // Owner first: changing it may clear the set-id bits that the mode then restores.
    if (::fchown(fd, st.st_uid, st.st_gid) != 0) { /* only an administrator may; keep ours */
    }
    if (::fchmod(fd, st.st_mode & 07777) != 0) error = errno;
  }
  if (!error) error = write_all(fd, bytes);
  if (!error && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && !error) error = errno;
  if (!error && ::rename(temp.c_str(), path.c_str()) != 0) error = errno;
  if (error) {
    ::unlink(temp.c_str());
    return failure_text(requested, error);
  }
  // The rename is only durable once the folder's entry is on disk too.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return std::nullopt;
}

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
