// The bridge's file operations on Windows, with the promises file_commands.h makes. Paths
// arrive as UTF-8 and reach the system as UTF-16 through the ...W functions, in the form
// windows_paths.h gives them ("\\?\" once they are long). Failures carry the system's
// own words for the error, except where those would mislead (a folder opened as a file is
// "access denied" to the system).
#include "bridge/file_commands.h"

#include <windows.h>

#include <algorithm>
#include <random>

#include "bridge/export_files.h"
#include "bridge/file_commands_win32.h"
#include "bridge/utf8.h"
#include "bridge/windows_paths.h"

namespace velto::bridge::files {

namespace winpaths = paths::windows;

std::wstring widen(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring out(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, out.data(), length);
  return out;
}

std::string narrow(std::wstring_view utf16) {
  if (utf16.empty()) return {};
  const int size = static_cast<int>(utf16.size());
  const int length = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, out.data(), length, nullptr, nullptr);
  return out;
}

std::string system_reason(unsigned long code) {
  wchar_t* buffer = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, code, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
  std::string text = length ? narrow(std::wstring_view(buffer, length)) : std::string();
  if (buffer) LocalFree(buffer);
  // One line, as the page shows it after the path.
  std::replace(text.begin(), text.end(), '\r', ' ');
  std::replace(text.begin(), text.end(), '\n', ' ');
  while (!text.empty() && (text.back() == ' ' || text.back() == '.')) text.pop_back();
  if (text.empty()) return "system error " + std::to_string(code);
  if (text.size() > 1 && text[0] >= 'A' && text[0] <= 'Z' && text[1] >= 'a' && text[1] <= 'z') {
    text[0] = static_cast<char>(text[0] - 'A' + 'a');
  }
  return text;
}

