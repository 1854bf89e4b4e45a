// The page bridge's native side: one table of commands, one message format, and the
// check that a message really comes from the page's top frame.
//
// A message is the UTF-8 JSON text {"id", "command", "args"} and, for writeText,
// recovery.save and writeExport, a raw payload: the text's UTF-8 bytes (writeExport's
// pictures, as base64 text, go before them). Its answer is either the JSON text {"id",
// "ok": true, "value"} or {"id", "ok": false, "error"}, or, for the commands that
// give file contents, the contents themselves (bytes, or text checked to be UTF-8). File
// contents thus never cross as JSON arrays of numbers.
//
// The page reaches this through two channels: POST requests to kEndpointKey for the small
// commands, and the script-message handler kFileChannel for those that carry file
// contents, whose payloads cross it in one piece. A request to the endpoint is honoured
// when it carries the token, the view shows the app page, and the request was sent by
// that page's own document, its top frame (authorised()). The engine offers the file
// channel's handler to every frame and does not say which one posted, so a message there
// is honoured only with a ticket for one use that the endpoint handed out just before
// (the fileTicket command, admit_file_message()): the file channel is open exactly to
// whom the endpoint is.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/desktop.h"
#include "bridge/json.h"
#include "bridge/outcome.h"
#include "bridge/recovery_store.h"

namespace velto::bridge {

// The key at the app origin that takes bridge messages (as POST requests). No page file
// has it.
inline constexpr std::string_view kEndpointKey = "/.bridge";
// The request header that carries the bridge token.
inline constexpr std::string_view kTokenHeader = "X-Bridge-Token";
// The name of the script-message handler (with reply) that carries file contents.
inline constexpr std::string_view kFileChannel = "veltoFiles";

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without dots: "article", "png"
};

enum class MessageKind { Info, Warning, Error };
enum class Question { YesNo, OkCancel };
// The answers to the question before unsaved work would be lost.
enum class SaveChoice { Save, Discard, Cancel };

// What the platform backend provides: native dialogs and the system browser. Each
// dialog answers exactly once, on the main thread; a closed dialog answers nullopt/false.
class BridgeHost {
 public:
  using PathsDone = std::function<void(std::optional<std::vector<std::string>>)>;
  using PathDone = std::function<void(std::optional<std::string>)>;

  virtual ~BridgeHost() = default;
  virtual void pick_open_path(const std::vector<FileFilter>& filters, bool multiple, PathsDone done) = 0;
  virtual void pick_save_path(const std::vector<FileFilter>& filters, PathDone done) = 0;
  virtual void show_message(const std::string& title, const std::string& message, MessageKind kind,
                            std::function<void()> done) = 0;
  virtual void ask(const std::string& title, const std::string& message, Question question,
                   std::function<void(bool)> done) = 0;
  // Asks `message` (whether to save unsaved work) with the answers Cancel, Discard and
  // Save, Save being the default. A question closed without an answer is Cancel.
  virtual void ask_to_save(const std::string& message, std::function<void(SaveChoice)> done) = 0;
  // Hands an http(s) address to the system's browser; returns a failure text.
  virtual std::optional<std::string> open_in_browser(const std::string& url) = 0;
};

// The program's own commands, reached through bridge.invoke(command, args).
using CustomCommands = std::function<Outcome(const std::string& command, const json::Value& args)>;

struct AppInfo {
  std::string name;
  std::string version;
};

// What one message is answered with: "application/json" (the JSON answer),
// "application/octet-stream" (file bytes) or kTextType (file text, valid UTF-8).
struct Answer {
  std::string content_type;
  std::string body;
};
inline constexpr std::string_view kTextType = "text/plain; charset=utf-8";

// The path of a save dialog's answer with the default extension (the first extension of
// the first filter) added when the chosen name has none.
std::string with_default_extension(const std::string& path, const std::vector<FileFilter>& filters);

// What the platform can tell of a message's sender.
struct Sender {
  std::string_view token;
  // The address the view shows in its top frame.
  std::string_view page_uri;
  // The address of the document that sent the message (a request's referrer). A frame
  // inside the page has a document of its own (about:blank, about:srcdoc, data:, ...).
  std::string_view document_uri;
};

// The question before unsaved work of the article `name` would be lost.
std::string save_question(std::string_view name);

class Bridge {
 public:
  // `recovery` keeps this window's recovery copies and must outlive the bridge; without
  // it the recovery operations fail.
  Bridge(BridgeHost& host, AppInfo info, CustomCommands custom_commands, recovery::Store* recovery = nullptr);

  // The secret that only the script injected into the top frame knows; fresh for each run.
  const std::string& token() const { return token_; }

  // True when a message carries the token, the web view shows the app origin, and the
  // sender is the page shown there itself rather than a frame inside it. Addresses are
  // compared without their fragment, which never reaches a referrer.
  bool authorised(const Sender& sender) const;

  // True, once, for a ticket that the fileTicket command gave out, while the view shows
  // the app origin. A ticket is used up by this check whatever its outcome.
  bool admit_file_message(std::string_view ticket, std::string_view page_uri);

  // The script injected at document start: the page side of the bridge with the token.
  std::string page_script() const;

