/*
 * Tests the file operations of velto::bridge::files (reading text and bytes, atomic saves, exports
 * with a pictures folder, and folder operations), checking both the result and the exact failure
 * text. Each test makes its own TempFolder, lays out files with write_file, calls the operation,
 * then checks contents with read_file and what the folder holds with list_names. Tests that rest
 * on permission bits, symbolic links, mounts or POSIX paths run on Linux only and are skipped on
 * Windows with one of the reasons below. Cases that need root (chown, mount, setuid) either fork
 * an unprivileged child or skip when not run as root.
 */
#include "bridge/file_commands.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <functional>
#include <string>
#include <utility>

#include "failure_texts.h"
#ifndef _WIN32
#include "small_tmpfs.h"
#endif
#include "temp_folder.h"

namespace velto::bridge::files {
namespace {

using testing::list_names;
using testing::read_file;
#ifndef _WIN32
using testing::SmallTmpfs;
#endif
using testing::TempFolder;
using testing::write_file;

#ifdef _WIN32
// The Windows build runs the tests below that mean the same there. Those that rest on what
// Windows does not have are skipped with the reason, and file_commands_win32_test.cpp holds
// their Windows counterparts.
constexpr const char* kNoModeBits = "no permission bits, umask or setuid on Windows; see WindowsFiles.*";
constexpr const char* kNoLinks =
    "Wine makes no symbolic link the system can follow (CreateSymbolicLinkW leaves a broken one)";
constexpr const char* kNoMounts = "mounting a tmpfs is Linux; see WindowsFiles.* for failed saves on Windows";
constexpr const char* kPosixPaths = "POSIX paths; the WindowsFiles.* rows put Windows' paths through every operation";
constexpr const char* kPosixListing =
    "its listing holds a symbolic link; its Windows form is ListCopyRenameCreateRemoveAndTestOnWindows";
#else
// Masks with 07777 so only the permission, setuid, setgid and sticky bits remain and the result
// compares directly with modes given to chmod, such as 0640.
mode_t mode_of(const std::string& path) {
  struct stat st;
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}
#endif

// Each case is written and read back through the same file and must return byte for byte, so the
// leading marker bytes stay part of the text and an empty file is still Text with empty data.
TEST(ReadText, GivesUtf8TextWithItsByteOrderMarkAsText) {
  TempFolder folder;
  const std::string cases[] = {"", "plain",
                               "\xEF\xBB\xBF"
                               "caf\xC3\xA9",
                               "\xF0\x9F\x98\x80 \xE2\x82\xAC\n"};
  for (const std::string& text : cases) {
    write_file(folder / "a.txt", text);
    const Outcome outcome = read_text(folder / "a.txt");
    // Streaming data shows the failure reason if a valid case is refused.
    ASSERT_FALSE(outcome.failed()) << outcome.data;
    EXPECT_EQ(outcome.kind, Outcome::Kind::Text);
    EXPECT_EQ(outcome.data, text);
  }
}

TEST(ReadText, RefusesBytesThatAreNotUtf8) {
  TempFolder folder;
  // A stray byte, a cut-off sequence, an overlong form, a surrogate, a value past U+10FFFF;
  // then a stray byte just before, at and after an eight-byte boundary of plain ASCII,
  // where the validator passes over whole words.
  const std::string cases[] = {"ok\xFF",
                               "\xC3",
                               "\xC0\xAF",
                               "\xED\xA0\x80",
                               "\xF4\x90\x80\x80",
                               "\xEF\xBB",
                               std::string(7, 'a') + "\xFF",
                               std::string(8, 'a') + "\xFF",
                               std::string(9, 'a') + "\xFF" + std::string(20, 'b'),
                               std::string(16, 'a') + "\xE2\x82"};
  for (const std::string& bytes : cases) {
    write_file(folder / "bad.txt", bytes);
    const Outcome outcome = read_text(folder / "bad.txt");
    ASSERT_TRUE(outcome.failed());
    // Every refused case yields the same text: the path, then a fixed reason with no position of
    // the bad byte.
    EXPECT_EQ(outcome.data, folder / "bad.txt" + ": the file is not valid UTF-8 text");
  }
}

TEST(ReadBytes, GivesEveryByteAsItIs) {
  TempFolder folder;
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  // 256 distinct byte values followed by 200000 zeros, so the read must loop and must not stop at
  // a NUL.
  bytes += std::string(200000, '\0');  // beyond one read of the buffer
  write_file(folder / "b.bin", bytes);
  const Outcome outcome = read_bytes(folder / "b.bin");
  ASSERT_FALSE(outcome.failed()) << outcome.data;
  // Comparing inside EXPECT_TRUE means a mismatch does not print the 200256 bytes.
  EXPECT_TRUE(outcome.data == bytes);
}

TEST(ReadBytes, SaysWhatWentWrong) {
  TempFolder folder;
  // A missing file reads as the platform's own reason from failure_texts.h.
  EXPECT_EQ(read_bytes(folder / "missing").data, folder / "missing" + ": " + testing::no_such_file());
  // Reading a folder is refused with a fixed reason rather than the platform's.
  EXPECT_EQ(read_bytes(folder.path()).data, folder.path() + ": is a directory");
  // read_text shares read_bytes' failure text for a missing file.
  EXPECT_EQ(read_text(folder / "missing").data, folder / "missing" + ": " + testing::no_such_file());
}

TEST(ReadBytes, SaysPermissionDeniedForAnUnreadableFile) {
#ifdef _WIN32
  GTEST_SKIP() << kNoModeBits;
#else
  TempFolder folder;
  write_file(folder / "secret", "x");
  // Mode 0 takes away every read bit, which refuses anyone but root.
  ASSERT_EQ(::chmod((folder / "secret").c_str(), 0), 0);
  // A non-root process meets the refusal directly; only root needs the child below.
  if (::geteuid() != 0) {
    EXPECT_EQ(read_bytes(folder / "secret").data, folder / "secret" + ": permission denied");
    return;
  }
  // Permission bits do not stop root; read as an unprivileged user in a child process.
  ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
  // The pipe carries the child's failure text back to the parent, which does the checking.
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group is dropped before the user, since once setuid gives up root the process can no
    // longer change its group; exit code 2 marks a failed drop.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    const std::string text = read_bytes(folder / "secret").data;
    // Exit code 3 marks a short write, so the parent never compares a cut-off text as if it were
    // whole.
    ssize_t written = ::write(pipe_fds[1], text.data(), text.size());
    ::_exit(written == static_cast<ssize_t>(text.size()) ? 0 : 3);
  }
  ::close(pipe_fds[1]);
  char buffer[512];
  // A single read of at most 512 bytes is taken; a longer reason would arrive cut off and fail the
  // comparison.
  const ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer);
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // The child's exit status is checked before its text, so a failed drop of privileges reports as
  // such rather than as a wrong message.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the unprivileged child failed";
  // A failed or empty read gives an empty string instead of a negative length.
  EXPECT_EQ(std::string(buffer, n > 0 ? n : 0), folder / "secret" + ": permission denied");
#endif
}

