/*
 * Tests ScriptedHost, which answers each dialog by taking the next line of a script file and
 * appends one line per dialog shown to a log file beside it named script + ".log". The main test
 * walks one script through every kind of dialog, and the second covers a script that does not
 * exist.
 */
#include "bridge/scripted_host.h"

#include <gtest/gtest.h>

#include "temp_folder.h"

namespace velto::bridge {
namespace {

using testing::read_file;
using testing::TempFolder;
using testing::write_file;

TEST(ScriptedHost, EachDialogTakesTheNextLineAndLogsWhatItShowed) {
  TempFolder folder;
  const std::string script = folder / "dialogs";
  // Eight answers in call order; the "\r\n" after "cancel" shows that a line ending in a carriage
  // return still reads as "cancel", which closes the second open dialog with null.
  write_file(script, "/tmp/a.article\ncancel\r\n/tmp/b\nyes\nno\nsave\ndiscard\nyes\n");
  ScriptedHost host(script);
  const std::vector<FileFilter> filters = {{"Article", {"article", "page"}}, {"Text", {"txt"}}};

  std::vector<std::string> answers;
  host.pick_open_path(filters, false, [&](auto paths) { answers.push_back(paths ? paths->front() : "null"); });
  host.pick_open_path({}, true, [&](auto paths) { answers.push_back(paths ? paths->front() : "null"); });
  host.pick_save_path(filters, [&](auto path) { answers.push_back(path.value_or("null")); });
  host.ask("T", "Sure?", Question::YesNo, [&](bool yes) { answers.push_back(yes ? "yes" : "no"); });
  // The script's "no" lands on an OkCancel question and reports false, recorded here as "cancel".
  host.ask("T", "Sure?", Question::OkCancel, [&](bool ok) { answers.push_back(ok ? "ok" : "cancel"); });
  const auto choice = [&](SaveChoice c) {
    answers.push_back(c == SaveChoice::Save ? "save" : c == SaveChoice::Discard ? "discard" : "cancel");
  };
  host.ask_to_save("Save changes to \u201ca\u201d before closing?", choice);
  host.ask_to_save("Q", choice);
  host.ask_to_save("Q", choice);  // "yes" is no answer to this question
  // The script has run out: every further dialog is closed without a choice.
  host.pick_save_path(filters, [&](auto path) { answers.push_back(path.value_or("null")); });
  host.show_message("T", "Done", MessageKind::Warning, [&] { answers.push_back("shown"); });
  EXPECT_EQ(host.open_in_browser("https://example.org/"), std::nullopt);

  EXPECT_EQ(answers, (std::vector<std::string>{"/tmp/a.article", "null", "/tmp/b", "yes", "cancel", "save", "discard",
                                               "cancel", "null", "shown"}));
  // Every answer taken is removed from the script, so after eight dialogs it is empty.
  EXPECT_EQ(read_file(script), "");
  // An OkCancel question is logged as "confirm" rather than "ask", and an empty filter list logs
  // as "filters=" with nothing after it.
  EXPECT_EQ(read_file(script + ".log"),
            "pickOpenPath multiple=false filters=Article:article,page;Text:txt\n"
            "pickOpenPath multiple=true filters=\n"
            "pickSavePath filters=Article:article,page;Text:txt\n"
            "ask T: Sure?\n"
            "confirm T: Sure?\n"
            "askToSave Save changes to \u201ca\u201d before closing?\n"
            "askToSave Q\n"
            "askToSave Q\n"
            "pickSavePath filters=Article:article,page;Text:txt\n"
            "message warning T: Done\n"
            "open https://example.org/\n");
}

TEST(ScriptedHost, AMissingScriptClosesEveryDialog) {
  TempFolder folder;
  ScriptedHost host(folder / "none");
  // Starts non-null, so the check below passes only if the callback ran and set nullopt.
  std::optional<std::string> answer = "unset";
  host.pick_save_path({}, [&](auto path) { answer = path; });
  EXPECT_EQ(answer, std::nullopt);
}

}  // namespace
}  // namespace velto::bridge