  // Lets the page's file operations use `path`, because the user chose it: an answer of
  // a file dialog (granted here), a path given on the command line, a file dropped on the
  // window, an entry of the recent list. Only that exact path is granted, never the
  // folder around it or anything under it. The path is normalised the way every
  // operation's path is before it is looked up ("//" and "." components go); a path that
  // no operation would take (relative, with a ".." component) is not granted and false
  // is returned.
  bool grant(std::string_view path);
  bool granted(std::string_view path) const;

  // What app.closeWindow does: close the window at once, without asking the page (it
  // asked the user already). Called after the answer has gone out, so it may destroy
  // the bridge only later, not from within the call.
  void on_close_window(std::function<void()> close) { close_window_ = std::move(close); }
  // Printing and the recent list go to `desktop`, which must outlive the bridge. Until
  // one is attached, print and recent.list reject, and nothing is remembered.
  void attach_desktop(DesktopHost& desktop) { desktop_ = &desktop; }

  // A message's raw payload, when it has one. It is only read before dispatch returns,
  // so it may be a view of the caller's buffer.
  using Payload = std::optional<std::string_view>;

  // Runs one command. `reply` is called exactly once, possibly later (dialogs).
  void dispatch(const std::string& command, const json::Value& args, Payload payload, Reply reply);

  // Decodes one message (the envelope, then NUL and the payload when there is one), runs
  // it, and answers through `done`.
  void handle_message(std::string_view message, std::function<void(Answer)> done);
  // The same with the payload apart, as the file channel delivers it.
  void handle_message(std::string_view envelope, Payload payload, std::function<void(Answer)> done);

 private:
  using Handler = void (Bridge::*)(const json::Value& args, Payload payload, Reply& reply);

  void pick_open_path(const json::Value& args, Payload payload, Reply& reply);
  void pick_save_path(const json::Value& args, Payload payload, Reply& reply);
  void read_text(const json::Value& args, Payload payload, Reply& reply);
  void read_bytes(const json::Value& args, Payload payload, Reply& reply);
  void write_text(const json::Value& args, Payload payload, Reply& reply);
  void fs_read_dir(const json::Value& args, Payload payload, Reply& reply);
  void fs_copy_file(const json::Value& args, Payload payload, Reply& reply);
  void fs_create_dir(const json::Value& args, Payload payload, Reply& reply);
  void fs_remove_dir(const json::Value& args, Payload payload, Reply& reply);
  void fs_remove_file(const json::Value& args, Payload payload, Reply& reply);
  void fs_rename(const json::Value& args, Payload payload, Reply& reply);
  void fs_exists(const json::Value& args, Payload payload, Reply& reply);
  void dialog_message(const json::Value& args, Payload payload, Reply& reply);
  void dialog_ask(const json::Value& args, Payload payload, Reply& reply);
  void dialog_confirm(const json::Value& args, Payload payload, Reply& reply);
  void path_resolve(const json::Value& args, Payload payload, Reply& reply);
  void path_normalize(const json::Value& args, Payload payload, Reply& reply);
  void path_join(const json::Value& args, Payload payload, Reply& reply);
  void path_dirname(const json::Value& args, Payload payload, Reply& reply);
  void path_extname(const json::Value& args, Payload payload, Reply& reply);
  void path_basename(const json::Value& args, Payload payload, Reply& reply);
  void path_is_absolute(const json::Value& args, Payload payload, Reply& reply);
  void app_get_name(const json::Value& args, Payload payload, Reply& reply);
  void app_get_version(const json::Value& args, Payload payload, Reply& reply);
  void app_close_window(const json::Value& args, Payload payload, Reply& reply);
  void ask_to_save(const json::Value& args, Payload payload, Reply& reply);
  void recovery_save(const json::Value& args, Payload payload, Reply& reply);
  void recovery_clear(const json::Value& args, Payload payload, Reply& reply);
  void recovery_list(const json::Value& args, Payload payload, Reply& reply);
  void recovery_open(const json::Value& args, Payload payload, Reply& reply);
  void event_emit(const json::Value& args, Payload payload, Reply& reply);
  void shell_open(const json::Value& args, Payload payload, Reply& reply);
  void invoke(const json::Value& args, Payload payload, Reply& reply);
  void file_ticket(const json::Value& args, Payload payload, Reply& reply);

  // Export, print and the recent list (desktop_commands.cpp).
  void register_desktop_commands();
  void write_export(const json::Value& args, Payload payload, Reply& reply);
  void print(const json::Value& args, Payload payload, Reply& reply);
  void recent_list(const json::Value& args, Payload payload, Reply& reply);
  // Puts an article the user opened or saved on the desktop's recent list; other files
  // (pictures, exports) are left off it.
  void remember_if_article(const std::string& path);

  // The path argument `key` when the page may use it; otherwise the reply is sent and
  // nullptr returned.
  const std::string* path_arg(const json::Value& args, std::string_view key, Reply& reply) const;

  BridgeHost& host_;
  AppInfo info_;
  CustomCommands custom_commands_;
  recovery::Store* recovery_;
  std::function<void()> close_window_;
  std::string token_;
  std::map<std::string, Handler, std::less<>> commands_;
  // The paths the user chose, normalised; the page's file operations reach only these.
  std::set<std::string, std::less<>> granted_;
  // Tickets for the file channel not used yet, the oldest first.
  std::deque<std::string> tickets_;
  DesktopHost* desktop_ = nullptr;
};

}  // namespace velto::bridge
