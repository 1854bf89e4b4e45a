/*
 * Tests for the bridge that carries the page's messages to the program, driven through a fake
 * platform host. The host records what each dialog was asked and keeps its completion callback, so
 * a test sends a command, sees that no answer came yet, then calls the stored callback to answer
 * as the user would. The fixture builds each envelope as JSON text, optionally followed by a NUL
 * and a payload, hands it to handle_message, and catches the answer in its own fields. A dialog
 * callback may be called only after the command that stored it was sent. Grants from chosen paths
 * decide which file operations get through.
 */
#include "bridge/bridge.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/custom_commands.h"
#include "bridge/path_commands.h"
#include "temp_folder.h"

namespace velto::bridge {
namespace {

using testing::list_names;
using testing::read_file;
using testing::TempFolder;
using testing::write_file;

// Records what the bridge asks of the platform; a test answers the dialogs.
class FakeHost : public BridgeHost {
 public:
  // Keeps the filters, the multiple flag and the callback; the bridge's answer stays pending until
  // a test calls open_done_.
  void pick_open_path(const std::vector<FileFilter>& filters, bool multiple, PathsDone done) override {
    filters_ = filters;
    multiple_ = multiple;
    open_done_ = std::move(done);
  }
  // Like pick_open_path, but for one path; the test answers through save_done_, with nullopt for a
  // cancelled dialog.
  void pick_save_path(const std::vector<FileFilter>& filters, PathDone done) override {
    filters_ = filters;
    save_done_ = std::move(done);
  }
  // Answers at once, so dialog.message is answered before handle_message returns; shown_ holds
  // title, message and the kind's enum value joined by "|", as in "veltoEditor|Hi|2".
  void show_message(const std::string& title, const std::string& message, MessageKind kind,
                    std::function<void()> done) override {
    shown_ = title + "|" + message + "|" + std::to_string(static_cast<int>(kind));
    done();
  }
  // Answers at once and counts each question in asked_, so a test can check the bridge asked
  // exactly once or not at all.
  void ask(const std::string&, const std::string& message, Question question, std::function<void(bool)> done) override {
    shown_ = message;
    ++asked_;
    done(answer_.value_or(question == Question::YesNo));
  }
  // The save-changes question stays open until a test calls save_choice_done_ with a choice.
  void ask_to_save(const std::string& message, std::function<void(SaveChoice)> done) override {
    shown_ = message;
    save_choice_done_ = std::move(done);
  }
  // Records each url and reports no failure; the shell.open test then reads opened_ to see which
  // urls got through.
  std::optional<std::string> open_in_browser(const std::string& url) override {
    opened_.push_back(url);
    return std::nullopt;
  }

  std::vector<FileFilter> filters_;
  bool multiple_ = false;
  PathsDone open_done_;
  PathDone save_done_;
  std::string shown_;
  int asked_ = 0;
  std::optional<bool> answer_;  // what the user answers a question; unset: yes to yes/no, cancel to ok/cancel
  std::vector<std::string> opened_;
  std::function<void(SaveChoice)> save_choice_done_;
};

// Fixture around one bridge and its fake host; tests that need a second bridge build it
// themselves.
class BridgeTest : public ::testing::Test {
 protected:
  // Sends one message the way the page does and returns the answer, or nothing yet.
  std::optional<Answer> send(const std::string& envelope, std::optional<std::string> payload = std::nullopt) {
    // Envelope, one NUL, then the payload bytes, which is how the page sends file text next to its
    // JSON.
    std::string message = envelope;
    if (payload) message += std::string(1, '\0') + *payload;
    // The counter tells whether the callback ran during handle_message; if a dialog is still open
    // it has not, and send returns nothing.
    const int before = answered_;
    // The answer may come later (dialogs), so it lands in the fixture, never in a local.
    bridge_.handle_message(message, [this](Answer a) {
      ++answered_;
      last_ = std::move(a);
    });
    // A copy of last_, so a later answer cannot change what this call returned.
    return answered_ > before ? std::optional<Answer>(last_) : std::nullopt;
  }

  // The JSON answer of a message that is answered at once.
  json::Value call(const std::string& command, const std::string& args = "{}") {
    // The id is always 7 and both command and args are spliced in as raw text, so args must
    // already be valid JSON and a command name with a quote would break the envelope.
    const std::optional<Answer> answer = send(R"({"id":7,"command":")" + command + R"(","args":)" + args + "}");
    EXPECT_TRUE(answer.has_value()) << command;
    // An empty value instead of a crash, so the test goes on and reports its failed expectations.
    if (!answer) return {};
    EXPECT_EQ(answer->content_type, "application/json") << command;
    std::optional<json::Value> value = json::parse(answer->body);
    EXPECT_TRUE(value.has_value()) << answer->body;
    return value.value_or(json::Value());
  }