// Every operation that touches a file checks its paths the same way.
TEST(CheckPath, RefusesRelativePathsAndDotDotComponents) {
#ifdef _WIN32
  GTEST_SKIP() << kPosixPaths;
#else
  // Each refused path is paired with its exact text. The empty path and the one with a NUL carry
  // no path prefix; the NUL path is built with an explicit length of 8 so the NUL stays inside the
  // string.
  const std::pair<std::string, std::string> refused[] = {
      {"", "no path was given"},
      {"notes.txt", "notes.txt: the path is not absolute"},
      {"./notes.txt", "./notes.txt: the path is not absolute"},
      {"/tmp/../etc/passwd", "/tmp/../etc/passwd: a path with a \"..\" component is refused"},
      {"/tmp/a/..", "/tmp/a/..: a path with a \"..\" component is refused"},
      {"/..", "/..: a path with a \"..\" component is refused"},
      {std::string("/tmp/a\0b", 8), "the path holds a NUL character"},
  };
  // Every operation is wrapped to take one path and give an Outcome; write_atomically returns an
  // optional failure, so its lambda turns that into one. copy_file gets the refused path as its
  // source and rename as its destination, so both argument positions are checked.
  const std::function<Outcome(const std::string&)> operations[] = {
      read_text,
      read_bytes,
      [](const std::string& p) {
        auto failure = write_atomically(p, "x");
        return failure ? Outcome::failure(*failure) : Outcome::of(nullptr);
      },
      list_folder,
      remove_file,
      exists,
      [](const std::string& p) { return create_folder(p, true); },
      [](const std::string& p) { return remove_folder(p, true); },
      [](const std::string& p) { return copy_file(p, "/tmp/velto-never"); },
      [](const std::string& p) { return rename("/tmp/velto-never", p); },
  };
  for (const auto& [path, text] : refused) {
    EXPECT_EQ(check_path(path), text);
    // The text from check_path must come back unchanged in each operation's data.
    for (const auto& operation : operations) EXPECT_EQ(operation(path).data, text) << path;
  }
  // Names that only contain dots are ordinary names.
  for (const char* allowed : {"/tmp/..notes", "/tmp/notes..", "/tmp/.../x", "/"}) {
    // Dots that do not form a whole ".." component, and the root itself, pass the check.
    EXPECT_EQ(check_path(allowed), std::nullopt) << allowed;
  }
#endif
}

