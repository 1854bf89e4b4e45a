// The bridge's desktop side: exports with pictures, printing and the recent list as the
// page reaches them through messages, and the rules for files from outside the page.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/spelling.h"
#include "app/start_files.h"
#include "bridge/base64.h"
#include "bridge/bridge.h"
#include "bridge/desktop.h"
#include "temp_folder.h"

namespace velto::bridge {
namespace {

#ifdef _WIN32
// The rows spell paths as POSIX does; the Windows bridge hands them back with backslashes.
constexpr const char* kPosixSpelling = "POSIX paths; the Windows backend answers them spelt with backslashes";
#endif

using testing::list_names;
using testing::read_file;
using testing::TempFolder;
using testing::write_file;

// Dialogs answer at once: an open dialog with `chosen`, anything else closed.
class AnsweringHost : public BridgeHost {
 public:
  // Answers with a one-entry list holding `chosen`, whatever the filters and whether several files
  // may be picked; tests set `chosen` before each pickOpenPath.
  void pick_open_path(const std::vector<FileFilter>&, bool, PathsDone done) override {
    done(std::vector<std::string>{chosen});
  }
  // The save dialog answers nothing, as if the user closed it.
  void pick_save_path(const std::vector<FileFilter>&, PathDone done) override { done(std::nullopt); }
  void show_message(const std::string&, const std::string&, MessageKind, std::function<void()> done) override {
    done();
  }
  // Every yes-or-no question is answered no, and ask_to_save answers Cancel, so no test is carried
  // past a question.
  void ask(const std::string&, const std::string&, Question, std::function<void(bool)> done) override { done(false); }
  void ask_to_save(const std::string&, std::function<void(SaveChoice)> done) override { done(SaveChoice::Cancel); }
  std::optional<std::string> open_in_browser(const std::string&) override { return std::nullopt; }

  // The path the next open dialog hands back.
  std::string chosen;
};

// Stands in for the desktop services, recording each call so tests can check what the bridge asked
// for.
class FakeDesktop : public DesktopHost {
 public:
  // Counts the print and answers at once with `print_outcome`; the first print in
  // PrintAnswersTrueNullOrTheFailure shows that the default-constructed outcome is answered as
  // success.
  void print_page(std::function<void(PrintOutcome)> done) override {
    ++prints;
    done(print_outcome);
  }
  // Appends rather than collecting into a set, so tests see each call in order, repeats included.
  void remember_recent(const std::string& path) override { remembered.push_back(path); }
  // Hands back `recent` exactly as the test set it; dropping missing, non-article and duplicate
  // entries is left to the bridge.
  std::vector<RecentFile> recent_files() override { return recent; }

  int prints = 0;
  PrintOutcome print_outcome;
  std::vector<std::string> remembered;
  std::vector<RecentFile> recent;
};

class DesktopBridgeTest : public ::testing::Test {
 protected:
  // Attached in the constructor so every fixture test's bridge can print and reach the recent
  // list; the `alone` bridge in the print test is built without it.
  DesktopBridgeTest() { bridge_.attach_desktop(desktop_); }

  // The answer's body; every command here answers at once.
  std::string send(const std::string& command, const json::Value& args, std::optional<std::string> payload = {}) {
    // Every request carries id 1, which is why `ok` and `refused` build their expected bodies with
    // id 1.
    json::Value::Object envelope{{"id", 1}, {"command", command}, {"args", args}};
    // Starts as a marker rather than empty, so a command that never answers fails the comparison
    // visibly.
    std::string body = "(no answer)";
    // The lambda writes to `body` by reference, so this only holds because each command here calls
    // back before handle_message returns.
    bridge_.handle_message(json::Value(std::move(envelope)).dump(), Bridge::Payload(payload),
                           [&](Answer answer) { body = answer.body; });
    return body;
  }
  // Built and dumped with the same JSON code as the bridge's answer, so key order and number
  // spelling match exactly.
  static std::string ok(const json::Value& value) {
    return json::Value(json::Value::Object{{"id", 1}, {"ok", true}, {"value", value}}).dump();
  }
  static std::string refused(const std::string& error) {
    return json::Value(json::Value::Object{{"id", 1}, {"ok", false}, {"error", error}}).dump();
  }