  std::string error_of(const std::string& command, const std::string& args = "{}") {
    const json::Value answer = call(command, args);
    // Defaulting to true makes an answer without an "ok" field fail here.
    EXPECT_FALSE(answer.find_bool("ok", true)) << command;
    const std::string* error = answer.find_string("error");
    // On a success answer the whole answer text appears in the failure message, since no error
    // string is there to compare.
    return error ? *error : "(no error: " + answer.dump() + ")";
  }

  json::Value value_of(const std::string& command, const std::string& args = "{}") {
    const json::Value answer = call(command, args);
    // Defaulting to false makes an answer without "ok" fail.
    EXPECT_TRUE(answer.find_bool("ok", false)) << command << " " << answer.dump();
    const json::Value* value = answer.find("value");
    // A placeholder string that no expected value equals, so a missing value shows up as a
    // mismatch.
    return value ? *value : json::Value("(no value)");
  }

  FakeHost host_;
  // The app name given here is what app.getName answers and what titles the host's messages
  // ("veltoEditor|Hi|2").
  Bridge bridge_{host_, {"veltoEditor", "0.1.0"}, app::run_custom_command};
  // Written by the answer callback in send; only the latest answer is kept.
  Answer last_;
  int answered_ = 0;
};

// A newline in the name is replaced with a space: "Ann\nBob" must come back containing "Ann Bob"
// and no newline.
TEST_F(BridgeTest, GreetAnswersOneLineWithTheName) {
  const json::Value greeting = value_of("invoke", R"({"command":"greet","args":{"name":"Ann"}})");
  ASSERT_TRUE(greeting.is_string());
  EXPECT_NE(greeting.as_string().find("Ann"), std::string::npos);
  const json::Value two_lines = value_of("invoke", R"({"command":"greet","args":{"name":"Ann\nBob"}})");
  EXPECT_EQ(two_lines.as_string().find('\n'), std::string::npos) << two_lines.as_string();
  EXPECT_NE(two_lines.as_string().find("Ann Bob"), std::string::npos);
}

TEST_F(BridgeTest, RejectionsNameWhatWasWrong) {
  // Missing name, a number for a name, and no args at all: each error names both the command and
  // the argument.
  for (const char* args :
       {R"({"command":"greet","args":{}})", R"({"command":"greet","args":{"name":5}})", R"({"command":"greet"})"}) {
    const std::string error = error_of("invoke", args);
    EXPECT_NE(error.find("greet"), std::string::npos) << error;
    EXPECT_NE(error.find("name"), std::string::npos) << error;
  }
  // An unknown name and a refused family give different messages: window, notification and process
  // operations are named as not allowed, not as unknown.
  EXPECT_EQ(error_of("invoke", R"({"command":"launch","args":{}})"), "command launch not found");
  EXPECT_EQ(error_of("invoke", R"({"command":42})"), "the command name must be a string");
  EXPECT_EQ(error_of("frobnicate"), "command frobnicate not found");
  EXPECT_EQ(error_of("window.close"), "window.close: window operations are not allowed");
  EXPECT_EQ(error_of("notification.send"), "notification.send: notification operations are not allowed");
  EXPECT_EQ(error_of("process.exit"), "process.exit: process operations are not allowed");
  // A null path is treated the same as a missing one.
  EXPECT_EQ(error_of("readText"), "no path was given");
  EXPECT_EQ(error_of("readText", R"({"path":null})"), "no path was given");
  EXPECT_EQ(error_of("readText", R"({"path":3})"), "the argument path must be a string");
  // A ".." component is refused for its own reason, before any grant is looked at.
  EXPECT_EQ(error_of("readText", R"({"path":"/tmp/../etc/shadow"})"),
            "/tmp/../etc/shadow: a path with a \"..\" component is refused");
}

TEST_F(BridgeTest, BadMessagesGetAnAnswerToo) {
  // Text that is not JSON still gets an answer; rfind at offset 0 checks that the error starts
  // with the expected words.
  std::optional<Answer> answer = send("not json");
  ASSERT_TRUE(answer.has_value());
  json::Value value = *json::parse(answer->body);
  EXPECT_FALSE(value.find_bool("ok", true));
  EXPECT_EQ(value.find_string("error")->rfind("the message is not JSON", 0), 0u);

  answer = send(R"({"id":3,"args":{}})");
  value = *json::parse(answer->body);
  // The id is carried back even when no command is named, and the dump shows the field order id,
  // ok, error.
  EXPECT_EQ(value.dump(), R"({"id":3,"ok":false,"error":"the message names no command"})");
}

TEST_F(BridgeTest, FileContentsTravelAsTheirOwnBytes) {
  TempFolder folder;
  // 10 bytes: a three-byte BOM, "caf", a two-byte "é", a NUL and "z"; the explicit length keeps
  // the NUL and the "z", which the literal alone would drop at 8 bytes.
  const std::string bytes = std::string(
      "\xEF\xBB\xBF"
      "caf\xC3\xA9\0z",
      10);
  write_file(folder / "a.txt", bytes);
  write_file(folder / "b.bin", "\xFF\x00\x01");
  // Without a grant each read below would be refused as "not allowed".
  for (const char* name : {"a.txt", "b.bin"}) ASSERT_TRUE(bridge_.grant(folder / name));

  std::optional<Answer> answer = send(R"({"id":1,"command":"readText","args":{"path":")" + folder / "a.txt" + "\"}}");
  ASSERT_TRUE(answer.has_value());
  // readText answers the raw bytes with kTextType rather than a JSON envelope, so the BOM and the
  // NUL arrive untouched.
  EXPECT_EQ(answer->content_type, kTextType);
  EXPECT_TRUE(answer->body == bytes);