TEST(WriteAtomically, CreatesOrReplacesTheFileAndLeavesNoTemporaryFile) {
  TempFolder folder;
  const std::string path = folder / "article.page";
  // The three saves create, empty, then refill the same file; 300000 bytes is larger than one
  // write of the buffer.
  ASSERT_EQ(write_atomically(path, "first \xC3\xA9"), std::nullopt);
  EXPECT_EQ(read_file(path), "first \xC3\xA9");
  ASSERT_EQ(write_atomically(path, ""), std::nullopt);
  EXPECT_EQ(read_file(path), "");
  ASSERT_EQ(write_atomically(path, std::string(300000, 'z')), std::nullopt);
  EXPECT_EQ(read_file(path), std::string(300000, 'z'));
  // Only the saved file remains, so none of the three saves left a temporary file.
  EXPECT_EQ(list_names(folder.path()), "article.page");
}

TEST(WriteAtomically, KeepsThePermissionBitsOfTheFileItReplaces) {
#ifdef _WIN32
  GTEST_SKIP() << kNoModeBits;
#else
  TempFolder folder;
  // Each mode gets a fresh file, since the loop unlinks it at the end.
  for (mode_t mode : {0600, 0640, 0755, 0444}) {
    const std::string path = folder / "kept";
    write_file(path, "old");
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    ASSERT_EQ(write_atomically(path, "new"), std::nullopt);
    EXPECT_EQ(mode_of(path), mode);
    EXPECT_EQ(read_file(path), "new");
    ::unlink(path.c_str());
  }
  // A new file gets the usual mode: 0666 less the umask.
  const mode_t mask = ::umask(022);
  // With the umask set to 022 a new file must come out 0644; the old mask is put back straight
  // after.
  ASSERT_EQ(write_atomically(folder / "fresh", "x"), std::nullopt);
  ::umask(mask);
  EXPECT_EQ(mode_of(folder / "fresh"), 0644u);
#endif
}