  AnsweringHost host_;
  FakeDesktop desktop_;
  // Declared after `host_` and `desktop_`, so both exist when the bridge is built and when the
  // constructor body attaches the desktop.
  Bridge bridge_{host_, {"veltoEditor", "0.1.0"}, nullptr};
};

// The message as bridge.js builds it: each picture's base64 text, in order, then the text.
struct ExportMessage {
  json::Value args;
  std::string payload;
};
// Each picture's `length` counts its base64 characters, not its raw bytes; for example, the 7
// bytes of "picture" become 12 characters, so length is 12.
ExportMessage export_message(const std::string& path, const std::vector<std::pair<std::string, std::string>>& pictures,
                             const std::string& text) {
  json::Value::Array listed;
  std::string payload;
  for (const auto& [name, bytes] : pictures) {
    const std::string digits = base64::encode(bytes);
    // The length goes in as a double because JSON numbers are doubles.
    listed.emplace_back(json::Value::Object{{"name", name}, {"length", static_cast<double>(digits.size())}});
    payload += digits;
  }
  // The text follows the pictures with no separator; the bridge can only split the payload by the
  // listed lengths.
  return {json::Value::Object{{"path", path}, {"pictures", std::move(listed)}}, payload + text};
}

TEST_F(DesktopBridgeTest, AnExportWritesItsPicturesBesideItsText) {
  TempFolder folder;
  const std::string path = folder / "notes.md";
  ASSERT_TRUE(bridge_.grant(path));
  // The length 11 is given explicitly so the string keeps the bytes after the embedded NULs.
  const std::string png = std::string("\x89PNG\r\n\x1A\n\0\0\xFF", 11);
  // At 70000 bytes this picture becomes 93336 base64 characters, since 23334 groups of three bytes
  // each give four characters.
  const std::string jpeg = std::string(70000, '\xD8');
  // Holds a two-byte UTF-8 character, so a valid multi-byte text must pass the UTF-8 check.
  const std::string text = "# Caf\xC3\xA9\n\n![](notes.assets/1.png)\n";
  const ExportMessage message = export_message(path, {{"1.png", png}, {"2.jpg", jpeg}}, text);
  EXPECT_EQ(send("writeExport", message.args, message.payload), ok(nullptr));
  // The assets folder is named after the text file's stem, and it sits beside that file.
  EXPECT_EQ(list_names(folder.path()), "notes.assets notes.md");
  EXPECT_EQ(list_names(folder / "notes.assets"), "1.png 2.jpg");
  EXPECT_TRUE(read_file(folder / "notes.assets/1.png") == png);
  EXPECT_TRUE(read_file(folder / "notes.assets/2.jpg") == jpeg);
  EXPECT_EQ(read_file(path), text);
  // An export is no article: it stays off the recent list.
  EXPECT_TRUE(desktop_.remembered.empty());
}

TEST_F(DesktopBridgeTest, AnExportThatDidNotArriveWholeWritesNothing) {
  TempFolder folder;
  const std::string path = folder / "notes.md";
  ASSERT_TRUE(bridge_.grant(path));
  // The good payload is the 12 base64 characters for "picture" followed by "text", 16 characters
  // in all.
  const ExportMessage good = export_message(path, {{"1.png", "picture"}}, "text");
  // Builds arguments with one picture entry whose length is replaced, keeping the granted path.
  const auto with_length = [&](json::Value length) {
    return json::Value::Object{
        {"path", path}, {"pictures", json::Value::Array{json::Value::Object{{"name", "1.png"}, {"length", length}}}}};
  };
  // One malformed message, the reason it shows in a failure, and the exact error the bridge must
  // answer.
  struct Case {
    const char* what;
    json::Value args;
    std::optional<std::string> payload;
    std::string error;
  };
  // Length 6 falls inside the payload but is not a multiple of four, so it splits the 12-character
  // base64 text partway through.
  const Case cases[] = {
      {"no text", good.args, std::nullopt, "the text to write must be a string"},
      {"longer than the payload", with_length(1000.0), good.payload, "1.png: the picture's bytes did not arrive whole"},
      {"a negative length", with_length(-4.0), good.payload, "1.png: the picture's bytes did not arrive whole"},
      {"half a length", with_length(2.5), good.payload, "1.png: the picture's bytes did not arrive whole"},
      {"a length cutting the base64 text", with_length(6.0), good.payload,
       "1.png: the picture's bytes did not arrive whole"},
      {"no list", json::Value::Object{{"path", path}}, "text", "the pictures must be a list"},
      {"an entry without a name", json::Value::Object{{"path", path}, {"pictures", json::Value::Array{1.0}}}, "text",
       "each picture needs a name and its bytes"},
      {"text that is not UTF-8", good.args, good.payload + "\xFF", path + ": the text is not valid UTF-8"},
      {"a picture name with a folder", export_message(path, {{"../1.png", "x"}}, "").args,
       export_message(path, {{"../1.png", "x"}}, "").payload,
       "../1.png: a picture's name may not hold a separator or a NUL"},
  };
  // Checking that the folder stays empty after each refusal shows that everything is checked
  // before anything, the assets folder included, is written.
  for (const Case& c : cases) {
    EXPECT_EQ(send("writeExport", c.args, c.payload), refused(c.error)) << c.what;
    EXPECT_EQ(list_names(folder.path()), "") << c.what;
  }
  // The path must have been chosen, like every file operation's.
  const ExportMessage elsewhere = export_message(folder / "other.md", {{"1.png", "x"}}, "text");
  EXPECT_EQ(send("writeExport", elsewhere.args, elsewhere.payload), refused("not allowed: " + folder / "other.md"));
  EXPECT_EQ(list_names(folder.path()), "");
}

TEST_F(DesktopBridgeTest, PrintAnswersTrueNullOrTheFailure) {
  EXPECT_EQ(send("print", json::Value::Object{}), ok(true));
  // A cancelled print answers null, not false and not an error.
  desktop_.print_outcome = {PrintOutcome::Kind::Cancelled, {}};
  EXPECT_EQ(send("print", json::Value::Object{}), ok(nullptr));
  // A failed print passes its message through as the error.
  desktop_.print_outcome = {PrintOutcome::Kind::Failed, "Error opening file: read-only file system"};
  EXPECT_EQ(send("print", json::Value::Object{}), refused("Error opening file: read-only file system"));
  // One print per request; the bridge does not retry or skip.
  EXPECT_EQ(desktop_.prints, 3);

  AnsweringHost host;
  // This bridge has no desktop attached, so print must be refused rather than crash.
  Bridge alone(host, {"veltoEditor", "0.1.0"}, nullptr);
  std::string body;
  alone.handle_message(R"({"id":1,"command":"print","args":{}})", [&](Answer a) { body = a.body; });
  EXPECT_EQ(body, refused("printing is not available"));
}

// Articles the user opened or saved go on the recent list; pictures, exports and what
// failed to save do not.
TEST_F(DesktopBridgeTest, OpenedAndSavedArticlesAreRemembered) {
#ifdef _WIN32
  GTEST_SKIP() << kPosixSpelling;
#endif
  TempFolder folder;
  // Opening b.png is not remembered because it is a picture; c.PAGE is remembered because the
  // extension's case does not matter.
  for (const char* name : {"a.article", "b.png", "c.PAGE"}) {
    host_.chosen = folder / name;
    send("pickOpenPath", json::Value::Object{});
  }
  // e.html is not an article, and missing/f.article fails to save because its folder does not
  // exist; neither reaches the recent list.
  for (const char* name : {"d.page", "e.html", "missing/f.article"}) {
    ASSERT_TRUE(bridge_.grant(folder / name));
    // The text "[]" is passed as the payload, not in the args.
    send("writeText", json::Value::Object{{"path", folder / name}}, std::string("[]"));
  }
  EXPECT_EQ(desktop_.remembered,
            (std::vector<std::string>{folder / "a.article", folder / "c.PAGE", folder / "d.page"}));
}

TEST_F(DesktopBridgeTest, TheRecentListShowsExistingArticlesNewestFirstAndGrantsThem) {
#ifdef _WIN32
  GTEST_SKIP() << kPosixSpelling;
#endif
  TempFolder folder;
  // All four files exist; gone.article is never written, so it stands for a file removed after it
  // was listed.
  for (const char* name : {"old.article", "new.page", "picture.png", "twice.article"}) write_file(folder / name, "[]");
  // A folder whose name ends in .article has to be dropped even though it exists.
  std::filesystem::create_directory(folder / "folder.article");
  // clang-format off
  desktop_.recent = {
      {folder / "old.article", 1000},
      {folder / "gone.article", 9000},     // removed since
      {folder / "picture.png", 8000},      // no article
      {folder / "folder.article", 7000},   // a folder
      {folder / "new.page", 5000},
      {folder / "./twice.article", 3000},  // the same file twice, spelt two ways
      {folder / "twice.article", 2000},
      {"relative.article", 6000},          // paths no operation takes
      {folder / "x/../old.article", 6000},
  };
  // clang-format on
  const std::string answer = send("recent.list", json::Value::Object{});
  // The newest-first order is new.page (5000), twice.article (3000), old.article (1000); the two
  // spellings of twice.article merge under the plain path with the newer time, 3000;
  // relative.article and x/../old.article are dropped even though the second names a real file.
  EXPECT_EQ(answer,
            ok(json::Value::Array{
                json::Value::Object{{"path", folder / "new.page"}, {"name", "new.page"}, {"time", 5000}},
                json::Value::Object{{"path", folder / "twice.article"}, {"name", "twice.article"}, {"time", 3000}},
                json::Value::Object{{"path", folder / "old.article"}, {"name", "old.article"}, {"time", 1000}},
            }));
  // An entry of the list is the page's to open; what it left out is not.
  for (const char* name : {"new.page", "twice.article", "old.article"}) EXPECT_TRUE(bridge_.granted(folder / name));
  // Entries the list left out get no grant, so the page cannot open them through the recent list.
  for (const char* name : {"picture.png", "gone.article"}) EXPECT_FALSE(bridge_.granted(folder / name));
}

// Calls recent_articles directly, with no bridge involved.
TEST(RecentArticles, ShowsAtMostEightOfTheNewest) {
#ifdef _WIN32
  GTEST_SKIP() << kPosixSpelling;
#endif
  TempFolder folder;
  std::vector<RecentFile> files;
  for (int i = 1; i <= 10; ++i) {
    // Built step by step: GCC 12 warns wrongly (-Wrestrict) about "a" + to_string(i).
    std::string name = "a";
    name += std::to_string(i);
    name += ".article";
    const std::string path = folder / name;
    write_file(path, "[]");
    // Times rise with i, so a10.article (1000) is the newest.
    files.push_back({path, i * 100});
  }
  const std::vector<RecentFile> shown = recent_articles(files);
  ASSERT_EQ(shown.size(), kRecentShown);
  EXPECT_EQ(shown.front().path, folder / "a10.article");
  // The eight newest run from a10 down to a3, so a1 and a2 are cut.
  EXPECT_EQ(shown.back().path, folder / "a3.article");
}

// Only the extension of the final path part counts: a bare ".article" name, a second extension
// after .article, and a folder named like a page all give Other, and svg is not a Picture.
TEST(KindOfFile, GoesByTheExtensionWhateverItsCase) {
  const std::pair<const char*, FileKind> cases[] = {
      {"/a/notes.article", FileKind::Article},   {"/a/notes.PAGE", FileKind::Article},
      {"/a/p.png", FileKind::Picture},           {"/a/p.JPG", FileKind::Picture},
      {"/a/p.jpeg", FileKind::Picture},          {"/a/p.gif", FileKind::Picture},
      {"/a/p.webp", FileKind::Picture},          {"/a/p.svg", FileKind::Other},
      {"/a/notes.article.txt", FileKind::Other}, {"/a/.article", FileKind::Other},
      {"/a/article", FileKind::Other},           {"/a.page/notes", FileKind::Other},
  };
  for (const auto& [path, kind] : cases) EXPECT_EQ(kind_of_file(path), kind) << path;
}

}  // namespace
}  // namespace velto::bridge

