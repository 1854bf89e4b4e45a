/*
 * Answers the program's dialogs from a script file for tests. Each dialog first appends a line to
 * "<script>.log" describing what it would show, then takes its answer through next_line().
 * next_line() rereads the whole script, removes its first line and writes back the rest. Each
 * answer is passed to `done` before the method returns. The only state is the script path, so a
 * test may add lines between dialogs.
 */
#include "bridge/scripted_host.h"

#include <fstream>
#include <sstream>

#include "bridge/file_commands.h"

namespace velto::bridge {

namespace {

// Example: {"Markdown", {"md", "markdown"}} and {"Text", {"txt"}} give
// "Markdown:md,markdown;Text:txt"; no filters give "".
std::string describe(const std::vector<FileFilter>& filters) {
  std::string text;
  for (const FileFilter& filter : filters) {
    if (!text.empty()) text += ';';
    text += filter.name + ':';
    for (size_t i = 0; i < filter.extensions.size(); ++i) text += (i ? "," : "") + filter.extensions[i];
  }
  return text;
}

}  // namespace

// A missing or empty script gives nullopt and leaves the file untouched. A trailing "\r" is
// dropped, so "a\r\nb" returns "a" and leaves "b". A last line without "\n" leaves an empty file
// behind.
std::optional<std::string> ScriptedHost::next_line() {
  std::ifstream in(script_path_, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream buffer;
  buffer << in.rdbuf();
  // Closed before the rewrite below: on Windows an open reader keeps the file from being
  // replaced.
  in.close();
  const std::string text = buffer.str();
  if (text.empty()) return std::nullopt;
  const size_t end = text.find('\n');
  std::string line = text.substr(0, end);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  const std::string rest = end == std::string::npos ? std::string() : text.substr(end + 1);
  // Written the same safe way as a saved file, so a test never sees a half-cut script.
  files::write_atomically(script_path_, rest);
  return line;
}

// The log is opened in append mode on each call, so lines from every call and every run add up in
// order.
void append_dialog_log(const std::string& script_path, const std::string& line) {
  std::ofstream out(script_path + ".log", std::ios::binary | std::ios::app);
  out << line << '\n';
}

void ScriptedHost::log(const std::string& line) {
  append_dialog_log(script_path_, line);
}

// A line always gives exactly one path, also when `multiple` is set.
void ScriptedHost::pick_open_path(const std::vector<FileFilter>& filters, bool multiple, PathsDone done) {
  log(std::string("pickOpenPath multiple=") + (multiple ? "true" : "false") + " filters=" + describe(filters));
  const std::optional<std::string> line = next_line();
  if (!line || *line == "cancel") return done(std::nullopt);
  done(std::vector<std::string>{*line});
}

void ScriptedHost::pick_save_path(const std::vector<FileFilter>& filters, PathDone done) {
  log("pickSavePath filters=" + describe(filters));
  const std::optional<std::string> line = next_line();
  if (!line || *line == "cancel") return done(std::nullopt);
  done(*line);
}

void ScriptedHost::show_message(const std::string& title, const std::string& message, MessageKind kind,
                                std::function<void()> done) {
  const char* name = kind == MessageKind::Warning ? "warning" : kind == MessageKind::Error ? "error" : "info";
  log(std::string("message ") + name + " " + title + ": " + message);
  // The line is taken whatever it says, so the dialogs after this one still get their own lines.
  next_line();
  done();
}

void ScriptedHost::ask(const std::string& title, const std::string& message, Question question,
                       std::function<void(bool)> done) {
  log((question == Question::YesNo ? "ask " : "confirm ") + title + ": " + message);
  const std::optional<std::string> line = next_line();
  // No line left counts as no/cancel.
  done(line && (*line == "yes" || *line == "ok"));
}

void ScriptedHost::ask_to_save(const std::string& message, std::function<void(SaveChoice)> done) {
  log("askToSave " + message);
  const std::optional<std::string> line = next_line();
  // An empty optional equals neither string, so no line left gives Cancel.
  done(line == "save" ? SaveChoice::Save : line == "discard" ? SaveChoice::Discard : SaveChoice::Cancel);
}

// Only the log records the link; nothing is opened and no failure is returned.
std::optional<std::string> ScriptedHost::open_in_browser(const std::string& url) {
  log("open " + url);
  return std::nullopt;
}

}  // namespace velto::bridge
