// What the recovery store needs of Windows: the user's local application data folder,
// folders made there (private to the user by the folder's inherited rights), and a lock
// that ends with its process (LockFileEx on a handle the process holds).
#include <windows.h>

#include <cwchar>
#include <string>
#include <utility>

#include "bridge/recovery_store.h"

namespace velto::bridge::recovery {

namespace {

// The first call, given no buffer, returns how many UTF-16 units the text needs, and the second
// fills a string of exactly that size. Empty text returns at once without calling the system.
std::wstring wide(const std::string& text) {
  if (text.empty()) return {};
  const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
  return out;
}

// Works like wide() in the other direction: the first call measures the UTF-8 size and the second
// fills a buffer of that size.
std::string narrow(const std::wstring& text) {
  if (text.empty()) return {};
  const int size =
      ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
  return out;
}

// With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and writes its address into
// `message`, which is why its address is passed and LocalFree follows. Trailing line breaks and
// full stops are trimmed, so "Access is denied.\r\n" for "C:/x" gives "C:/x: Access is denied".
// The first letter is kept as the system gives it. With no system text, "error <code>" is used
// instead.
std::string failure_text(const std::string& path, DWORD error) {
  wchar_t* message = nullptr;
  ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   error, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  std::string reason = message ? narrow(message) : "error " + std::to_string(error);
  if (message) ::LocalFree(message);
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.')) reason.pop_back();
  return path + ": " + reason;
}

}  // namespace

// An unset or empty LOCALAPPDATA gives nullopt. Backslashes become "/" and trailing separators are
// dropped, so "C:\Data\" gives "C:/Data/velto-editor/recovery", in the form the store's
// "<folder>/<id>" paths expect.
std::optional<std::string> default_folder() {
  const wchar_t* base = _wgetenv(L"LOCALAPPDATA");
  if (!base || !*base) return std::nullopt;
  std::string folder = narrow(base);
  for (char& c : folder) {
    if (c == '\\') c = '/';
  }
  while (!folder.empty() && folder.back() == '/') folder.pop_back();
  return folder + "/velto-editor/recovery";
}

std::optional<std::string> make_private_folder(const std::string& path) {
  // Only drive paths such as "C:/..." pass. The search starts at index 3 so the drive root is
  // never created: for "C:/a/b" the parts are "C:/a", then "C:/a/b".
  if (path.size() < 3 || path[1] != ':') return path + ": the path is not absolute";
  for (size_t end = path.find('/', 3);; end = path.find('/', end + 1)) {
    const std::string part = path.substr(0, end);
    // No security attributes are passed, so each new folder takes its rights from its parent. A
    // folder that already exists is not an error.
    if (!::CreateDirectoryW(wide(part).c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) {
      return failure_text(part, ::GetLastError());
    }
    if (end == std::string::npos) break;
  }
  // ERROR_ALREADY_EXISTS is also reported when a file has the name, so the attributes decide
  // whether `path` really is a folder.
  const DWORD attributes = ::GetFileAttributesW(wide(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return failure_text(path, ::GetLastError());
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return path + ": not a folder";
  return std::nullopt;
}

// The source is left at -1, so its destructor closes nothing and only one object owns the handle.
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

// OPEN_ALWAYS opens the file or creates it. The share flags let other instances open the same file
// to probe its lock. DELETE access and FILE_SHARE_DELETE let remove_and_release mark it for
// deletion while others have it open.
InstanceLock::Outcome InstanceLock::take(const std::string& path, std::string* error) {
  // Not inherited by programs this one starts, which would otherwise keep the lock.
  HANDLE file = ::CreateFileW(wide(path).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    if (error) *error = failure_text(path, ::GetLastError());
    return Outcome::Failed;
  }
  OVERLAPPED at = {};
  // One byte at offset 0 is locked without waiting. The lock belongs to this handle, so another
  // handle, even in this process, is refused and gives Busy. The handle is closed on every
  // failure.
  if (!::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
    const DWORD reason = ::GetLastError();
    ::CloseHandle(file);
    if (reason == ERROR_LOCK_VIOLATION || reason == ERROR_IO_PENDING) return Outcome::Busy;
    if (error) *error = failure_text(path, reason);
    return Outcome::Failed;
  }
  // A lock this object already held is released only after the new one is taken; on failure it
  // stays held.
  release();
  path_ = path;
  handle_ = reinterpret_cast<std::intptr_t>(file);
  return Outcome::Taken;
}

// Closing the handle ends the lock, and because the file is marked, its name goes once every
// handle to it is closed.
void InstanceLock::remove_and_release() {
  if (!held()) return;
  // Marked for deletion while still locked, so that whoever takes the name next finds
  // a new file.
  FILE_DISPOSITION_INFO disposition = {TRUE};
  ::SetFileInformationByHandle(reinterpret_cast<HANDLE>(handle_), FileDispositionInfo, &disposition,
                               sizeof disposition);
  release();
}

// Calling this again does nothing.
void InstanceLock::release() {
  if (!held()) return;
  ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
  handle_ = -1;
  path_.clear();
}

}  // namespace velto::bridge::recovery