namespace velto::app {
namespace {

#ifdef _WIN32
constexpr const char* kPosixSpelling = "POSIX paths; Windows' own are joined by the Windows path rules";
#endif

// Encodings and modifiers are stripped, so de_DE@euro gives de_DE; de and en are dropped after
// de_AT and en_US in the same list; C, POSIX or an empty list fall back to en_US.
TEST(SpellingLanguages, TakesTheLocalesDictionaryNames) {
  using List = std::vector<std::string>;
  const std::pair<List, List> cases[] = {
      {{"en_US.UTF-8", "en_US", "en.UTF-8", "en", "C"}, {"en_US"}},
      {{"de_DE.UTF-8@euro", "de_DE@euro", "de_DE", "de", "C"}, {"de_DE"}},
      // LANGUAGE=fr:de_AT with two preferences, in order.
      {{"fr", "de_AT.UTF-8", "de_AT", "de", "C"}, {"fr", "de_AT"}},
      {{"C.UTF-8", "C"}, {"en_US"}},
      {{"POSIX"}, {"en_US"}},
      {{}, {"en_US"}},
  };
  for (const auto& [names, languages] : cases) EXPECT_EQ(spelling_languages(names), languages) << names.size();
}

TEST(PathsToOpen, TakesRelativePathsFromTheWorkingFolder) {
#ifdef _WIN32
  GTEST_SKIP() << kPosixSpelling;
#endif
  // Relative paths are joined to the working folder and normalised, so "../b/x.page" becomes
  // "/home/ann/b/x.page"; a doubled slash is collapsed, the empty argument is dropped, and the
  // space in "d e" is kept.
  EXPECT_EQ(paths_to_open({"notes.article", "../b/x.page", "/abs//c.article", "", "./d e.article"}, "/home/ann/docs"),
            (std::vector<std::string>{"/home/ann/docs/notes.article", "/home/ann/b/x.page", "/abs/c.article",
                                      "/home/ann/docs/d e.article"}));
}

// Help still takes the files that follow it, a lone "-" is a file, unknown options are collected
// rather than refused, and "--" makes every later argument a file.
TEST(CommandLine, TakesTheUsualOptionsAndEverythingElseAsFiles) {
#ifdef _WIN32
  GTEST_SKIP() << kPosixSpelling;
#endif
  using List = std::vector<std::string>;
  struct Case {
    List args;
    bool help, version;
    List unknown, paths;
  };
  // clang-format off
  const Case cases[] = {
      {{}, false, false, {}, {}},
      {{"a.article", "-"}, false, false, {}, {"/w/a.article", "/w/-"}},
      {{"--help", "a.article"}, true, false, {}, {"/w/a.article"}},
      {{"-h"}, true, false, {}, {}},
      {{"--version"}, false, true, {}, {}},
      {{"--anything", "-x", "b.page"}, false, false, {"--anything", "-x"}, {"/w/b.page"}},
      {{"--", "--help", "-x.article"}, false, false, {}, {"/w/--help", "/w/-x.article"}},
  };
  // clang-format on
  for (const Case& c : cases) {
    // "/w" is the working folder that every relative path is joined to.
    const StartRequest request = read_command_line(c.args, "/w");
    // A failure is labelled by the case's first argument.
    const std::string shown = c.args.empty() ? "(none)" : c.args.front();
    EXPECT_EQ(request.help, c.help) << shown;
    EXPECT_EQ(request.version, c.version) << shown;
    EXPECT_EQ(request.unknown_options, c.unknown) << shown;
    EXPECT_EQ(request.paths, c.paths) << shown;
  }
}

}  // namespace
}  // namespace velto::app