  answer = send(R"({"id":2,"command":"readBytes","args":{"path":")" + folder / "b.bin" + "\"}}");
  EXPECT_EQ(answer->content_type, "application/octet-stream");
  EXPECT_EQ(answer->body, read_file(folder / "b.bin"));
  // readBytes gave these bytes back above, but readText refuses them because they are not UTF-8.
  EXPECT_EQ(error_of("readText", R"({"path":")" + folder / "b.bin" + "\"}"),
            folder / "b.bin" + ": the file is not valid UTF-8 text");
}

TEST_F(BridgeTest, WriteTextWritesThePayloadAndRefusesWhatIsNotUtf8) {
  TempFolder folder;
  const std::string path = folder / "out.article";
  ASSERT_TRUE(bridge_.grant(path));
  const std::string text = "[{\"type\":\"meta\",\"title\":\"Caf\xC3\xA9\"}]";
  // The text goes as the payload after the NUL, not inside args.
  std::optional<Answer> answer = send(R"({"id":4,"command":"writeText","args":{"path":")" + path + "\"}}", text);
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->body, R"({"id":4,"ok":true,"value":null})");
  EXPECT_EQ(read_file(path), text);

  answer = send(R"({"id":5,"command":"writeText","args":{"path":")" + path + "\"}}", "bad \xFF");
  // A refused write leaves the file's earlier content, as the next line checks.
  EXPECT_EQ(answer->body, R"({"id":5,"ok":false,"error":")" + path + R"(: the text is not valid UTF-8"})");
  EXPECT_EQ(read_file(path), text);
  EXPECT_EQ(error_of("writeText", R"({"path":null})"), "no path was given");

  // A message that carries no text at all leaves the file as it was, while an empty text
  // empties it; the file channel hands the payload over apart from the envelope.
  EXPECT_EQ(error_of("writeText", R"({"path":")" + path + "\"}"), "the text to write must be a string");
  EXPECT_EQ(read_file(path), text);
  int answers = 0;
  const std::string envelope = R"({"id":6,"command":"writeText","args":{"path":")" + path + "\"}}";
  // An empty payload given explicitly, unlike a message with no payload at all: it is written as
  // empty text, and the answer comes once, at once.
  bridge_.handle_message(envelope, std::string_view(), [&](Answer a) {
    ++answers;
    EXPECT_EQ(a.body, R"({"id":6,"ok":true,"value":null})");
  });
  EXPECT_EQ(answers, 1);
  EXPECT_EQ(read_file(path), "");
}

TEST_F(BridgeTest, SaveDialogAddsTheDefaultExtensionOnlyWhenTheNameHasNone) {
  // A leading dot in ".article" is dropped and the entry without a name or extensions is left out,
  // so the host sees two filters.
  const std::string filters = R"({"filters":[{"name":"Article","extensions":[".article","page"]},)"
                              R"({"name":"Text","extensions":["txt"]}, {"bogus":1}]})";
  // The first extension of the first filter is the default; a dot in a folder name ("v1.2") does
  // not count as an extension, and neither does the leading dot of ".hidden".
  const std::pair<const char*, json::Value> cases[] = {
      {"/home/u/draft", "/home/u/draft.article"},
      {"/home/u/draft.page", "/home/u/draft.page"},
      {"/home/u/v1.2/draft", "/home/u/v1.2/draft.article"},
      {"/home/u/.hidden", "/home/u/.hidden.article"},
  };
  for (const auto& [chosen, expected] : cases) {
    std::optional<Answer> answer = send(R"({"id":9,"command":"pickSavePath","args":)" + filters + "}");
    // No answer may come before the dialog closes.
    EXPECT_FALSE(answer.has_value()) << "answered before the dialog closed";
    ASSERT_EQ(host_.filters_.size(), 2u);
    EXPECT_EQ(host_.filters_[0].name, "Article");
    EXPECT_EQ(host_.filters_[0].extensions, (std::vector<std::string>{"article", "page"}));
    // The user's choice; the bridge's answer arrives in last_ through send's callback.
    host_.save_done_(chosen);
    EXPECT_EQ(json::parse(last_.body)->find("value")->dump(), expected.dump()) << chosen;
  }
  send(R"({"id":10,"command":"pickSavePath","args":)" + filters + "}");
  // A cancelled dialog answers null.
  host_.save_done_(std::nullopt);
  EXPECT_EQ(last_.body, R"({"id":10,"ok":true,"value":null})");
}

