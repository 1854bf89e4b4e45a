#include "bridge/recovery_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "small_tmpfs.h"
#include "temp_folder.h"

namespace velto::bridge::recovery {
namespace {

using testing::list_names;
using testing::read_file;
using testing::SmallTmpfs;
using testing::TempFolder;
using testing::write_file;

mode_t mode_of(const std::string& path) {
  struct stat st;
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

std::vector<Listing> listed(Store& store) {
  std::vector<Listing> copies;
  EXPECT_EQ(store.list(copies), std::nullopt);
  return copies;
}

std::vector<std::string> ids_of(const std::vector<Listing>& copies) {
  std::vector<std::string> ids;
  for (const Listing& copy : copies) ids.push_back(copy.id);
  return ids;
}

// A clock that says what the test tells it.
Store::Clock at(const int64_t& now) {
  return [&now] { return now; };
}

TEST(RecoveryStore, KeepsOneOwnerOnlyCopyPerInstanceInAPrivateFolder) {
  TempFolder home;
  const std::string folder = home / "state/velto-editor/recovery";
  Store store(folder);
  ASSERT_TRUE(is_copy_id(store.id())) << store.id();
  EXPECT_FALSE(std::filesystem::exists(home / "state")) << "made before anything is kept";

  ASSERT_EQ(store.save("[{\"type\":\"meta\"}]", "/home/ann/draft.article"), std::nullopt);
  for (const std::string& made : {home / "state", home / "state/velto-editor", folder}) {
    EXPECT_EQ(mode_of(made), 0700u) << made;
  }
  const std::string copy = folder + "/" + store.id() + ".copy";
  EXPECT_EQ(mode_of(copy), 0600u);
  EXPECT_EQ(list_names(folder), store.id() + ".copy " + store.id() + ".lock");

  // Someone opened the folder and the copy up: the next save closes both again, and
  // replaces the copy rather than adding one.
  ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(copy.c_str(), 0644), 0);
  ASSERT_EQ(store.save("second\nline", std::nullopt), std::nullopt);
  EXPECT_EQ(mode_of(folder), 0700u);
  EXPECT_EQ(mode_of(copy), 0600u);
  EXPECT_EQ(list_names(folder), store.id() + ".copy " + store.id() + ".lock");
  EXPECT_NE(read_file(copy).find("\nsecond\nline"), std::string::npos);

  // A second window beside it has its own copy.
  Store other(folder);
  EXPECT_NE(other.id(), store.id());
  ASSERT_EQ(other.save("other", std::nullopt), std::nullopt);
  EXPECT_NE(read_file(copy).find("\nsecond\nline"), std::string::npos);

  // clear() takes the copy and its lock away, and may be called with nothing to clear.
  EXPECT_EQ(store.clear(), std::nullopt);
  EXPECT_EQ(store.clear(), std::nullopt);
  EXPECT_EQ(list_names(folder), other.id() + ".copy " + other.id() + ".lock");
}

TEST(RecoveryStore, ListsOnlyCopiesOfEndedInstancesNewestFirst) {
  TempFolder folder;
  int64_t now = 1'700'000'000'000;
  auto ended_early = std::make_unique<Store>(folder.path(), at(now));
  auto ended_late = std::make_unique<Store>(folder.path(), at(now));
  Store running(folder.path(), at(now));
  Store caller(folder.path(), at(now));

  ASSERT_EQ(ended_early->save("early", "/home/ann/notes/early.article"), std::nullopt);
  now += 5000;
  ASSERT_EQ(ended_late->save("late", std::nullopt), std::nullopt);
  ASSERT_EQ(running.save("running", "/home/ann/running.article"), std::nullopt);
  ASSERT_EQ(caller.save("own", "/home/ann/own.article"), std::nullopt);
  const std::string early_id = ended_early->id();
  const std::string late_id = ended_late->id();
  // Neither is offered while its instance runs.
  EXPECT_TRUE(listed(caller).empty());

  ended_early.reset();
  ended_late.reset();
  // Files that are not copies, or damaged ones, are never offered.
  write_file(folder / "0123456789abcdef.copy", "no header here");
  write_file(folder / "notes.copy", "{\"format\":\"velto-recovery-1\",\"path\":null,\"time\":1}\n[]");
  const std::vector<Listing> copies = listed(caller);
  ASSERT_EQ(ids_of(copies), (std::vector<std::string>{late_id, early_id}));
  EXPECT_EQ(copies[0].path, std::nullopt);
  EXPECT_EQ(copies[0].name, "Untitled");
  EXPECT_EQ(copies[0].time, now);
  EXPECT_EQ(copies[1].path, "/home/ann/notes/early.article");
  EXPECT_EQ(copies[1].name, "early.article");
  EXPECT_EQ(copies[1].time, now - 5000);
  // The running instance, as it lists, sees the same two and not the caller's.
  EXPECT_EQ(ids_of(listed(running)), (std::vector<std::string>{late_id, early_id}));
}

// The real case: the program is killed. The kernel drops its lock, and its copy is
// offered; while it still runs, another process leaves the copy alone.
TEST(RecoveryStore, ACopyIsOfferedOnceItsProcessIsKilled) {
  TempFolder folder;
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(ready[0]);
    Store store(folder.path());
    const bool saved = !store.save("unsaved work", "/home/ann/draft.article");
    const std::string id = saved ? store.id() : std::string(16, '-');
    (void)!::write(ready[1], id.data(), id.size());
    ::pause();
    std::_Exit(0);
  }
  // Whatever fails below, the child does not outlive the test.
  struct Reaper {
    pid_t pid;
    ~Reaper() {
      if (pid <= 0) return;
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  } reaper{child};
  ::close(ready[1]);
  std::string id(16, '\0');
  ASSERT_EQ(::read(ready[0], id.data(), id.size()), 16);
  ::close(ready[0]);
  ASSERT_TRUE(is_copy_id(id)) << "the child could not save";

