// A stand-in for the native dialogs and the system browser, for automated tests of
// the real program. It exists in the automation build only (see platform/gtk).
//
// The answers come from a text file, one line per dialog: each dialog takes (and removes)
// the first line. A file dialog answers with the line as a path, or closes without a
// choice when the line is "cancel"; a question answers yes/OK for "yes" or "ok" and
// no/cancel for anything else; the question before unsaved work is lost answers "save"
// or "discard" for those lines and cancel for anything else; a message dialog just takes
// its line. A missing file or an empty one answers every dialog as if it were closed.
//
// Everything shown is appended to "<file>.log", one line each:
//   pickOpenPath multiple=<true|false> filters=<name>:<ext>,<ext>;...
//   pickSavePath filters=...
//   message <info|warning|error> <title>: <text>
//   ask <title>: <text>          (yes/no)
//   confirm <title>: <text>      (ok/cancel)
//   askToSave <text>             (save/discard/cancel)
//   open <url>                   (a link that would have gone to the browser)
//
// The page's own alert, confirm and prompt are real windows even then (a test answers
// them with real input); the automation build notes each one in the same log:
//   page <alert|confirm|prompt|leave> <title>: <text>[ default=<prompt's default>]
#pragma once

#include <optional>
#include <string>

#include "bridge/bridge.h"

namespace velto::bridge {

// Appends one line to the log beside the script file `script_path`.
void append_dialog_log(const std::string& script_path, const std::string& line);

class ScriptedHost : public BridgeHost {
 public:
  explicit ScriptedHost(std::string script_path) : script_path_(std::move(script_path)) {}

  void pick_open_path(const std::vector<FileFilter>& filters, bool multiple, PathsDone done) override;
  void pick_save_path(const std::vector<FileFilter>& filters, PathDone done) override;
  void show_message(const std::string& title, const std::string& message, MessageKind kind,
                    std::function<void()> done) override;
  void ask(const std::string& title, const std::string& message, Question question,
           std::function<void(bool)> done) override;
  void ask_to_save(const std::string& message, std::function<void(SaveChoice)> done) override;
  std::optional<std::string> open_in_browser(const std::string& url) override;

  // Takes the first line of the script, or nullopt when none is left.
  std::optional<std::string> next_line();

 private:
  void log(const std::string& line);

  std::string script_path_;
};

}  // namespace velto::bridge