// The dialog only asked about the name as typed; the name with the extension added is
// asked about before an existing file is replaced.
TEST_F(BridgeTest, SaveDialogAsksBeforeTheAddedExtensionReplacesAFile) {
  TempFolder folder;
  // Existing targets, so an added extension would replace a file unless the user agrees.
  write_file(folder / "draft.article", "kept");
  write_file(folder / "caf\xC3\xA9.article", "kept");
  const std::string filters = R"({"filters":[{"name":"Article","extensions":["article"]}]})";
  struct Case {
    std::string chosen;
    std::optional<bool> answer;
    json::Value expected;
    int asked;
  };
  // A question is asked only when an extension was added and the resulting file exists; "fresh"
  // has no file and "draft.article" was typed whole, so the dialog itself covered it.
  const Case cases[] = {
      {folder / "caf\xC3\xA9", false, json::Value(), 1},  // a name beyond ASCII is found too
      {folder / "draft", true, json::Value(folder / "draft.article"), 1},
      {folder / "draft", false, json::Value(), 1},
      {folder / "draft.article", std::nullopt, json::Value(folder / "draft.article"), 0},  // the dialog asked
      {folder / "fresh", std::nullopt, json::Value(folder / "fresh.article"), 0},
  };
  for (const Case& c : cases) {
    // Reset for each case, since asked_ and answer_ carry over from the previous one.
    host_.asked_ = 0;
    host_.answer_ = c.answer;
    send(R"({"id":11,"command":"pickSavePath","args":)" + filters + "}");
    host_.save_done_(c.chosen);
    EXPECT_EQ(json::parse(last_.body)->find("value")->dump(), c.expected.dump()) << c.chosen;
    EXPECT_EQ(host_.asked_, c.asked) << c.chosen;
  }
  // shown_ keeps the message of the last question asked, which names the file with the added
  // extension.
  EXPECT_NE(host_.shown_.find("draft.article"), std::string::npos) << host_.shown_;
  // Declining or accepting here only decides the answer; no file is written by pickSavePath.
  EXPECT_EQ(read_file(folder / "draft.article"), "kept");
}

TEST_F(BridgeTest, OpenDialogAnswersAPathAListOrNull) {
  // Without multiple the answer is one path string rather than a list.
  send(R"({"id":1,"command":"pickOpenPath","args":{"multiple":false,"filters":[]}})");
  EXPECT_FALSE(host_.multiple_);
  host_.open_done_(std::vector<std::string>{"/a/b.article"});
  EXPECT_EQ(last_.body, R"({"id":1,"ok":true,"value":"/a/b.article"})");

  send(R"({"id":2,"command":"pickOpenPath","args":{"multiple":true}})");
  EXPECT_TRUE(host_.multiple_);
  host_.open_done_(std::vector<std::string>{"/a", "/b"});
  EXPECT_EQ(last_.body, R"({"id":2,"ok":true,"value":["/a","/b"]})");

  send(R"({"id":3,"command":"pickOpenPath","args":{}})");
  // A cancelled open dialog answers null.
  host_.open_done_(std::nullopt);
  EXPECT_EQ(last_.body, R"({"id":3,"ok":true,"value":null})");
}