  Store caller(folder.path());
  EXPECT_TRUE(listed(caller).empty());
  Copy copy;
  EXPECT_EQ(caller.open(id, copy), "the recovery copy " + id + " belongs to a window that is still open");

  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  reaper.pid = 0;
  const std::vector<Listing> copies = listed(caller);
  ASSERT_EQ(ids_of(copies), std::vector<std::string>{id});
  EXPECT_EQ(copies[0].name, "draft.article");
  ASSERT_EQ(caller.open(id, copy), std::nullopt);
  EXPECT_EQ(copy.text, "unsaved work");
}

TEST(RecoveryStore, OpenTakesTheCopyOverSoClearAndSaveReplaceIt) {
  TempFolder folder;
  auto ended = std::make_unique<Store>(folder.path());
  ASSERT_EQ(ended->save("{\"a\":\"caf\xC3\xA9\"}\nline two", "/home/ann/draft.article"), std::nullopt);
  const std::string id = ended->id();
  ended.reset();

  Store taker(folder.path());
  ASSERT_EQ(taker.save("the taker's own", std::nullopt), std::nullopt);
  const std::string own = taker.id();
  Copy copy;
  ASSERT_EQ(taker.open(id, copy), std::nullopt);
  EXPECT_EQ(copy.path, "/home/ann/draft.article");
  EXPECT_EQ(copy.text, "{\"a\":\"caf\xC3\xA9\"}\nline two");
  EXPECT_EQ(taker.id(), id);
  // One copy per instance: the one it had went.
  EXPECT_EQ(list_names(folder.path()), id + ".copy " + id + ".lock");

  // Now it is a running instance's copy: nobody else is offered it or can take it.
  Store third(folder.path());
  EXPECT_TRUE(listed(third).empty());
  EXPECT_EQ(third.open(id, copy), "the recovery copy " + id + " belongs to a window that is still open");

  ASSERT_EQ(taker.save("edited", "/home/ann/draft.article"), std::nullopt);
  EXPECT_EQ(list_names(folder.path()), id + ".copy " + id + ".lock");
  EXPECT_EQ(read_file(folder / id + ".copy").substr(read_file(folder / id + ".copy").find('\n') + 1), "edited");
  EXPECT_EQ(taker.clear(), std::nullopt);
  EXPECT_EQ(list_names(folder.path()), "");

  // Ids that name nothing, or could name anything else.
  for (const std::string& wrong : {own, std::string("../../etc/passwd"), std::string(""), id}) {
    const std::optional<std::string> failure = third.open(wrong, copy);
    ASSERT_TRUE(failure.has_value()) << wrong;
    EXPECT_EQ(failure->rfind("there is no recovery copy", 0), 0u) << *failure;
  }
}

// A lock file alone is what a program leaves that ended between taking its lock and
// writing its first copy; once nobody holds it, a listing clears it away.
TEST(RecoveryStore, ListingClearsLockFilesThatNobodyHoldsAndNoCopyNeeds) {
  TempFolder folder;
  const std::string held_path = folder / "aaaaaaaaaaaaaaaa.lock";
  InstanceLock held;
  ASSERT_EQ(held.take(held_path, nullptr), InstanceLock::Outcome::Taken);
  write_file(folder / "bbbbbbbbbbbbbbbb.lock", "");
  Store store(folder.path());
  EXPECT_TRUE(listed(store).empty());
  EXPECT_EQ(list_names(folder.path()), "aaaaaaaaaaaaaaaa.lock");
  held.release();
  EXPECT_TRUE(listed(store).empty());
  EXPECT_EQ(list_names(folder.path()), "");
}

// The disk fills up while a copy is written: the previous copy stays whole, and the
// program that wrote it is still offered that one.
TEST(RecoveryStore, AFailedWriteLeavesThePreviousCopyWhole) {
  TempFolder folder;
  SmallTmpfs small(folder / "small");
  if (!small.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root (CAP_SYS_ADMIN); the disk-full case is not tested";
  auto store = std::make_unique<Store>(small.path());
  ASSERT_EQ(store->save("the last good copy", "/home/ann/draft.article"), std::nullopt);
  const std::string id = store->id();
  const std::optional<std::string> failure = store->save(std::string(200000, 'x'), "/home/ann/draft.article");
  ASSERT_TRUE(failure.has_value());
  EXPECT_NE(failure->find("no space left on device"), std::string::npos) << *failure;
  EXPECT_EQ(list_names(small.path()), id + ".copy " + id + ".lock");
  store.reset();

  Store next(small.path());
  Copy copy;
  ASSERT_EQ(ids_of(listed(next)), std::vector<std::string>{id});
  ASSERT_EQ(next.open(id, copy), std::nullopt);
  EXPECT_EQ(copy.text, "the last good copy");
}

TEST(RecoveryStore, FailsWithAReasonWhereTheFolderCannotBeMade) {
  TempFolder folder;
  write_file(folder / "file", "in the way");
  Store store(folder / "file/recovery");
  EXPECT_EQ(store.save("text", std::nullopt), folder / "file/recovery" + ": not a directory");
  std::vector<Listing> copies;
  EXPECT_EQ(store.list(copies), std::nullopt);
  EXPECT_TRUE(copies.empty());
  EXPECT_EQ(read_file(folder / "file"), "in the way");
}

// Sets the environment variable `name` to `value`, or unsets it for nullopt.
void put_env(const char* name, const std::optional<std::string>& value) {
  if (value) {
    ::setenv(name, value->c_str(), 1);
  } else {
    ::unsetenv(name);
  }
}

std::optional<std::string> get_env(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

TEST(RecoveryStore, TheFolderFollowsTheXdgStateHome) {
  const std::optional<std::string> saved_state = get_env("XDG_STATE_HOME");
  const std::optional<std::string> saved_home = get_env("HOME");
  struct Case {
    std::optional<std::string> state;
    std::string folder;
  };
  const Case cases[] = {
      {"/var/state", "/var/state/velto-editor/recovery"},
      {"/var/state/", "/var/state/velto-editor/recovery"},
      {"relative/state", "/home/ann/.local/state/velto-editor/recovery"},  // invalid, ignored
      {"", "/home/ann/.local/state/velto-editor/recovery"},
      {std::nullopt, "/home/ann/.local/state/velto-editor/recovery"},
  };
  for (const Case& c : cases) {
    put_env("XDG_STATE_HOME", c.state);
    put_env("HOME", "/home/ann");
    EXPECT_EQ(default_folder(), c.folder) << c.state.value_or("(unset)");
  }
  put_env("XDG_STATE_HOME", saved_state);
  put_env("HOME", saved_home);
}

}  // namespace
}  // namespace velto::bridge::recovery
