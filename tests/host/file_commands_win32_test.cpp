// The Win32 file backend where Windows differs from Linux: one table of cases on real files
// (run under Wine here), and the folder operations with the system's own failure texts.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "bridge/file_commands.h"
#include "bridge/file_commands_win32.h"
#include "bridge/windows_paths.h"
#include "temp_folder.h"

namespace velto::bridge::files {
namespace {

using testing::list_names;
using testing::TempFolder;
using testing::write_file;

// The test's own access to a file, in the form the system is given (long paths included),
// so that what a case sets up or reads back does not go through the backend under test.
std::wstring system_name(const std::string& path) {
  return widen(paths::windows::system_path(path));
}

void put(const std::string& path, const std::string& bytes) {
  const HANDLE file =
      CreateFileW(system_name(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << path << ": " << system_reason(GetLastError());
  DWORD written = 0;
  EXPECT_TRUE(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
  CloseHandle(file);
}

// The names in a folder, sorted, read without std::filesystem, which has no long paths here.
std::string names_in(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW(system_name(folder + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return "(none)";
  do {
    const std::string name = narrow(found.cFileName);
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end());
  std::string joined;
  for (const std::string& name : names) joined += (joined.empty() ? "" : " ") + name;
  return joined;
}

// The file's bytes, or "(none)" when it cannot be opened.
std::string get(const std::string& path) {
  const HANDLE file = CreateFileW(system_name(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "(none)";
  std::string bytes;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got) bytes.append(buffer, got);
  CloseHandle(file);
  return bytes;
}

enum class Before {
  Nothing,          // the file does not exist
  Old,              // the file holds "old"
  ReadOnly,         // ... and has the read-only attribute
  Hidden,           // ... and is hidden and left out of the content index
  HeldNoSharing,    // ... and another handle holds it open, sharing nothing
  HeldReadSharing,  // ... sharing reading only, as a program that reads it might
  HeldAllSharing,   // ... sharing everything, deleting and renaming included
};

enum class Act {
  Accept,  // check_path lets the path through (no file is touched: a share may not exist)
  Refuse,  // every file operation refuses the path with the same text, touching nothing
  Write,   // write_atomically(path, "new")
  Read,    // read_text(path)
};

struct WindowsCase {
  const char* name;
  // "{dir}" stands for the test's folder with "\" for every separator, "{dir/}" for the
  // same with "/" and a lower-case drive letter, "{long}" for 30 nested folders (330 bytes).
  const char* path;
  Before before;
  Act act;
  // What follows "<path>: " in the failure ("#N": the system's words for error N), or
  // nullptr when the operation succeeds.
  const char* failure;
  // Write and Read: what the file holds afterwards; nullptr: it does not exist.
  const char* after;
};

// CTest takes the printed parameter into the test's name, where a backslash would not do.
void PrintTo(const WindowsCase& c, std::ostream* out) {
  *out << c.name;
}

#define DEVICE " is a device name on Windows, not a file name"
#define BAD_CHARACTER " holds a character that Windows does not allow in file names"
#define DROPPED " ends in a dot or a space, which Windows would drop"
constexpr const char* kNotAbsolute = "the path is not absolute";
constexpr const char* kVerbatim = "a path in the \\\\?\\ or \\\\.\\ form is refused";
constexpr const char* kDotDot = "a path with a \"..\" component is refused";

const WindowsCase kCases[] = {
    // Device names, in any case, with or without an extension, as a file or a folder.
    {"DeviceCon", "{dir}\\CON", Before::Nothing, Act::Refuse, "\"CON\"" DEVICE, nullptr},
    {"DeviceNulWithExtension", "{dir}\\nul.txt", Before::Nothing, Act::Refuse, "\"nul.txt\"" DEVICE, nullptr},
    {"DeviceCom1MixedCase", "{dir}/Com1.article", Before::Nothing, Act::Refuse, "\"Com1.article\"" DEVICE, nullptr},
    {"DeviceLpt9", "{dir}\\lpt9", Before::Nothing, Act::Refuse, "\"lpt9\"" DEVICE, nullptr},
    {"DeviceAuxTwoExtensions", "{dir}\\aux.tar.gz", Before::Nothing, Act::Refuse, "\"aux.tar.gz\"" DEVICE, nullptr},
    {"DevicePrnSpaceBeforeDot", "{dir}\\PRN .page", Before::Nothing, Act::Refuse, "\"PRN .page\"" DEVICE, nullptr},
    {"DeviceComSuperscriptOne", "{dir}\\COM\xC2\xB9.txt", Before::Nothing, Act::Refuse, "\"COM\xC2\xB9.txt\"" DEVICE,
     nullptr},
    {"DeviceConsoleInput", "{dir}\\conin$", Before::Nothing, Act::Refuse, "\"conin$\"" DEVICE, nullptr},
    {"DeviceAsAFolder", "{dir}\\con\\notes.page", Before::Nothing, Act::Refuse, "\"con\"" DEVICE, nullptr},
    // Names that only look like devices are files.
    {"NotADeviceConsole", "{dir}\\console.page", Before::Nothing, Act::Write, nullptr, "new"},
    {"NotADeviceCom10", "{dir}\\COM10.txt", Before::Nothing, Act::Write, nullptr, "new"},
    {"NotADeviceLptWithoutNumber", "{dir}\\lpt.txt", Before::Nothing, Act::Write, nullptr, "new"},
    // Drive and share paths: absolute ones are taken, with either separator.
    {"DrivePathWithSlashes", "{dir/}/slashes.page", Before::Old, Act::Write, nullptr, "new"},
    {"DriveRoot", "C:\\", Before::Nothing, Act::Accept, nullptr, nullptr},
    {"Share", "\\\\server\\share\\doc.page", Before::Nothing, Act::Accept, nullptr, nullptr},
    {"ShareWithSlashes", "//server/share/doc.page", Before::Nothing, Act::Accept, nullptr, nullptr},
    {"DriveRelative", "C:notes.page", Before::Nothing, Act::Refuse, kNotAbsolute, nullptr},
    {"RootOfTheCurrentDrive", "\\notes.page", Before::Nothing, Act::Refuse, kNotAbsolute, nullptr},
    {"ServerWithoutShare", "\\\\server", Before::Nothing, Act::Refuse, kNotAbsolute, nullptr},
    {"PlainName", "notes.page", Before::Nothing, Act::Refuse, kNotAbsolute, nullptr},
    {"VerbatimPrefix", "\\\\?\\C:\\notes.page", Before::Nothing, Act::Refuse, kVerbatim, nullptr},
    {"DeviceNamespace", "//./COM1", Before::Nothing, Act::Refuse, kVerbatim, nullptr},
    {"DotDotWithBackslashes", "{dir}\\a\\..\\b.page", Before::Nothing, Act::Refuse, kDotDot, nullptr},
    {"DotDotMixedSeparators", "C:/a\\../b.page", Before::Nothing, Act::Refuse, kDotDot, nullptr},
    {"DotDotInARelativePath", "a\\..\\b.page", Before::Nothing, Act::Refuse, kDotDot, nullptr},
    {"AlternateDataStream", "{dir}\\a.page:hidden", Before::Nothing, Act::Refuse,
     "the name \"a.page:hidden\"" BAD_CHARACTER, nullptr},
    {"Wildcard", "{dir}\\*.page", Before::Nothing, Act::Refuse, "the name \"*.page\"" BAD_CHARACTER, nullptr},
    {"TrailingDot", "{dir}\\notes.", Before::Nothing, Act::Refuse, "the name \"notes.\"" DROPPED, nullptr},
    {"TrailingSpace", "{dir}\\notes.page ", Before::Nothing, Act::Refuse, "the name \"notes.page \"" DROPPED, nullptr},
    // Another program holds the file: the system's words, and nothing is lost.
    {"HeldWithoutSharingRead", "{dir}\\held.page", Before::HeldNoSharing, Act::Read, "#32", "old"},
    {"HeldWithoutSharingWrite", "{dir}\\held.page", Before::HeldNoSharing, Act::Write, "#32", "old"},
    {"HeldForReadingRead", "{dir}\\held.page", Before::HeldReadSharing, Act::Read, nullptr, "old"},
    {"HeldForReadingWrite", "{dir}\\held.page", Before::HeldReadSharing, Act::Write, "#32", "old"},
    {"HeldSharingEverythingWrite", "{dir}\\held.page", Before::HeldAllSharing, Act::Write, nullptr, "new"},
    // The read-only attribute keeps a save off; the hidden one stays on the new file.
    {"ReadOnlyWrite", "{dir}\\kept.page", Before::ReadOnly, Act::Write, "the file is marked read-only", "old"},
    {"ReadOnlyRead", "{dir}\\kept.page", Before::ReadOnly, Act::Read, nullptr, "old"},
    {"HiddenKeptByTheReplace", "{dir}\\hidden.page", Before::Hidden, Act::Write, nullptr, "new"},
    // Names beyond ASCII, inside and beyond the first plane (a surrogate pair in UTF-16).
    {"NonAsciiName", "{dir}\\Caf\xC3\xA9 \xE2\x9C\x93 \xE6\x97\xA5\xE6\x9C\xAC.article", Before::Old, Act::Write,
     nullptr, "new"},
    {"NonAsciiFolderAndName",
     "{dir}\\\xF0\x9F\x98\x80\\\xC3\x9C"
     "ber.page",
     Before::Nothing, Act::Write, nullptr, "new"},
    {"NonAsciiRead", "{dir}\\\xD0\x96\xD1\x83\xD1\x80\xD0\xBD\xD0\xB0\xD0\xBB.page", Before::Old, Act::Read, nullptr,
     "old"},
    // Past the classic MAX_PATH: created, replaced and read through the "\\?\" form.
    {"LongPath", "{dir}\\{long}notes.page", Before::Old, Act::Write, nullptr, "new"},
};

std::string with_separator(std::string path, char separator) {
  for (char& c : path) c = c == '\\' || c == '/' ? separator : c;
  return path;
}

std::string expand(std::string pattern, const std::string& dir) {
  std::string slashed = with_separator(dir, '/');
  if (slashed.size() > 1 && slashed[1] == ':') slashed[0] = static_cast<char>(std::tolower(slashed[0]));
  std::string nested;
  for (int i = 0; i < 30; ++i) nested += "abcdefghij\\";
  for (const auto& [token, value] :
       {std::pair<std::string, std::string>{"{dir/}", slashed}, {"{dir}", dir}, {"{long}", nested}}) {
    for (size_t at; (at = pattern.find(token)) != std::string::npos;) pattern.replace(at, token.size(), value);
  }
  return pattern;
}

std::string expected_failure(const char* failure) {
  if (failure[0] == '#') return system_reason(std::stoul(failure + 1));
  return failure;
}

// Every operation that takes a path, each answering with its failure text ("" on success).
std::vector<std::pair<std::string, std::function<std::string(const std::string&)>>> operations(
    const std::string& other) {
  const auto text = [](const Outcome& outcome) { return outcome.failed() ? outcome.data : std::string(); };
  return {
      {"readText", [=](const std::string& p) { return text(read_text(p)); }},
      {"readBytes", [=](const std::string& p) { return text(read_bytes(p)); }},
      {"writeText", [](const std::string& p) { return write_atomically(p, "x").value_or(""); }},
      {"list", [=](const std::string& p) { return text(list_folder(p)); }},
      {"removeFile", [=](const std::string& p) { return text(remove_file(p)); }},
      {"exists", [=](const std::string& p) { return text(exists(p)); }},
      {"createFolder", [=](const std::string& p) { return text(create_folder(p, true)); }},
      {"removeFolder", [=](const std::string& p) { return text(remove_folder(p, true)); }},
      {"copyFrom", [=](const std::string& p) { return text(copy_file(p, other)); }},
      {"copyTo", [=](const std::string& p) { return text(copy_file(other, p)); }},
      {"renameFrom", [=](const std::string& p) { return text(rename(p, other)); }},
      {"renameTo", [=](const std::string& p) { return text(rename(other, p)); }},
  };
}

class WindowsFiles : public ::testing::TestWithParam<WindowsCase> {};

TEST_P(WindowsFiles, KeepEveryPromiseOfTheBridge) {
  const WindowsCase& c = GetParam();
  TempFolder folder;
  const std::string dir = with_separator(folder.path(), '\\');
  const std::string path = expand(c.path, dir);

  if (c.act == Act::Accept) {
    EXPECT_EQ(check_path(path), std::nullopt);
    return;
  }
  if (c.act == Act::Refuse) {
    const std::string text = path + ": " + c.failure;
    EXPECT_EQ(check_path(path), text);
    for (const auto& [name, operation] : operations(folder / "other.page")) EXPECT_EQ(operation(path), text) << name;
    EXPECT_EQ(names_in(dir), "") << "a refused path touched the folder";
    return;
  }

  const size_t cut = path.find_last_of("\\/");
  const std::string parent = path.substr(0, cut);
  const std::string name = path.substr(cut + 1);
  ASSERT_FALSE(create_folder(parent, true).failed()) << create_folder(parent, true).data;
  if (c.before != Before::Nothing) put(path, "old");
  DWORD attributes = 0;
  if (c.before == Before::ReadOnly) attributes = FILE_ATTRIBUTE_READONLY;
  if (c.before == Before::Hidden) attributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  if (attributes) {
    ASSERT_TRUE(SetFileAttributesW(system_name(path).c_str(), attributes));
    // What the file system kept of them (Wine keeps no content-index mark), the hidden or
    // read-only mark at least, is what the file must still have afterwards.
    attributes &= GetFileAttributesW(system_name(path).c_str());
    ASSERT_TRUE(attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN)) << "the attribute did not stick";
  }
  DWORD sharing = 0;
  if (c.before == Before::HeldReadSharing) sharing = FILE_SHARE_READ;
  if (c.before == Before::HeldAllSharing) sharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  HANDLE holder = INVALID_HANDLE_VALUE;
  if (c.before == Before::HeldNoSharing || c.before == Before::HeldReadSharing || c.before == Before::HeldAllSharing) {
    holder = CreateFileW(system_name(path).c_str(), GENERIC_READ, sharing, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  }

  std::optional<std::string> failure;
  if (c.act == Act::Write) {
    failure = write_atomically(path, "new");
  } else {
    const Outcome read = read_text(path);
    if (read.failed()) {
      failure = read.data;
    } else {
      EXPECT_EQ(read.data, "old");
    }
  }
  if (holder != INVALID_HANDLE_VALUE) CloseHandle(holder);

  if (c.failure) {
    EXPECT_EQ(failure, path + ": " + expected_failure(c.failure));
  } else {
    EXPECT_EQ(failure, std::nullopt);
  }
  EXPECT_EQ(get(path), c.after ? c.after : "(none)");
  if (attributes) {
    const DWORD now = GetFileAttributesW(system_name(path).c_str());
    EXPECT_EQ(now & attributes, attributes) << "attributes before " << attributes << ", now " << now;
    SetFileAttributesW(system_name(path).c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  // No temp file stays, whatever happened, and the backend lists the name as it was given.
  EXPECT_EQ(names_in(parent), name);
  const Outcome listed = list_folder(parent);
  ASSERT_FALSE(listed.failed()) << listed.data;
  ASSERT_EQ(listed.value.as_array().size(), 1u);
  EXPECT_EQ(*listed.value.as_array()[0].find_string("name"), name);
  if (c.act == Act::Write && !c.failure) {
    EXPECT_EQ(read_text(path).data, "new");
  }

  // A case in a folder of its own takes it away again, whatever is in it.
  const std::string rest = path.substr(dir.size() + 1);
  if (const size_t below = rest.find_first_of("\\/"); below != std::string::npos) {
    const std::string top = dir + "\\" + rest.substr(0, below);
    EXPECT_FALSE(remove_folder(top, true).failed()) << remove_folder(top, true).data;
    EXPECT_EQ(names_in(dir), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowsFiles, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<WindowsCase>& info) { return info.param.name; });

TEST(FolderOperations, ListCopyRenameCreateRemoveAndTestOnWindows) {
  TempFolder folder;
  write_file(folder / "b.txt", "bee");
  ASSERT_FALSE(create_folder(folder / "a\\deep", true).failed());

  const Outcome listed = list_folder(folder.path());
  ASSERT_FALSE(listed.failed()) << listed.data;
  EXPECT_EQ(listed.value.dump(), R"([{"name":"a","isDirectory":true,"isFile":false,"isSymlink":false},)"
                                 R"({"name":"b.txt","isDirectory":false,"isFile":true,"isSymlink":false}])");
  EXPECT_EQ(list_folder(folder / "a\\deep").value.dump(), "[]");

  EXPECT_FALSE(copy_file(folder / "b.txt", folder / "a\\copy.txt").failed());
  EXPECT_EQ(testing::read_file(folder / "a/copy.txt"), "bee");
  EXPECT_FALSE(rename(folder / "a\\copy.txt", folder / "a/moved.txt").failed());
  EXPECT_EQ(exists(folder / "a/copy.txt").value, json::Value(false));
  EXPECT_EQ(exists(folder / "a\\moved.txt").value, json::Value(true));

  EXPECT_EQ(create_folder(folder / "a", false).data, folder / "a" + ": " + system_reason(ERROR_ALREADY_EXISTS));
  EXPECT_EQ(create_folder(folder / "b.txt\\x", true).data, folder / "b.txt\\x" + ": not a directory");
  EXPECT_EQ(remove_folder(folder / "a", false).data, folder / "a" + ": " + system_reason(ERROR_DIR_NOT_EMPTY));
  EXPECT_EQ(remove_folder(folder / "b.txt", true).data, folder / "b.txt" + ": not a directory");
  EXPECT_EQ(list_folder(folder / "b.txt").data, folder / "b.txt" + ": not a directory");
  EXPECT_EQ(remove_file(folder / "a").data, folder / "a" + ": is a directory");
  EXPECT_FALSE(remove_folder(folder / "a", true).failed());
  EXPECT_FALSE(remove_file(folder / "b.txt").failed());
  EXPECT_EQ(remove_file(folder / "b.txt").data, folder / "b.txt" + ": " + system_reason(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(list_folder(folder / "nothing").data, folder / "nothing" + ": " + system_reason(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(list_names(folder.path()), "");
}

TEST(SystemReason, ReadsLikeTheOtherFailureTexts) {
  for (DWORD code : {ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION}) {
    const std::string text = system_reason(code);
    ASSERT_GT(text.size(), 1u) << code;
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
    EXPECT_NE(text.back(), '.') << text;
    EXPECT_FALSE(text[0] >= 'A' && text[0] <= 'Z' && text[1] >= 'a' && text[1] <= 'z') << text;
    EXPECT_EQ(text.rfind("system error", 0), std::string::npos) << text;
  }
  EXPECT_EQ(system_reason(0x2000FFFF), "system error 536936447");

  const std::string text = "Caf\xC3\xA9 \xF0\x9F\x98\x80";
  EXPECT_EQ(widen(text), L"Caf\u00e9 \U0001F600");
  EXPECT_EQ(widen(text).size(), 7u);  // the emoji takes two UTF-16 units
  EXPECT_EQ(narrow(widen(text)), text);
}

}  // namespace
}  // namespace velto::bridge::files