// The page's file operations reach only the paths the user chose; everything else is
// refused with the same text, whichever operation asks and whatever the path holds.
TEST_F(BridgeTest, FileOperationsReachOnlyThePathsTheUserChose) {
#ifdef _WIN32
  // Skipped on Windows because the cases below use POSIX paths.
  GTEST_SKIP() << "POSIX paths (/proc, /home, /root); the grant rules are the same code for Windows paths";
#endif
  TempFolder folder;
  const std::string chosen = folder / "chosen.article";
  write_file(chosen, "chosen");
  write_file(folder / "beside.txt", "beside");
  ASSERT_TRUE(bridge_.grant(chosen));
  // Arguments are built through json::Value, so the temporary folder's path is escaped as JSON
  // needs.
  const auto path = [](const std::string& p) { return json::Value(json::Value::Object{{"path", p}}).dump(); };
  const auto move = [](const std::string& from, const std::string& to) {
    return json::Value(json::Value::Object{{"from", from}, {"to", to}}).dump();
  };
  const auto removal = [](const std::string& p) {
    return json::Value(json::Value::Object{{"path", p}, {"recursive", true}}).dump();
  };
  struct Case {
    const char* command;
    std::string args;
    std::string refused;
  };
  // For two-path commands the refusal names whichever end is not granted: copying beside.txt names
  // the source, copying to copy.txt names the target. The folder of a chosen file is not granted
  // either.
  const Case cases[] = {
      {"readText", path("/proc/self/environ"), "/proc/self/environ"},
      {"readBytes", path("/proc/self/environ"), "/proc/self/environ"},
      {"readText", path(folder / "beside.txt"), folder / "beside.txt"},
      {"writeText", path(folder / "beside.txt"), folder / "beside.txt"},
      {"fs.readDir", path("/root"), "/root"},
      {"fs.readDir", path(folder.path()), folder.path()},  // the folder of a chosen file
      {"fs.removeDir", removal(folder.path()), folder.path()},
      {"fs.createDir", path(folder / "new"), folder / "new"},
      {"fs.removeFile", path(folder / "beside.txt"), folder / "beside.txt"},
      {"fs.exists", path("/root/.bashrc"), "/root/.bashrc"},
      {"fs.copyFile", move(folder / "beside.txt", chosen), folder / "beside.txt"},
      {"fs.copyFile", move(chosen, folder / "copy.txt"), folder / "copy.txt"},
      {"fs.rename", move(chosen, folder / "moved.article"), folder / "moved.article"},
      {"fs.rename", move(folder / "beside.txt", chosen), folder / "beside.txt"},
  };
  for (const Case& c : cases) {
    // Each message carries a payload, so writeText would have had something to write.
    std::optional<Answer> answer =
        send(R"({"id":1,"command":")" + std::string(c.command) + R"(","args":)" + c.args + "}", std::string("written"));
    ASSERT_TRUE(answer.has_value()) << c.command;
    // Every refusal has the same text apart from the path; the id is built as the number 1 so the
    // dump matches the answer's body.
    EXPECT_EQ(
        answer->body,
        json::Value(json::Value::Object{{"id", 1.0}, {"ok", false}, {"error", "not allowed: " + c.refused}}).dump())
        << c.command << " " << c.args;
  }
  // Nothing was created, removed, renamed or overwritten by any refused operation.
  EXPECT_EQ(list_names(folder.path()), "beside.txt chosen.article");
  EXPECT_EQ(read_file(chosen), "chosen");
  EXPECT_EQ(read_file(folder / "beside.txt"), "beside");

  // A malformed path keeps its own reason.
  EXPECT_EQ(error_of("readText", path("notes.txt")), "notes.txt: the path is not absolute");
  EXPECT_EQ(error_of("readText", path(folder / "x/../chosen.article")),
            folder / "x/../chosen.article" + ": a path with a \"..\" component is refused");

  // The chosen file itself, however it is spelt.
  EXPECT_EQ(value_of("fs.exists", path(chosen)), json::Value(true));
  // A double slash and a "." component normalise to the granted path.
  EXPECT_EQ(value_of("fs.exists", path(folder.path() + "//./chosen.article")), json::Value(true));
  // readText answers the file's bytes as the raw body.
  EXPECT_EQ(send(R"({"id":2,"command":"readText","args":)" + path(chosen) + "}")->body, "chosen");
}

// Granting is only for paths an operation would take, normalised the same way.
TEST_F(BridgeTest, GrantNormalisesAndRefusesWhatNoOperationTakes) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX paths (/proc, /home, /root); the grant rules are the same code for Windows paths";
#endif
  // The grant is stored normalised: the plain form and a trailing-slash form match, but the
  // parent, a path inside and a longer sibling name do not.
  EXPECT_TRUE(bridge_.grant("/home/ann//notes/./draft.article"));
  EXPECT_TRUE(bridge_.granted("/home/ann/notes/draft.article"));
  EXPECT_TRUE(bridge_.granted("/home/ann/notes//draft.article/"));
  EXPECT_FALSE(bridge_.granted("/home/ann/notes"));
  EXPECT_FALSE(bridge_.granted("/home/ann/notes/draft.article/inner"));
  EXPECT_FALSE(bridge_.granted("/home/ann/notes/draft.article.bak"));
  // The explicit length keeps the NUL in the last path; empty, relative, ".." and NUL paths are
  // all refused.
  const std::string refused_paths[] = {"", "draft.article", "/home/ann/../bob/draft.article", std::string("/a\0b", 4)};
  for (const std::string& refused : refused_paths) {
    EXPECT_FALSE(bridge_.grant(refused)) << refused;
  }
  // The ".." path was refused, so the place it points at got no grant.
  EXPECT_FALSE(bridge_.granted("/home/bob/draft.article"));
}