TEST(WriteAtomically, ReplacesTheFileBehindASymbolicLink) {
#ifdef _WIN32
  GTEST_SKIP() << kNoLinks;
#else
  TempFolder folder;
  write_file(folder / "target", "old");
  ASSERT_EQ(::symlink((folder / "target").c_str(), (folder / "link").c_str()), 0);
  ASSERT_EQ(write_atomically(folder / "link", "new"), std::nullopt);
  struct stat st;
  // lstat looks at the link itself, proving the save replaced its target and not the link.
  ASSERT_EQ(::lstat((folder / "link").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(read_file(folder / "target"), "new");
#endif
}

TEST(WriteAtomically, FollowsLinkChainsButRefusesLoopsAndKeepsEveryLink) {
#ifdef _WIN32
  GTEST_SKIP() << kNoLinks;
#else
  TempFolder folder;
  // A relative chain link -> middle -> target (target missing: the save creates it).
  ASSERT_EQ(::symlink("middle", (folder / "link").c_str()), 0);
  ASSERT_EQ(::symlink("target", (folder / "middle").c_str()), 0);
  ASSERT_EQ(write_atomically(folder / "link", "through"), std::nullopt);
  EXPECT_EQ(read_file(folder / "target"), "through");

  ASSERT_EQ(::symlink("loop-b", (folder / "loop-a").c_str()), 0);
  ASSERT_EQ(::symlink("loop-a", (folder / "loop-b").c_str()), 0);
  // Two links pointing at each other give a loop error rather than an endless walk.
  const auto failure = write_atomically(folder / "loop-a", "x");
  ASSERT_TRUE(failure.has_value());
  EXPECT_NE(failure->find("too many levels of symbolic links"), std::string::npos) << *failure;

  ASSERT_EQ(::symlink("missing/target", (folder / "dangling").c_str()), 0);
  // A link into a folder that does not exist cannot be saved through, since the folder is not
  // created.
  EXPECT_TRUE(write_atomically(folder / "dangling", "x").has_value());

  for (const char* name : {"link", "middle", "loop-a", "loop-b", "dangling"}) {
    struct stat st;
    ASSERT_EQ(::lstat((folder / name).c_str(), &st), 0) << name;
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << name << " is no longer a link";
  }
  // Only target was created, and no temporary file was left beside the links.
  EXPECT_EQ(list_names(folder.path()), "dangling link loop-a loop-b middle target");
#endif
}

// In a sticky folder that everyone may write to (/tmp), anyone can plant a link to a file
// of ours. A save follows such a link only where the kernel's rule for shared folders
// would: when the link is ours or the folder owner's. Needs root to give files away.
TEST(WriteAtomically, FollowsALinkInASharedFolderOnlyWhenItsOwnerIsTrusted) {
#ifdef _WIN32
  GTEST_SKIP() << kNoLinks;
#else
  // Giving a file to another user with chown needs root, so without it the whole test is skipped.
  if (::geteuid() != 0) GTEST_SKIP() << "giving a link to another user needs root";
  const uid_t me = ::geteuid();
  const uid_t other = 65534;  // nobody
  struct Case {
    const char* what;
    mode_t folder_mode;
    uid_t folder_owner;
    uid_t link_owner;
    bool followed;
  };
  // Only the first case is refused. The folder is sticky (01000) and others may write to it, and
  // the link belongs neither to this user nor to the folder's owner; dropping any one of those
  // conditions lets the link be followed.
  const Case cases[] = {
      {"another user's link in a shared sticky folder", 01777, me, other, false},
      {"my own link in a shared sticky folder", 01777, me, me, true},
      {"the folder owner's link in their shared sticky folder", 01777, other, other, true},
      {"another user's link in a sticky folder only its owner writes", 01755, me, other, true},
      {"another user's link in a shared folder that is not sticky", 0777, me, other, true},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    const std::string mine = folder / "mine.article";
    write_file(mine, "my words");
    const std::string shared = folder / "shared";
    // The folder is made 0700 and then set by chmod, since mkdir's mode passes through the umask.
    ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
    ASSERT_EQ(::chown(shared.c_str(), c.folder_owner, c.folder_owner), 0);
    // chmod comes after chown so the folder's final mode is exactly the case's.
    ASSERT_EQ(::chmod(shared.c_str(), c.folder_mode), 0);
    const std::string link = shared + "/draft.article";
    ASSERT_EQ(::symlink(mine.c_str(), link.c_str()), 0);
    // lchown gives the link itself to another user and leaves its target as it is.
    ASSERT_EQ(::lchown(link.c_str(), c.link_owner, c.link_owner), 0);

    const std::optional<std::string> failure = write_atomically(link, "replaced");
    if (c.followed) {
      EXPECT_EQ(failure, std::nullopt) << c.what;
      EXPECT_EQ(read_file(mine), "replaced") << c.what;
    } else {
      EXPECT_EQ(failure, link +
                             ": the path goes through a link that another user made in a shared folder; "
                             "it is not followed")
          << c.what;
      EXPECT_EQ(read_file(mine), "my words") << c.what;
      // Nothing beside the link appears in the shared folder, so a refused save leaves no
      // temporary file.
      EXPECT_EQ(list_names(shared), "draft.article") << c.what;
    }
    struct stat st;
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    // Whether followed or refused, the link must still be a link afterwards.
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << c.what << ": the link was replaced";
  }
#endif
}

// The rule holds for every link of a chain, not only the first: my own link that leads
// through another user's link in a shared folder is refused too.
TEST(WriteAtomically, RefusesAChainThatPassesThroughAnotherUsersSharedLink) {
#ifdef _WIN32
  GTEST_SKIP() << kNoLinks;
#else
  if (::geteuid() != 0) GTEST_SKIP() << "giving a link to another user needs root";
  TempFolder folder;
  write_file(folder / "mine.article", "my words");
  const std::string shared = folder / "shared";
  // The umask can strip bits from mkdir's mode, so chmod sets 01777 explicitly.
  ASSERT_EQ(::mkdir(shared.c_str(), 01777), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  ASSERT_EQ(::symlink((folder / "mine.article").c_str(), (shared + "/planted").c_str()), 0);
  ASSERT_EQ(::lchown((shared + "/planted").c_str(), 65534, 65534), 0);
  // my-link belongs to this root user and would be followed by itself; the refusal must come from
  // the second link of the chain.
  ASSERT_EQ(::symlink((shared + "/planted").c_str(), (folder / "my-link").c_str()), 0);

  const std::optional<std::string> failure = write_atomically(folder / "my-link", "replaced");
  ASSERT_TRUE(failure.has_value());
  EXPECT_NE(failure->find("a link that another user made in a shared folder"), std::string::npos) << *failure;
  // The refused chain leaves the final file untouched.
  EXPECT_EQ(read_file(folder / "mine.article"), "my words");
#endif
}

TEST(WriteAtomically, ASuccessfulSaveClearsTempFilesThatKilledSavesLeft) {
  TempFolder folder;
  write_file(folder / "article.page", "old");
  // What a save killed between its link and its rename leaves, beside unrelated files
  // that only look similar.
  for (const char* name : {".article.page.ab12cd34.tmp", ".article.page.zz99zz99.tmp", ".other.page.ab12cd34.tmp",
                           ".article.page.AB12CD34.tmp", "article.page.ab12cd34.tmp"}) {
    // Only leftovers named dot, then the file's own name, then eight lower-case letters or digits,
    // then .tmp count as this file's temporary files; the other names are near misses that must
    // survive.
    write_file(folder / name, "left over");
  }
  ASSERT_EQ(write_atomically(folder / "article.page", "new"), std::nullopt);
  EXPECT_EQ(read_file(folder / "article.page"), "new");
#ifdef _WIN32
  // Names that differ only in case name one file there: the upper-case leftover was the
  // lower-case one all along.
  EXPECT_EQ(list_names(folder.path()), ".other.page.ab12cd34.tmp article.page article.page.ab12cd34.tmp");
#else
  // On Linux the upper-case and no-dot forms, and the other file's leftover, stay; both lower-case
  // leftovers of article.page are gone.
  EXPECT_EQ(list_names(folder.path()),
            ".article.page.AB12CD34.tmp .other.page.ab12cd34.tmp article.page article.page.ab12cd34.tmp");
#endif
}

TEST(WriteAtomically, FailsCleanlyWhenTheFolderIsMissingOrIsTheTarget) {
  TempFolder folder;
  // A save does not create missing parent folders; the failure names the whole path with the
  // platform's reason.
  EXPECT_EQ(write_atomically(folder / "no/such/file", "x"), folder / "no/such/file" + ": " + testing::no_such_folder());
  EXPECT_EQ(write_atomically(folder.path(), "x"), folder.path() + ": is a directory");
  // Neither failed save left a temporary file in the folder.
  EXPECT_EQ(list_names(folder.path()), "");
}

// The real fault: the disk fills up in the middle of the write. The old file must stay
// whole, and the temporary file must go.
TEST(WriteAtomically, LeavesTheOldFileWholeWhenTheDiskIsFull) {
#ifdef _WIN32
  GTEST_SKIP() << kNoMounts;
#else
  TempFolder folder;
  SmallTmpfs small(folder / "small");
  // Without the mount the disk-full case cannot be arranged, so it is skipped rather than failed.
  if (!small.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root (CAP_SYS_ADMIN); the disk-full case is not tested";
  const std::string& mount_point = small.path();

  const std::string path = mount_point + "/article.page";
  // 8000 bytes fit in the small mount while the 200000-byte save below does not.
  const std::string old_text = std::string(8000, 'o');
  write_file(path, old_text);
  // The mode is set so the check below proves a failed save did not touch the old file's bits.
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);

  const std::optional<std::string> failure = write_atomically(path, std::string(200000, 'n'));
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(*failure, path + ": no space left on device");
  EXPECT_EQ(read_file(path), old_text);
  EXPECT_EQ(mode_of(path), 0640u);
  // Only the original file remains, so the temporary file was removed after the failed write.
  EXPECT_EQ(list_names(mount_point), "article.page");

  // After the failure the file can still be saved once there is room.
  ASSERT_EQ(write_atomically(path, "small"), std::nullopt);
  EXPECT_EQ(read_file(path), "small");
  EXPECT_EQ(list_names(mount_point), "article.page");
#endif
}

TEST(WriteAtomically, LeavesTheOldFileOnAReadOnlyFileSystem) {
#ifdef _WIN32
  GTEST_SKIP() << kNoMounts;
#else
  TempFolder folder;
  SmallTmpfs small(folder / "ro");
  if (!small.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root (CAP_SYS_ADMIN); the read-only case is not tested";
  const std::string& mount_point = small.path();
  write_file(mount_point + "/kept.txt", "old");
  // The mount is remounted read-only after the file was written, so the file exists but cannot be
  // replaced.
  ASSERT_EQ(::mount(nullptr, mount_point.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
  EXPECT_EQ(write_atomically(mount_point + "/kept.txt", "new"), mount_point + "/kept.txt: read-only file system");
  EXPECT_EQ(read_file(mount_point + "/kept.txt"), "old");
#endif
}

TEST(WriteExport, PutsThePicturesInTheFolderNamedAfterTheFilesStem) {
  // Only the last extension is taken off the name, whatever it is; "/a/.md" keeps its whole name,
  // since nothing precedes the dot.
  const std::pair<const char*, const char*> cases[] = {
      {"/a/notes.md", "/a/notes.assets"},       {"/a/notes", "/a/notes.assets"},
      {"/a/my.notes.md", "/a/my.notes.assets"}, {"/a/.md", "/a/.md.assets"},
      {"/notes.markdown", "/notes.assets"},
  };
  for (const auto& [path, folder] : cases) EXPECT_EQ(assets_folder_of(path), folder) << path;

  // A second export to the same file reuses the folder and replaces what it holds.
  TempFolder folder;
  ASSERT_EQ(write_export(folder / "notes.md", "first", {{"1.png", "one"}, {"2.png", "two"}}), std::nullopt);
  // The second export overwrites 1.png but leaves 2.png, which it did not name, in the folder.
  ASSERT_EQ(write_export(folder / "notes.md", "second", {{"1.png", "uno"}}), std::nullopt);
  EXPECT_EQ(read_file(folder / "notes.md"), "second");
  EXPECT_EQ(read_file(folder / "notes.assets/1.png"), "uno");
  EXPECT_EQ(list_names(folder / "notes.assets"), "1.png 2.png");
  // Without pictures there is no folder to make.
  ASSERT_EQ(write_export(folder / "plain.md", "text", {}), std::nullopt);
  // plain.md got no assets folder, since it was exported without pictures.
  EXPECT_EQ(list_names(folder.path()), "notes.assets notes.md plain.md");
}

TEST(WriteExport, RefusesPictureNamesThatLeaveTheFolderAndWritesNothing) {
  TempFolder folder;
  // Each bad name follows a valid one, so the names must all be checked before anything is
  // written; the folder stays empty every time.
  const std::string names[] = {
      "", "a/b.png", "a\\b.png", "..", "../x.png", ".hidden.png", ".", "a..png", std::string("a\0b.png", 7)};
  for (const std::string& name : names) {
    const std::optional<std::string> failure = write_export(folder / "notes.md", "text", {{"1.png", "x"}, {name, "y"}});
    EXPECT_TRUE(failure.has_value()) << name;
    EXPECT_EQ(list_names(folder.path()), "") << name;
  }
  // A repeated name is refused with its own text, even when the first copy is valid.
  EXPECT_EQ(write_export(folder / "notes.md", "text", {{"1.png", "x"}, {"1.png", "y"}}),
            "1.png: two pictures have this name");
  // An absolute name is refused for its separator.
  EXPECT_EQ(write_export(folder / "notes.md", "text", {{"1.png", "x"}, {"/etc/x.png", "y"}}),
            "/etc/x.png: a picture's name may not hold a separator or a NUL");
  EXPECT_EQ(list_names(folder.path()), "");
}

TEST(WriteExport, TakesNoFileOrLinkForTheFolder) {
#ifdef _WIN32
  GTEST_SKIP() << kNoLinks;
#else
  TempFolder folder;
  write_file(folder / "notes.assets", "a file");
  // A file already standing where the assets folder belongs is not replaced.
  EXPECT_EQ(write_export(folder / "notes.md", "text", {{"1.png", "x"}}), folder / "notes.assets: not a directory");
  ::mkdir((folder / "elsewhere").c_str(), 0755);
  ASSERT_EQ(::symlink((folder / "elsewhere").c_str(), (folder / "linked.assets").c_str()), 0);
  // A link to a folder is refused too, and nothing is written through it into elsewhere.
  EXPECT_EQ(write_export(folder / "linked.md", "text", {{"1.png", "x"}}), folder / "linked.assets: not a directory");
  EXPECT_EQ(list_names(folder / "elsewhere"), "");
  // Exporting onto a folder is refused before any assets folder is made.
  EXPECT_EQ(write_export(folder.path(), "text", {{"1.png", "x"}}), folder.path() + ": is a directory");
  EXPECT_EQ(list_names(folder.path()), "elsewhere linked.assets notes.assets");
#endif
}

// The disk fills up half way: first with a picture, then with the text after the
// pictures. Neither leaves a picture, the folder or a temporary file behind, and the
// file that was there before stays whole.
TEST(WriteExport, LeavesNoPartOfAFailedExportBehind) {
#ifdef _WIN32
  GTEST_SKIP() << kNoMounts;
#else
  TempFolder folder;
  SmallTmpfs small(folder / "small");
  if (!small.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root (CAP_SYS_ADMIN); the disk-full case is not tested";
  const std::string path = small.path() + "/notes.md";
  write_file(path, "old export");
  const std::string big(200000, 'b');

  std::optional<std::string> failure = write_export(path, "new", {{"1.png", "small"}, {"2.png", big}});
  // The second picture does not fit; the first picture and the folder made for it are removed
  // again.
  EXPECT_EQ(failure, small.path() + "/notes.assets/2.png: no space left on device");
  EXPECT_EQ(list_names(small.path()), "notes.md");

  // Here the pictures fit but the text after them does not, and the pictures and folder are
  // removed again.
  failure = write_export(path, big, {{"1.png", "small"}, {"2.png", "also small"}});
  EXPECT_EQ(failure, path + ": no space left on device");
  EXPECT_EQ(list_names(small.path()), "notes.md");
  EXPECT_EQ(read_file(path), "old export");

  // Pictures an earlier export left are the user's files now; a failed export keeps them.
  ASSERT_EQ(write_export(path, "fits", {{"1.png", "small"}}), std::nullopt);
  // The folder already exists from the export before; the failed export removes 3.png, which it
  // added, but keeps 1.png.
  failure = write_export(path, big, {{"1.png", "smaller"}, {"3.png", "new"}});
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(list_names(small.path() + "/notes.assets"), "1.png");
  EXPECT_EQ(read_file(path), "fits");
#endif
}

TEST(FolderOperations, ListCopyRenameCreateRemoveAndTest) {
#ifdef _WIN32
  GTEST_SKIP() << kPosixListing;
#else
  TempFolder folder;
  write_file(folder / "b.txt", "bee");
  // Passing true makes the missing parent a as well as deep.
  ASSERT_FALSE(create_folder(folder / "a/deep", true).failed());
  ASSERT_EQ(::symlink("b.txt", (folder / "c").c_str()), 0);

  const Outcome listed = list_folder(folder.path());
  ASSERT_FALSE(listed.failed()) << listed.data;
  // The listing is sorted by name; the link c reports isFile from its target and isSymlink for
  // itself.
  EXPECT_EQ(listed.value.dump(), R"([{"name":"a","isDirectory":true,"isFile":false,"isSymlink":false},)"
                                 R"({"name":"b.txt","isDirectory":false,"isFile":true,"isSymlink":false},)"
                                 R"({"name":"c","isDirectory":false,"isFile":true,"isSymlink":true}])");

  EXPECT_FALSE(copy_file(folder / "b.txt", folder / "a/copy.txt").failed());
  EXPECT_EQ(read_file(folder / "a/copy.txt"), "bee");
  EXPECT_FALSE(rename(folder / "a/copy.txt", folder / "a/moved.txt").failed());
  // exists answers through value as a JSON boolean rather than through data.
  EXPECT_EQ(exists(folder / "a/copy.txt").value, json::Value(false));
  EXPECT_EQ(exists(folder / "a/moved.txt").value, json::Value(true));

  // With false, an existing folder is a failure and a non-empty folder is not removed.
  EXPECT_EQ(create_folder(folder / "a", false).data, folder / "a" + ": file exists");
  EXPECT_EQ(remove_folder(folder / "a", false).data, folder / "a" + ": directory not empty");
  // remove_folder refuses a file even when asked to remove recursively.
  EXPECT_EQ(remove_folder(folder / "b.txt", true).data, folder / "b.txt" + ": not a directory");
  EXPECT_FALSE(remove_folder(folder / "a", true).failed());
  EXPECT_FALSE(remove_file(folder / "c").failed());
  EXPECT_EQ(read_file(folder / "b.txt"), "bee");  // removing the link left its target
  // These texts are written out rather than taken from failure_texts.h, since this test runs on
  // Linux only.
  EXPECT_EQ(remove_file(folder / "c").data, folder / "c" + ": no such file or directory");
  EXPECT_EQ(list_folder(folder / "nothing").data, folder / "nothing" + ": no such file or directory");
  EXPECT_EQ(list_names(folder.path()), "b.txt");
#endif
}

}  // namespace
}  // namespace velto::bridge::files