namespace {

// The bridge's own words, the same as on Linux, where the system has none or misleading ones.
constexpr const char* kIsAFolder = "is a directory";
constexpr const char* kNotAFolder = "not a directory";
// Windows programs leave such a file alone; so does a save, rather than clear the mark.
constexpr const char* kReadOnly = "the file is marked read-only";

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::string failure_text(const std::string& path, const std::string& reason) {
  return path + ": " + reason;
}
Outcome failed(const std::string& path, const std::string& reason) {
  return Outcome::failure(failure_text(path, reason));
}
std::string last_reason() {
  return system_reason(GetLastError());
}

std::wstring system_name(const std::string& path) {
  return widen(winpaths::system_path(path));
}

bool is_separator(char c) {
  return c == '\\' || c == '/';
}

// One kernel handle, closed when the scope ends unless closed before.
class Handle {
 public:
  explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
  ~Handle() { close(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  HANDLE get() const { return handle_; }
  void reset(HANDLE handle) {
    close();
    handle_ = handle;
  }
  // Returns the error of a close that failed (a write the system could not complete), else 0.
  DWORD close() {
    DWORD error = 0;
    if (valid() && !CloseHandle(handle_)) error = GetLastError();
    handle_ = INVALID_HANDLE_VALUE;
    return error;
  }

 private:
  HANDLE handle_;
};

DWORD attributes_of(const std::string& path) {
  return GetFileAttributesW(system_name(path).c_str());
}

// Reads the whole file into `out`; returns the reason it could not, or nullopt.
std::optional<std::string> read_all(const std::string& path, std::string& out) {
  const std::wstring name = system_name(path);
  Handle file(
      CreateFileW(name.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file.valid()) {
    const DWORD error = GetLastError();
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return kIsAFolder;
    return system_reason(error);
  }
  // A share path can still reach a named pipe, which would hand over another program's data.
  if (GetFileType(file.get()) != FILE_TYPE_DISK) return "not a file on a disk";
  out.clear();
  LARGE_INTEGER size;
  if (GetFileSizeEx(file.get(), &size) && size.QuadPart > 0) out.reserve(static_cast<size_t>(size.QuadPart));
  char buffer[65536];
  while (true) {
    DWORD got = 0;
    if (!ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr)) return last_reason();
    if (got == 0) break;
    out.append(buffer, got);
  }
  return std::nullopt;
}

std::string random_suffix() {
  static std::mt19937_64 generator{std::random_device{}()};
  static constexpr char kDigits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string suffix(8, 'x');
  for (char& c : suffix) c = kDigits[generator() % (sizeof kDigits - 1)];
  return suffix;
}

// The file a symbolic link (or a chain of them) finally names, in the "\\?\" form.
std::optional<std::string> final_path(const std::string& path, std::string& reason) {
  Handle file(CreateFileW(system_name(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                          nullptr));
  if (!file.valid()) {
    reason = last_reason();
    return std::nullopt;
  }
  std::wstring buffer(MAX_PATH, L'\0');
  DWORD length = GetFinalPathNameByHandleW(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()),
                                           FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (length >= buffer.size()) {
    buffer.resize(length);
    length = GetFinalPathNameByHandleW(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()),
                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  }
  if (length == 0 || length >= buffer.size()) {
    reason = last_reason();
    return std::nullopt;
  }
  buffer.resize(length);
  return narrow(buffer);
}

// ".<name>.<8 letters or digits>.tmp", the names write_atomically gives its temp files. The
// name part compares as the file system does, without regard to case.
bool is_temp_name_of(std::wstring_view entry, std::wstring_view head) {
  if (entry.size() != head.size() + 8 + 4) return false;
  if (CompareStringOrdinal(entry.data(), static_cast<int>(head.size()), head.data(), static_cast<int>(head.size()),
                           TRUE) != CSTR_EQUAL) {
    return false;
  }
  if (entry.substr(entry.size() - 4) != L".tmp") return false;
  return std::all_of(entry.begin() + static_cast<long>(head.size()), entry.end() - 4,
                     [](wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9'); });
}

// A save that was killed before its replace leaves its temp file behind; once a later save
// of the same file has succeeded, those leftovers are of no use to anyone.
void remove_leftover_temps(const std::string& folder, const std::string& name) {
  const std::wstring head = L"." + widen(name) + L".";
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileExW(system_name(folder + "\\." + name + ".*.tmp").c_str(), FindExInfoBasic, &found,
                                         FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if (is_temp_name_of(found.cFileName, head))
      DeleteFileW(system_name(folder + "\\" + narrow(found.cFileName)).c_str());
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

// Empties and removes a folder. A link to a folder inside it goes, not what the link names.
std::optional<std::string> remove_tree(const std::string& folder) {
  WIN32_FIND_DATAW found;
  const HANDLE search =
      FindFirstFileExW(system_name(folder + "\\*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (search != INVALID_HANDLE_VALUE) {
    std::optional<std::string> failure;
    do {
      const std::wstring_view entry = found.cFileName;
      if (entry == L"." || entry == L"..") continue;
      const std::string child = folder + "\\" + narrow(entry);
      const DWORD attributes = found.dwFileAttributes;
      if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        failure = remove_tree(child);
      } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        if (!RemoveDirectoryW(system_name(child).c_str())) failure = last_reason();
      } else if (!DeleteFileW(system_name(child).c_str())) {
        failure = last_reason();
      }
    } while (!failure && FindNextFileW(search, &found));
    FindClose(search);
    if (failure) return failure;
  }
  if (!RemoveDirectoryW(system_name(folder).c_str())) return last_reason();
  return std::nullopt;
}

}  // namespace

std::optional<std::string> check_path(std::string_view path) {
  return winpaths::check_file_path(path);
}

Outcome read_bytes(const std::string& path) {
  if (auto refused = check_path(path)) return Outcome::failure(*refused);
  std::string bytes;
  if (auto reason = read_all(path, bytes)) return failed(path, *reason);
  return Outcome::of_bytes(std::move(bytes));
}

Outcome read_text(const std::string& path) {
  Outcome outcome = read_bytes(path);
  if (outcome.failed()) return outcome;
  if (!utf8::is_valid(outcome.data)) return Outcome::failure(path + ": the file is not valid UTF-8 text");
  return Outcome::of_text(std::move(outcome.data));
}

// `access` asks for a file only its owner may read (recovery copies); on Windows that is
// what the user's own profile folders give by their inherited rights, so it changes
// nothing here.
std::optional<std::string> write_atomically(const std::string& requested, std::string_view bytes, Access) {
  if (auto refused = check_path(requested)) return refused;
  if (is_separator(requested.back())) return failure_text(requested, kIsAFolder);

  std::string path = requested;
  WIN32_FILE_ATTRIBUTE_DATA info{};
  bool existed = GetFileAttributesExW(system_name(path).c_str(), GetFileExInfoStandard, &info);
  if (!existed && GetLastError() != ERROR_FILE_NOT_FOUND && GetLastError() != ERROR_PATH_NOT_FOUND) {
    return failure_text(requested, last_reason());
  }
  if (existed && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
      !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    // A save through a symbolic link replaces the file the link names, so the link stays one.
    std::string reason;
    const std::optional<std::string> target = final_path(path, reason);
    if (!target) return failure_text(requested, reason);
    path = *target;
    existed = GetFileAttributesExW(system_name(path).c_str(), GetFileExInfoStandard, &info);
    if (!existed) return failure_text(requested, last_reason());
  }
  if (existed && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return failure_text(requested, kIsAFolder);
  if (existed && (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY)) return failure_text(requested, kReadOnly);
  if (existed) {
    // The replace needs to delete the old file. When another program holds it open without
    // letting that happen (or access is denied), say so now, before anything is written.
    Handle probe(
        CreateFileW(system_name(path).c_str(), GENERIC_READ | DELETE, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!probe.valid()) return failure_text(requested, last_reason());
  }

  const size_t cut = path.find_last_of("\\/");
  const std::string folder = path.substr(0, cut);
  const std::string name = path.substr(cut + 1);

  // The bytes go to a new file beside the target, which no other program may open while
  // it is written.
  std::string temp;
  Handle out;
  for (int attempt = 0; attempt < 32 && !out.valid(); ++attempt) {
    temp = folder + "\\." + name + "." + random_suffix() + ".tmp";
    out.reset(
        CreateFileW(system_name(temp).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!out.valid() && GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  if (!out.valid()) return failure_text(requested, last_reason());
  const std::wstring temp_name = system_name(temp);
  const std::wstring target_name = system_name(path);

  std::optional<std::string> error;
  while (!bytes.empty() && !error) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), size_t{1} << 30));
    DWORD written = 0;
    if (!WriteFile(out.get(), bytes.data(), chunk, &written, nullptr)) {
      error = last_reason();
    } else if (written == 0) {
      error = system_reason(ERROR_WRITE_FAULT);  // no progress: stop rather than spin
    } else {
      bytes.remove_prefix(written);
    }
  }
  if (!error && existed) {
    // ReplaceFileW carries these over on Windows, but not every implementation of it does;
    // set on the new file itself they cannot get lost.
    const DWORD kept = info.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                                FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = kept;
    if (kept && !SetFileInformationByHandle(out.get(), FileBasicInfo, &basic, sizeof basic)) error = last_reason();
  }
  if (!error && !FlushFileBuffers(out.get())) error = last_reason();
  if (const DWORD closed = out.close(); closed && !error) error = system_reason(closed);
  if (error) {
    DeleteFileW(temp_name.c_str());
    return failure_text(requested, *error);
  }

  bool replaced = false;
  if (existed) {
    // Keeps the old file's attributes, security and creation time on the new one.
    replaced = ReplaceFileW(target_name.c_str(), temp_name.c_str(), nullptr, 0, nullptr, nullptr);
    const DWORD failure = replaced ? 0 : GetLastError();
    if (failure == ERROR_UNABLE_TO_MOVE_REPLACEMENT) {
      // The old file is gone already and the new text is still under the temp name. Put it
      // in place; should even that fail, the temp file stays: it is the only copy left.
      if (!MoveFileExW(temp_name.c_str(), target_name.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return failure_text(requested, last_reason() + "; the text is kept in " + temp);
      }
      replaced = true;
    } else if (failure && failure != ERROR_FILE_NOT_FOUND) {
      DeleteFileW(temp_name.c_str());
      return failure_text(requested, system_reason(failure));
    }
    // ERROR_FILE_NOT_FOUND: the old file went away meanwhile, so the text becomes a new file.
  }
  if (!replaced &&
      !MoveFileExW(temp_name.c_str(), target_name.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD failure = GetLastError();
    DeleteFileW(temp_name.c_str());
    return failure_text(requested, system_reason(failure));
  }
  remove_leftover_temps(folder, name);
  return std::nullopt;
}

namespace exports {

std::optional<std::string> refuse_target(const std::string& path) {
  if (is_separator(path.back())) return failure_text(path, kIsAFolder);
  const DWORD attributes = attributes_of(path);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return failure_text(path, kIsAFolder);
  }
  return std::nullopt;
}

std::optional<std::string> prepare_folder(const std::string& folder, bool& made) {
  made = false;
  // The folder itself, not a junction or link: one planted under that name would send
  // the pictures somewhere the user never chose.
  const DWORD attributes = attributes_of(folder);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) return failure_text(folder, system_reason(error));
    if (!CreateDirectoryW(system_name(folder).c_str(), nullptr)) return failure_text(folder, last_reason());
    made = true;
  } else if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    return failure_text(folder, kNotAFolder);
  }
  return std::nullopt;
}

std::string file_in(const std::string& folder, const std::string& name) {
  return folder + "\\" + name;
}

bool exists(const std::string& path) {
  return attributes_of(path) != INVALID_FILE_ATTRIBUTES;
}

void remove_file(const std::string& path) {
  DeleteFileW(system_name(path).c_str());
}

void remove_folder(const std::string& path) {
  RemoveDirectoryW(system_name(path).c_str());
}

}  // namespace exports

Outcome list_folder(const std::string& path) {
  if (auto refused = check_path(path)) return Outcome::failure(*refused);
  std::string pattern = winpaths::system_path(path);
  if (pattern.back() != '\\') pattern += '\\';
  pattern += '*';
  json::Value::Array entries;
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileExW(widen(pattern).c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                         nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    const DWORD attributes = attributes_of(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) return failed(path, last_reason());
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return failed(path, kNotAFolder);
    // A drive's root has no "." and ".." entries, so when it is empty nothing matches.
    if (error != ERROR_FILE_NOT_FOUND) return failed(path, system_reason(error));
  } else {
    do {
      const std::wstring_view name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      const DWORD attributes = found.dwFileAttributes;
      const bool link =
          (attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
          (found.dwReserved0 == IO_REPARSE_TAG_SYMLINK || found.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT);
      json::Value::Object entry;
      entry.emplace_back("name", narrow(name));
      entry.emplace_back("isDirectory", (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
      entry.emplace_back("isFile", !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)));
      entry.emplace_back("isSymlink", link);
      entries.emplace_back(std::move(entry));
    } while (FindNextFileW(search, &found));
    const DWORD error = GetLastError();
    FindClose(search);
    if (error != ERROR_NO_MORE_FILES) return failed(path, system_reason(error));
  }
  std::sort(entries.begin(), entries.end(),
            [](const json::Value& a, const json::Value& b) { return *a.find_string("name") < *b.find_string("name"); });
  return Outcome::of(std::move(entries));
}

Outcome copy_file(const std::string& from, const std::string& to) {
  if (auto refused = check_path(from)) return Outcome::failure(*refused);
  if (auto refused = check_path(to)) return Outcome::failure(*refused);
  if (!CopyFileW(system_name(from).c_str(), system_name(to).c_str(), FALSE)) return failed(from, last_reason());
  return Outcome::of(nullptr);
}

Outcome create_folder(const std::string& path, bool recursive) {
  if (auto refused = check_path(path)) return Outcome::failure(*refused);
  if (!recursive) {
    if (!CreateDirectoryW(system_name(path).c_str(), nullptr)) return failed(path, last_reason());
    return Outcome::of(nullptr);
  }
  // Every folder from the root down; one that exists already must be a folder.
  const size_t root = winpaths::root_length(path);
  for (size_t end = root + 1; end <= path.size(); ++end) {
    if (end < path.size() && !is_separator(path[end])) continue;
    if (is_separator(path[end - 1])) continue;
    const std::string step = path.substr(0, end);
    if (CreateDirectoryW(system_name(step).c_str(), nullptr)) continue;
    const DWORD error = GetLastError();
    const DWORD attributes = attributes_of(step);
    if (attributes == INVALID_FILE_ATTRIBUTES) return failed(path, system_reason(error));
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return failed(path, kNotAFolder);
  }
  return Outcome::of(nullptr);
}

Outcome remove_folder(const std::string& path, bool recursive) {
  if (auto refused = check_path(path)) return Outcome::failure(*refused);
  const DWORD attributes = attributes_of(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return failed(path, last_reason());
  // As on Linux, a link to a folder is no folder to empty.
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    return failed(path, kNotAFolder);
  }
  if (recursive) {
    if (auto reason = remove_tree(path)) return failed(path, *reason);
  } else if (!RemoveDirectoryW(system_name(path).c_str())) {
    return failed(path, last_reason());
  }
  return Outcome::of(nullptr);
}

Outcome remove_file(const std::string& path) {
  if (auto refused = check_path(path)) return Outcome::failure(*refused);
  const DWORD attributes = attributes_of(path);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return failed(path, kIsAFolder);
    // A link to a folder is a folder entry to the system; the folder it names stays.
    if (!RemoveDirectoryW(system_name(path).c_str())) return failed(path, last_reason());
    return Outcome::of(nullptr);
  }
  if (!DeleteFileW(system_name(path).c_str())) return failed(path, last_reason());
  return Outcome::of(nullptr);
}

Outcome rename(const std::string& from, const std::string& to) {
  if (auto refused = check_path(from)) return Outcome::failure(*refused);
  if (auto refused = check_path(to)) return Outcome::failure(*refused);
  if (!MoveFileExW(system_name(from).c_str(), system_name(to).c_str(), MOVEFILE_REPLACE_EXISTING)) {
    return failed(from, last_reason());
  }
  return Outcome::of(nullptr);
}

Outcome exists(const std::string& path) {
  if (auto refused = check_path(path)) return Outcome::failure(*refused);
  return Outcome::of(attributes_of(path) != INVALID_FILE_ATTRIBUTES);
}

}  // namespace velto::bridge::files