// What the user picks in a dialog is granted: every path of an open dialog's answer, and
// the name a save will really use, once the user has agreed to it.
TEST_F(BridgeTest, DialogAnswersAreGranted) {
  TempFolder folder;
  write_file(folder / "taken.article", "kept");
  send(R"({"id":1,"command":"pickOpenPath","args":{"multiple":true}})");
  // Every path an open dialog answers is granted, whatever its extension; a cancel grants nothing.
  host_.open_done_(std::vector<std::string>{folder / "a.article", folder / "b.png"});
  send(R"({"id":2,"command":"pickOpenPath","args":{}})");
  host_.open_done_(std::vector<std::string>{folder / "c.page"});
  send(R"({"id":3,"command":"pickOpenPath","args":{}})");
  host_.open_done_(std::nullopt);

  const std::string filters = R"({"filters":[{"name":"Article","extensions":["article"]}]})";
  send(R"({"id":4,"command":"pickSavePath","args":)" + filters + "}");
  // The grant goes to the name with the added extension, not the name as typed.
  host_.save_done_(folder / "typed");  // saved as typed.article
  // Stays false for the later sends too; only the taken case asks a question.
  host_.answer_ = false;
  send(R"({"id":5,"command":"pickSavePath","args":)" + filters + "}");
  host_.save_done_(folder / "taken");  // taken.article exists, and the user declines
  send(R"({"id":6,"command":"pickSavePath","args":)" + filters + "}");
  host_.save_done_(std::nullopt);

  for (const char* name : {"a.article", "b.png", "c.page", "typed.article"}) {
    EXPECT_TRUE(bridge_.granted(folder / name)) << name;
  }
  // Neither the typed names nor the declined "taken.article" are granted, and the folder is not
  // granted by its files.
  for (const char* name : {"typed", "taken", "taken.article"}) EXPECT_FALSE(bridge_.granted(folder / name)) << name;
  EXPECT_FALSE(bridge_.granted(folder.path()));
  EXPECT_EQ(read_file(folder / "taken.article"), "kept");
}

// A relative path resolves against the process's current folder, read the platform's way.
TEST_F(BridgeTest, ResolveStartsAtTheCurrentFolder) {
  // Relative parts resolve to an absolute path ending in "notes/a.page".
  const json::Value resolved = value_of("path.resolve", R"({"paths":["notes","a.page"]})");
  ASSERT_TRUE(resolved.is_string()) << resolved.dump();
  EXPECT_TRUE(paths::is_absolute(resolved.as_string())) << resolved.as_string();
  EXPECT_EQ(paths::basename(paths::dirname(resolved.as_string())), "notes");
  EXPECT_EQ(paths::basename(resolved.as_string()), "a.page");
}

