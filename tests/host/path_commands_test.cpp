#include "bridge/path_commands.h"

#include <gtest/gtest.h>

#include "bridge/windows_paths.h"

namespace velto::bridge::paths {
namespace {

// One table for both rule sets. Each row says what the POSIX rules give and, where they
// differ, what the Windows rules give. Every build checks the rules it answers the page
// with (paths::), and the Windows rules (paths::windows::) as well, which it also compiles.
struct Expect {
  const char* posix;
  const char* windows = nullptr;  // nullptr: as on POSIX

  std::string on_windows() const { return windows ? windows : posix; }
  std::string here() const {
#ifdef _WIN32
    return on_windows();
#else
    return posix;
#endif
  }
};

// The current folder each rule set resolves against.
constexpr const char* kPosixCwd = "/home/u";
constexpr const char* kWindowsCwd = "C:\\Users\\u";
#ifdef _WIN32
constexpr const char* kCwd = kWindowsCwd;
#else
constexpr const char* kCwd = kPosixCwd;
#endif

TEST(Paths, Normalize) {
  const std::pair<const char*, Expect> cases[] = {
      {"", {"."}},
      {"/", {"/", "\\"}},
      {"//a///b/", {"/a/b", "\\\\a\\b\\"}},  // on Windows, share "b" on server "a"
      {"/a/./b/../c", {"/a/c", "\\a\\c"}},
      {"/../a", {"/a", "\\a"}},
      {"a/../..", {".."}},
      {"../../a", {"../../a", "..\\..\\a"}},
      {"./", {"."}},
      {"a/b/../../..", {".."}},
      {"a\\b/c", {"a\\b/c", "a\\b\\c"}},
      {"C:\\a\\..\\..\\b", {"C:\\a\\..\\..\\b", "C:\\b"}},
      {"c:/Docs/./Notes//x.page", {"c:/Docs/Notes/x.page", "c:\\Docs\\Notes\\x.page"}},
      {"C:\\", {"C:\\"}},
      {"C:", {"C:", "C:."}},
      {"C:a\\..\\..\\b", {"C:a\\..\\..\\b", "C:..\\b"}},
      {"\\\\server\\share\\x\\..\\y", {"\\\\server\\share\\x\\..\\y", "\\\\server\\share\\y"}},
      {"//server/share/../..", {"/", "\\\\server\\share\\"}},
  };
  for (const auto& [path, expected] : cases) {
    EXPECT_EQ(normalize(path), expected.here()) << path;
    EXPECT_EQ(windows::normalize(path), expected.on_windows()) << path;
  }
}

TEST(Paths, Join) {
  const std::pair<std::vector<std::string>, Expect> cases[] = {
      {{"/a", "b/", "../c", "", "d.txt"}, {"/a/c/d.txt", "\\a\\c\\d.txt"}},
      {{}, {"."}},
      {{"a", "/b"}, {"a/b", "a\\b"}},  // joining never restarts at an absolute part
      {{"C:\\x", "y", "..\\z.page"}, {"C:\\x/y/..\\z.page", "C:\\x\\z.page"}},
      {{"C:", "x"}, {"C:/x", "C:\\x"}},
      {{"\\\\server", "share", "f.txt"}, {"\\\\server/share/f.txt", "\\\\server\\share\\f.txt"}},
  };
  for (const auto& [parts, expected] : cases) {
    EXPECT_EQ(join(parts), expected.here()) << ::testing::PrintToString(parts);
    EXPECT_EQ(windows::join(parts), expected.on_windows()) << ::testing::PrintToString(parts);
  }
}

TEST(Paths, Resolve) {
  // Relative to /home/u on POSIX and to C:\Users\u on Windows.
  const std::pair<std::vector<std::string>, Expect> cases[] = {
      {{"/a", "b", "/c", "d"}, {"/c/d", "C:\\c\\d"}},
      {{"x", "../y"}, {"/home/u/y", "C:\\Users\\u\\y"}},
      {{}, {"/home/u", "C:\\Users\\u"}},
      {{"/"}, {"/", "C:\\"}},
      {{"D:\\data", "a.page"}, {"/home/u/D:\\data/a.page", "D:\\data\\a.page"}},
      {{"D:notes", "x"}, {"/home/u/D:notes/x", "D:\\notes\\x"}},  // another drive: from its root
      {{"c:notes"}, {"/home/u/c:notes", "c:\\Users\\u\\notes"}},  // the current drive: from cwd
      {{"E:\\a", "D:\\b", "c"}, {"/home/u/E:\\a/D:\\b/c", "D:\\b\\c"}},
      {{"\\\\srv\\share\\a", "..\\b"}, {"/home/u/\\\\srv\\share\\a/..\\b", "\\\\srv\\share\\b"}},
  };
  for (const auto& [parts, expected] : cases) {
    EXPECT_EQ(resolve(parts, kCwd), expected.here()) << ::testing::PrintToString(parts);
    EXPECT_EQ(windows::resolve(parts, kWindowsCwd), expected.on_windows()) << ::testing::PrintToString(parts);
  }
}

TEST(Paths, DirnameBasenameExtname) {
  struct Case {
    const char* path;
    Expect dir, base, ext;
  };
  const Case cases[] = {
      {"/a/b/c.article", {"/a/b"}, {"c.article"}, {".article"}},
      {"/a/b/", {"/a"}, {"b"}, {""}},
      {"c.tar.gz", {"."}, {"c.tar.gz"}, {".gz"}},
      {"/.profile", {"/"}, {".profile"}, {""}},
      {"/a/name.", {"/a"}, {"name."}, {"."}},
      {"/", {"/"}, {""}, {""}},
      {"//a//b", {"//a", "//a//b"}, {"b", ""}, {""}},  // on Windows a share's root
      {"C:\\a\\b.txt", {".", "C:\\a"}, {"C:\\a\\b.txt", "b.txt"}, {".txt"}},
      {"C:\\a", {".", "C:\\"}, {"C:\\a", "a"}, {""}},
      {"C:\\", {".", "C:\\"}, {"C:\\", ""}, {""}},
      {"C:foo.page", {".", "C:"}, {"C:foo.page", "foo.page"}, {".page"}},
      {"\\\\srv\\share\\doc.page", {".", "\\\\srv\\share\\"}, {"\\\\srv\\share\\doc.page", "doc.page"}, {".page"}},
      {"D:/Art/Caf\xC3\xA9.Article", {"D:/Art"}, {"Caf\xC3\xA9.Article"}, {".Article"}},  // case kept
      {"a\\b.dir\\c", {".", "a\\b.dir"}, {"a\\b.dir\\c", "c"}, {".dir\\c", ""}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dirname(c.path), c.dir.here()) << c.path;
    EXPECT_EQ(basename(c.path), c.base.here()) << c.path;
    EXPECT_EQ(extname(c.path), c.ext.here()) << c.path;
    EXPECT_EQ(windows::dirname(c.path), c.dir.on_windows()) << c.path;
    EXPECT_EQ(windows::basename(c.path), c.base.on_windows()) << c.path;
    EXPECT_EQ(windows::extname(c.path), c.ext.on_windows()) << c.path;
  }
  struct Suffix {
    const char *path, *suffix;
    Expect base;
  };
  const Suffix suffixes[] = {
      {"/a/notes.page", ".page", {"notes"}},
      {"/a/.page", ".page", {".page"}},  // the suffix is not the whole name
      {"C:\\a\\notes.page", ".page", {"C:\\a\\notes", "notes"}},
      {"C:\\a\\notes.PAGE", ".page", {"C:\\a\\notes.PAGE", "notes.PAGE"}},
  };
  for (const Suffix& s : suffixes) {
    EXPECT_EQ(basename(s.path, s.suffix), s.base.here()) << s.path;
    EXPECT_EQ(windows::basename(s.path, s.suffix), s.base.on_windows()) << s.path;
  }
}

TEST(Paths, IsAbsolute) {
  struct Case {
    const char* path;
    bool posix, windows;
  };
  const Case cases[] = {
      {"/x", true, false},  // on Windows the root of whichever drive is current
      {"x/y", false, false},         {"", false, false},        {"C:\\x", false, true},
      {"c:/x", false, true},         {"C:x", false, false},     {"\\\\srv\\share", false, true},
      {"//srv/share/x", true, true}, {"\\\\srv", false, false},
  };
  for (const Case& c : cases) {
#ifdef _WIN32
    EXPECT_EQ(is_absolute(c.path), c.windows) << c.path;
#else
    EXPECT_EQ(is_absolute(c.path), c.posix) << c.path;
#endif
    EXPECT_EQ(windows::is_absolute(c.path), c.windows) << c.path;
  }
}

// The form the Windows file backend hands to the system: "\" only, no "." parts, and the
// "\\?\" prefix from 248 UTF-16 units on.
TEST(WindowsPaths, SystemForm) {
  const std::string nine(9, 'n');
  std::string folders;
  for (int i = 0; i < 24; ++i) folders += nine + "\\";     // 240 bytes
  const std::string at_limit = "C:\\" + folders + "abcd";  // 247 units
  const std::string e_acute = "\xC3\xA9";
  const std::pair<std::string, std::string> cases[] = {
      {"C:/a/./b//c.page", "C:\\a\\b\\c.page"},
      {"c:\\", "c:\\"},
      {"//srv/share/x/", "\\\\srv\\share\\x"},
      {at_limit, at_limit},
      {at_limit + "e", "\\\\?\\" + at_limit + "e"},
      {"C:/" + folders + "abc" + e_acute, "C:\\" + folders + "abc" + e_acute},  // 247 units, 248 bytes
      {"C:/" + folders + "abc\xF0\x9F\x98\x80", "\\\\?\\C:\\" + folders + "abc\xF0\x9F\x98\x80"},  // a pair: 248
      {"\\\\srv\\share\\" + folders, "\\\\?\\UNC\\srv\\share\\" + folders.substr(0, folders.size() - 1)},
      {"\\\\?\\C:\\x/./y", "\\\\?\\C:\\x/./y"},  // already in the verbatim form
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(windows::system_path(path), expected) << path;
}

}  // namespace
}  // namespace velto::bridge::paths
