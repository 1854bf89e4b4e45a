#include "bridge/path_commands.h"

#include <gtest/gtest.h>

namespace velto::bridge::paths {
namespace {

TEST(Paths, Normalize) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "."},
      {"/", "/"},
      {"//a///b/", "/a/b"},
      {"/a/./b/../c", "/a/c"},
      {"/../a", "/a"},
      {"a/../..", ".."},
      {"../../a", "../../a"},
      {"./", "."},
      {"a/b/../../..", ".."},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(normalize(path), expected) << path;
}

TEST(Paths, JoinAndResolve) {
  EXPECT_EQ(join({"/a", "b/", "../c", "", "d.txt"}), "/a/c/d.txt");
  EXPECT_EQ(join({}), ".");
  EXPECT_EQ(join({"a", "/b"}), "a/b");  // joining never restarts at an absolute part
  EXPECT_EQ(resolve({"/a", "b", "/c", "d"}, "/cwd"), "/c/d");
  EXPECT_EQ(resolve({"x", "../y"}, "/home/u"), "/home/u/y");
  EXPECT_EQ(resolve({}, "/home/u"), "/home/u");
  EXPECT_EQ(resolve({"/"}, "/home/u"), "/");
}

TEST(Paths, DirnameBasenameExtname) {
  struct Case {
    const char *path, *dir, *base, *ext;
  };
  const Case cases[] = {
      {"/a/b/c.article", "/a/b", "c.article", ".article"},
      {"/a/b/", "/a", "b", ""},
      {"c.tar.gz", ".", "c.tar.gz", ".gz"},
      {"/.profile", "/", ".profile", ""},
      {"/a/name.", "/a", "name.", "."},
      {"/", "/", "", ""},
      {"//a//b", "//a", "b", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dirname(c.path), c.dir) << c.path;
    EXPECT_EQ(basename(c.path), c.base) << c.path;
    EXPECT_EQ(extname(c.path), c.ext) << c.path;
  }
  EXPECT_EQ(basename("/a/notes.page", ".page"), "notes");
  EXPECT_EQ(basename("/a/.page", ".page"), ".page");  // the suffix is not the whole name
  EXPECT_TRUE(is_absolute("/x"));
  EXPECT_FALSE(is_absolute("x/y"));
  EXPECT_FALSE(is_absolute(""));
}

}  // namespace
}  // namespace velto::bridge::paths