TEST_F(BridgeTest, OtherFamiliesAnswer) {
  EXPECT_EQ(value_of("app.getName"), json::Value("veltoEditor"));
  EXPECT_EQ(value_of("app.getVersion"), json::Value("0.1.0"));
#ifdef _WIN32
  // "../b" cancels "/a"; Windows uses its own separator.
  EXPECT_EQ(value_of("path.join", R"({"paths":["/a","../b","c.txt"]})"), json::Value("\\b\\c.txt"));
#else
  EXPECT_EQ(value_of("path.join", R"({"paths":["/a","../b","c.txt"]})"), json::Value("/b/c.txt"));
#endif
  // The given extension is cut from the base name.
  EXPECT_EQ(value_of("path.basename", R"({"path":"/a/b.page","ext":".page"})"), json::Value("b"));
  EXPECT_EQ(error_of("path.join", R"({"paths":["/a",1]})"), "the argument paths must be a list of strings");
  // event.emit answers the event name and payload as given.
  EXPECT_EQ(value_of("event.emit", R"({"event":"saved","payload":{"n":1}})").dump(),
            R"({"event":"saved","payload":{"n":1}})");
  EXPECT_EQ(error_of("event.emit", R"({"event":""})"), "an event needs a name");
  // With no set answer the fake host says no to ok/cancel and yes to yes/no, so confirm gives
  // false and ask gives true.
  EXPECT_EQ(value_of("dialog.confirm", R"({"message":"Sure?"})"), json::Value(false));
  EXPECT_EQ(value_of("dialog.ask", R"({"message":"Sure?"})"), json::Value(true));
  EXPECT_EQ(value_of("dialog.message", R"({"message":"Hi","kind":"error"})"), json::Value(nullptr));
  // The error kind reaches the host as its enum value, 2, with the app name as title.
  EXPECT_EQ(host_.shown_, "veltoEditor|Hi|2");

  // Other schemes are refused, as are an uppercase scheme and a leading space, so the scheme
  // comparison is exact.
  for (const char* url : {"javascript:alert(1)", "file:///etc/passwd", "velto://app/", "HTTP://x", " https://x"}) {
    EXPECT_NE(error_of("shell.open", json::Value(json::Value::Object{{"url", url}}).dump()).find("only http"),
              std::string::npos)
        << url;
  }
  // No refused url reached the host.
  EXPECT_TRUE(host_.opened_.empty());
  EXPECT_EQ(value_of("shell.open", R"({"url":"https://example.org/a?b"})"), json::Value(nullptr));
  EXPECT_EQ(host_.opened_, std::vector<std::string>{"https://example.org/a?b"});
}

TEST_F(BridgeTest, AskToSaveAsksAboutTheNamedArticleAndAnswersTheChoice) {
  // Each SaveChoice answers as its lower-case word.
  const std::pair<SaveChoice, const char*> cases[] = {
      {SaveChoice::Save, "save"}, {SaveChoice::Discard, "discard"}, {SaveChoice::Cancel, "cancel"}};
  for (const auto& [choice, answer] : cases) {
    // The answer waits for the question to close.
    EXPECT_FALSE(send(R"({"id":8,"command":"askToSave","args":{"name":"draft.article"}})").has_value())
        << "answered before the question closed";
    EXPECT_EQ(host_.shown_, "Save changes to \u201cdraft.article\u201d before closing?");
    host_.save_choice_done_(choice);
    EXPECT_EQ(last_.body, std::string(R"({"id":8,"ok":true,"value":")") + answer + "\"}");
  }
  // An empty name is asked about as "Untitled".
  EXPECT_EQ(save_question(""), "Save changes to \u201cUntitled\u201d before closing?");
  EXPECT_EQ(error_of("askToSave"), "the argument name is missing");
  EXPECT_EQ(error_of("askToSave", R"({"name":3})"), "the argument name must be a string");
}

// The window goes only after the page has its answer: closing it destroys the bridge.
TEST_F(BridgeTest, CloseWindowAnswersFirstThenCloses) {
  // Until on_close_window gives a handler, closing is refused.
  EXPECT_EQ(error_of("app.closeWindow"), "this window cannot be closed from the page");
  std::vector<std::string> events;
  bridge_.on_close_window([&] { events.push_back("closed"); });
  bridge_.handle_message(R"({"id":1,"command":"app.closeWindow","args":{}})",
                         [&](Answer answer) { events.push_back(answer.body); });
  // The answer is recorded before the close handler runs.
  EXPECT_EQ(events, (std::vector<std::string>{R"({"id":1,"ok":true,"value":null})", "closed"}));
}

// Recovery through the bridge, as two windows (two bridges) use it: a copy carries only a
// path the user chose, and the window that takes a copy over may save to its path.
TEST(BridgeRecovery, CopiesCarryOnlyChosenPathsAndGrantThemWhenTakenOver) {
  TempFolder folder;
  const std::string chosen = folder / "draft.article";
  // The recovery commands answer at once, so the answer is parsed inside the callback and
  // returned; with no payload an empty one is passed.
  const auto send = [](Bridge& bridge, const std::string& envelope, std::optional<std::string> payload = std::nullopt) {
    json::Value answer;
    bridge.handle_message(envelope, payload ? Bridge::Payload(*payload) : Bridge::Payload(),
                          [&](Answer a) { answer = *json::parse(a.body); });
    return answer;
  };
  const auto save = [](const std::string& path) {
    return R"({"id":1,"command":"recovery.save","args":{"path":)" + path + "}}";
  };

  FakeHost host;
  auto first_store = std::make_unique<recovery::Store>(folder / "recovery");
  auto first = std::make_unique<Bridge>(host, AppInfo{"veltoEditor", "0.1.0"}, nullptr, first_store.get());
  // recovery.save needs a granted path like a file write does.
  EXPECT_EQ(send(*first, save("\"" + chosen + "\""), "text").dump(),
            R"({"id":1,"ok":false,"error":"not allowed: )" + chosen + R"("})");
  // With a null path, the missing or invalid text is the error reported, and no refused save
  // creates the recovery folder.
  EXPECT_EQ(*send(*first, save("null")).find_string("error"), "the text to keep must be a string");
  EXPECT_EQ(*send(*first, save("null"), "bad \xFF").find_string("error"), "the text to keep is not valid UTF-8");
  EXPECT_FALSE(std::filesystem::exists(folder / "recovery"));

  ASSERT_TRUE(first->grant(chosen));
  const std::string text = "[{\"type\":\"meta\",\"title\":\"Caf\xC3\xA9\"}]";
  EXPECT_EQ(send(*first, save("\"" + chosen + "\""), text).dump(), R"({"id":1,"ok":true,"value":null})");

  recovery::Store second_store(folder / "recovery");
  Bridge second(host, {"veltoEditor", "0.1.0"}, nullptr, &second_store);
  const std::string list = R"({"id":2,"command":"recovery.list","args":{}})";
  // The second window lists nothing while the first, which owns the copy, still exists.
  EXPECT_EQ(send(second, list).dump(), R"({"id":2,"ok":true,"value":[]})");  // the first window still runs

  // The id is read before the store is destroyed; the bridge goes first because it holds a pointer
  // to the store.
  const std::string id = first_store->id();
  first.reset();
  first_store.reset();
  const json::Value copies = send(second, list);
  ASSERT_EQ(copies.find("value")->as_array().size(), 1u) << copies.dump();
  const json::Value& entry = copies.find("value")->as_array()[0];
  EXPECT_EQ(*entry.find_string("id"), id);
  EXPECT_EQ(*entry.find_string("path"), chosen);
  EXPECT_EQ(*entry.find_string("name"), "draft.article");
  EXPECT_TRUE(entry.find("time")->is_number());

  // The second bridge starts without the grant; opening the copy gives it one.
  EXPECT_FALSE(second.granted(chosen));
  const json::Value opened = send(second, R"({"id":3,"command":"recovery.open","args":{"id":")" + id + "\"}}");
  EXPECT_EQ(opened.find("value")->dump(), json::Value(json::Value::Object{{"path", chosen}, {"text", text}}).dump());
  EXPECT_TRUE(second.granted(chosen));
  EXPECT_EQ(send(second, R"({"id":4,"command":"recovery.clear","args":{}})").dump(),
            R"({"id":4,"ok":true,"value":null})");
  // Clearing removes the taken-over copy, leaving the recovery folder empty.
  EXPECT_EQ(list_names(folder / "recovery"), "");

  // Without a store the page learns why.
  Bridge without(host, {"veltoEditor", "0.1.0"}, nullptr);
  EXPECT_EQ(*send(without, list).find_string("error"),
            "recovery copies are not available: no folder for the program's state was found");
}

TEST_F(BridgeTest, OnlyTheTokenHolderOnTheAppPageIsHeard) {
  // The token is 64 lower-case hexadecimal characters.
  const std::string& token = bridge_.token();
  EXPECT_EQ(token.size(), 64u);
  EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos);
  std::string wrong = token;
  // Only the last character differs, and it stays a hexadecimal digit.
  wrong.back() = wrong.back() == 'a' ? 'b' : 'a';
  struct Case {
    std::string_view token, page, document;
    bool heard;
  };
  // The page must be on the app origin and the document must be that page's own URL without the
  // fragment; frames, other documents of the origin and an empty document are refused.
  const Case cases[] = {
      {token, "velto://app/index.html", "velto://app/index.html", true},
      {token, "velto://app/", "velto://app/", true},
      {token, "velto://app/#notes", "velto://app/", true},  // a referrer never has the fragment
      {token, "http://127.0.0.1/", "http://127.0.0.1/", false},
      {token, "velto://app.other/", "velto://app.other/", false},
      {"", "velto://app/", "velto://app/", false},
      {std::string_view(token).substr(1), "velto://app/", "velto://app/", false},
      {wrong, "velto://app/", "velto://app/", false},
      // The token from anything but the page's own document: the frames inside it, or
      // another document of the app's origin.
      {token, "velto://app/", "about:blank", false},
      {token, "velto://app/", "about:srcdoc", false},
      {token, "velto://app/", "data:text/html,x", false},
      {token, "velto://app/", "velto://app/index.html", false},
      {token, "velto://app/", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bridge_.authorised({c.token, c.page, c.document}), c.heard) << c.page << " from " << c.document;
  }

  // Each run has its own token, and the injected script carries it.
  FakeHost other_host;
  // A second bridge gets a different token.
  Bridge other(other_host, {"veltoEditor", "0.1.0"}, nullptr);
  EXPECT_NE(other.token(), token);
  const std::string script = bridge_.page_script();
  // The script passes the token, the endpoint and the file channel name as quoted strings to one
  // call.
  EXPECT_NE(script.find("(\"" + token + "\", \"velto://app/.bridge\", \"" + std::string(kFileChannel) + "\");"),
            std::string::npos);
  // The script starts with a "//" comment line.
  EXPECT_EQ(script.rfind("//", 0), 0u);
}

// The file channel cannot tell frames apart, so it takes a ticket that the endpoint gave
// out: each opens one message, and nothing else does.
TEST_F(BridgeTest, TheFileChannelTakesEachTicketOnce) {
  // Tickets are 64 characters, differ from each other and from the token.
  const json::Value first = value_of("fileTicket");
  const json::Value second = value_of("fileTicket");
  ASSERT_TRUE(first.is_string() && second.is_string());
  EXPECT_EQ(first.as_string().size(), 64u);
  EXPECT_NE(first.as_string(), second.as_string());
  EXPECT_NE(first.as_string(), bridge_.token());

  // The token is not a ticket.
  EXPECT_FALSE(bridge_.admit_file_message(bridge_.token(), "velto://app/"));
  EXPECT_FALSE(bridge_.admit_file_message("", "velto://app/"));
  EXPECT_TRUE(bridge_.admit_file_message(second.as_string(), "velto://app/"));
  // A ticket opens one message only.
  EXPECT_FALSE(bridge_.admit_file_message(second.as_string(), "velto://app/"));  // used up
  // Away from the app page a ticket opens nothing, and is gone all the same.
  EXPECT_FALSE(bridge_.admit_file_message(first.as_string(), "http://127.0.0.1/"));
  EXPECT_FALSE(bridge_.admit_file_message(first.as_string(), "velto://app/"));

  // Tickets that are never used do not pile up: the oldest lapse.
  const json::Value oldest = value_of("fileTicket");
  // After 65 newer tickets the oldest no longer opens anything, while the newest does.
  for (int i = 0; i < 64; ++i) value_of("fileTicket");
  const json::Value newest = value_of("fileTicket");
  EXPECT_FALSE(bridge_.admit_file_message(oldest.as_string(), "velto://app/"));
  EXPECT_TRUE(bridge_.admit_file_message(newest.as_string(), "velto://app/"));
}

}  // namespace
}  // namespace velto::bridge
