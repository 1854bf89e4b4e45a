/*
 * Carries the page's requests to native code. handle_message parses a JSON envelope, with an
 * optional payload after a NUL, and dispatch looks the command up in commands_. Each handler
 * checks its arguments and answers once through its Reply, often from a host dialog's callback
 * after the handler has returned. File access is limited to granted_, which is filled from the
 * paths the user picks in dialogs, an agreed save name or a recovered copy's path; path_arg
 * refuses any other path. The random token_, written into page_script, and one-time tickets for
 * the file channel tie messages to the page.
 */
#include "bridge/bridge.h"

#include <unistd.h>

#include <climits>
#include <filesystem>
#include <random>

#include "assets/page_files.h"
#include "bridge/file_commands.h"
#include "bridge/path_commands.h"
#include "bridge/utf8.h"

namespace velto::bridge {

// The page side of the bridge, generated from bridge.js at build time.
extern const char kBridgeScript[];

namespace {

// Eight 32-bit words from std::random_device, each written as eight hex digits starting at the low
// nibble, give a 64-character token.
std::string make_token() {
  std::random_device source;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  for (int i = 0; i < 8; ++i) {
    const unsigned int word = source();
    for (int shift = 0; shift < 32; shift += 4) token += kHex[(word >> shift) & 0xF];
  }
  return token;
}

// Compares in time that does not depend on where the texts first differ.
bool same_secret(std::string_view a, std::string_view b) {
  // A length mismatch returns at once, so the time depends only on the length; equal lengths are
  // XORed byte by byte and every difference ORed together.
  if (a.size() != b.size()) return false;
  unsigned char difference = 0;
  for (size_t i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  return difference == 0;
}

// The string argument `key`; on failure the reply is sent and nullptr returned. A
// missing or null path gets the same text as the page's own check of writeText.
const std::string* string_arg(const json::Value& args, std::string_view key, Reply& reply) {
  const json::Value* value = args.find(key);
  if (value && value->is_string()) return &value->as_string();
  // Absent and null both count as missing; for the path keys "path", "from" and "to" the text is
  // "no path was given", otherwise it names the key.
  if (!value || value->is_null()) {
    reply(Outcome::failure(key == "path" || key == "from" || key == "to"
                               ? "no path was given"
                               : "the argument " + std::string(key) + " is missing"));
  } else {
    reply(Outcome::failure("the argument " + std::string(key) + " must be a string"));
  }
  return nullptr;
}

// The argument `key` as a list of strings.
std::optional<std::vector<std::string>> string_list_arg(const json::Value& args, std::string_view key, Reply& reply) {
  const json::Value* value = args.find(key);
  std::vector<std::string> out;
  if (value && value->is_array()) {
    for (const json::Value& item : value->as_array()) {
      // The first non-string item stops the copy, and the size comparison then tells a whole list
      // from a cut one, so ["a", 1] is refused outright.
      if (!item.is_string()) break;
      out.push_back(item.as_string());
    }
    if (out.size() == value->as_array().size()) return out;
  }
  reply(Outcome::failure("the argument " + std::string(key) + " must be a list of strings"));
  return std::nullopt;
}

// Dialog filters as the page gives them; entries that are not {name, extensions} are
// skipped, and leading dots on extensions are forgiven.
std::vector<FileFilter> filters_arg(const json::Value& args) {
  std::vector<FileFilter> filters;
  const json::Value* list = args.find("filters");
  // No filters, or filters that are not a list, give an empty list.
  if (!list || !list->is_array()) return filters;
  for (const json::Value& entry : list->as_array()) {
    const std::string* name = entry.find_string("name");
    const json::Value* extensions = entry.find("extensions");
    if (!name || !extensions || !extensions->is_array()) continue;
    FileFilter filter{*name, {}};
    for (const json::Value& extension : extensions->as_array()) {
      if (!extension.is_string()) continue;
      std::string text = extension.as_string();
      while (!text.empty() && text[0] == '.') text.erase(0, 1);
      if (!text.empty()) filter.extensions.push_back(std::move(text));
    }
    // A filter whose extensions were all dropped is still kept, with an empty list.
    filters.push_back(std::move(filter));
  }
  return filters;
}

std::string title_or(const json::Value& args, const std::string& fallback) {
  const std::string* title = args.find_string("title");
  return title ? *title : fallback;
}

// Without a store (no state folder could be found) the page learns why at each call.
constexpr std::string_view kNoRecovery =
    "recovery copies are not available: no folder for the program's state was found";

// The answer is {id, ok, error} on failure and {id, ok, value} otherwise, echoing the request's
// id, which is null when it had none.
Answer json_answer(const json::Value& id, const Outcome& outcome) {
  json::Value::Object answer;
  answer.emplace_back("id", id);
  answer.emplace_back("ok", !outcome.failed());
  if (outcome.failed()) {
    answer.emplace_back("error", outcome.data);
  } else {
    answer.emplace_back("value", outcome.value);
  }
  return {"application/json", json::Value(std::move(answer)).dump()};
}

}  // namespace

std::string with_default_extension(const std::string& path, const std::vector<FileFilter>& filters) {
  // Only the first extension of the first filter is ever added: "/tmp/notes" with [{"Articles",
  // ["article"]}] becomes "/tmp/notes.article"; a name that already has an extension is left
  // alone.
  if (filters.empty() || filters[0].extensions.empty()) return path;
  const std::string name = paths::basename(path);
  if (name.empty() || !paths::extname(name).empty()) return path;
  return path + "." + filters[0].extensions[0];
}

std::string save_question(std::string_view name) {
  // An empty name is shown as "Untitled"; the name sits between curly quotes.
  return "Save changes to \u201c" + std::string(name.empty() ? "Untitled" : name) + "\u201d before closing?";
}

Bridge::Bridge(BridgeHost& host, AppInfo info, CustomCommands custom_commands, recovery::Store* recovery)
    : host_(host),
      info_(std::move(info)),
      custom_commands_(std::move(custom_commands)),
      recovery_(recovery),
      token_(make_token()) {
  // Each command the page may send maps to a member function; a name missing here falls to
  // dispatch's refused families or to "not found".
  commands_ = {
      {"pickOpenPath", &Bridge::pick_open_path},
      {"pickSavePath", &Bridge::pick_save_path},
      {"readText", &Bridge::read_text},
      {"readBytes", &Bridge::read_bytes},
      {"writeText", &Bridge::write_text},
      {"fs.readDir", &Bridge::fs_read_dir},
      {"fs.copyFile", &Bridge::fs_copy_file},
      {"fs.createDir", &Bridge::fs_create_dir},
      {"fs.removeDir", &Bridge::fs_remove_dir},
      {"fs.removeFile", &Bridge::fs_remove_file},
      {"fs.rename", &Bridge::fs_rename},
      {"fs.exists", &Bridge::fs_exists},
      {"dialog.message", &Bridge::dialog_message},
      {"dialog.ask", &Bridge::dialog_ask},
      {"dialog.confirm", &Bridge::dialog_confirm},
      {"path.resolve", &Bridge::path_resolve},
      {"path.normalize", &Bridge::path_normalize},
      {"path.join", &Bridge::path_join},
      {"path.dirname", &Bridge::path_dirname},
      {"path.extname", &Bridge::path_extname},
      {"path.basename", &Bridge::path_basename},
      {"path.isAbsolute", &Bridge::path_is_absolute},
      {"app.getName", &Bridge::app_get_name},
      {"app.getVersion", &Bridge::app_get_version},
      {"app.closeWindow", &Bridge::app_close_window},
      {"askToSave", &Bridge::ask_to_save},
      {"recovery.save", &Bridge::recovery_save},
      {"recovery.clear", &Bridge::recovery_clear},
      {"recovery.list", &Bridge::recovery_list},
      {"recovery.open", &Bridge::recovery_open},
      {"event.emit", &Bridge::event_emit},
      {"shell.open", &Bridge::shell_open},
      {"invoke", &Bridge::invoke},
      {"fileTicket", &Bridge::file_ticket},
  };
  register_desktop_commands();
}

bool Bridge::authorised(const Sender& sender) const {
  // The fragment is cut from both URIs before comparing, so a page that moved only to another
  // #anchor still matches; token, app origin and document must all agree.
  const auto document = [](std::string_view uri) { return uri.substr(0, uri.find('#')); };
  return same_secret(sender.token, token_) && assets::is_app_uri(sender.page_uri) &&
         document(sender.document_uri) == document(sender.page_uri);
}

bool Bridge::admit_file_message(std::string_view ticket, std::string_view page_uri) {
  bool found = false;
  // A matching ticket is erased at once, so it cannot admit a second message.
  for (auto it = tickets_.begin(); it != tickets_.end(); ++it) {
    if (same_secret(ticket, *it)) {
      tickets_.erase(it);
      found = true;
      break;
    }
  }
  // The ticket is used up even when the page URI then fails the origin check.
  return found && assets::is_app_uri(page_uri);
}

// The page asks for one just before each message on the file channel. Tickets that were
// never used (the page went away between asking and posting) should not pile up.
void Bridge::file_ticket(const json::Value&, Payload, Reply& reply) {
  static constexpr size_t kMostOutstanding = 64;
  // With 64 held, the oldest is dropped before the new one is added, so no more than 64 are ever
  // outstanding.
  if (tickets_.size() >= kMostOutstanding) tickets_.pop_front();
  tickets_.push_back(make_token());
  reply(Outcome::of(tickets_.back()));
}

std::string Bridge::page_script() const {
  // The result is the bridge script followed by "(token, endpoint, channel);", so the script's
  // last expression is called with the token, the endpoint URI at the app origin and the file
  // channel name, each quoted as JSON.
  std::string script = kBridgeScript;
  script += "(";
  json::append_quoted(script, token_);
  script += ", ";
  json::append_quoted(script, std::string(assets::kOrigin) + std::string(kEndpointKey));
  script += ", ";
  json::append_quoted(script, std::string(kFileChannel));
  script += ");\n";
  return script;
}

bool Bridge::grant(std::string_view path) {
  // A path that check_path refuses is not granted and false is returned; otherwise the normalised
  // form is stored, and granted() normalises too, so both sides compare the same form.
  if (files::check_path(path)) return false;
  granted_.insert(paths::normalize(path));
  return true;
}

bool Bridge::granted(std::string_view path) const {
  return !files::check_path(path) && granted_.contains(paths::normalize(path));
}

const std::string* Bridge::path_arg(const json::Value& args, std::string_view key, Reply& reply) const {
  const std::string* path = string_arg(args, key, reply);
  if (!path) return nullptr;
  // A malformed path keeps its own reason; a well-formed one that the user never chose
  // is simply not the page's to touch.
  if (auto refused = files::check_path(*path)) {
    reply(Outcome::failure(*refused));
    return nullptr;
  }
  if (!granted(*path)) {
    reply(Outcome::failure("not allowed: " + *path));
    return nullptr;
  }
  return path;
}

void Bridge::dispatch(const std::string& command, const json::Value& args, Payload payload, Reply reply) {
  const auto it = commands_.find(command);
  if (it != commands_.end()) {
    (this->*(it->second))(args, payload, reply);
    return;
  }
  // Families that this program does not offer the page at all.
  for (std::string_view family : {"window", "notification", "process"}) {
    // A dot after the family is required: "window.close" is refused as a window operation, while
    // "window" or "windows" fall through to "not found".
    if (command.starts_with(family) && command.size() > family.size() && command[family.size()] == '.') {
      reply(Outcome::failure(command + ": " + std::string(family) + " operations are not allowed"));
      return;
    }
  }
  reply(Outcome::failure("command " + command + " not found"));
}

void Bridge::handle_message(std::string_view message, std::function<void(Answer)> done) {
  // Text before the first NUL is the JSON envelope and the rest is the payload; with no NUL the
  // payload is absent, which writeText and recovery.save refuse.
  const size_t split = message.find('\0');
  handle_message(message.substr(0, split), split == std::string_view::npos ? Payload() : message.substr(split + 1),
                 std::move(done));
}

void Bridge::handle_message(std::string_view envelope_text, Payload payload, std::function<void(Answer)> done) {
  std::string error;
  const std::optional<json::Value> envelope = json::parse(envelope_text, &error);
  const json::Value* id = envelope ? envelope->find("id") : nullptr;
  // The id is copied so the reply callback can still echo it after this call returns, for instance
  // when a dialog answers later; a missing id becomes null.
  const json::Value id_value = id ? *id : json::Value(nullptr);
  const std::string* command = envelope ? envelope->find_string("command") : nullptr;
  // A message that is not JSON, or that names no string command, gets a failure answer in the JSON
  // form, echoing whatever id was found.
  if (!command) {
    done(json_answer(
        id_value, Outcome::failure(envelope ? "the message names no command" : "the message is not JSON: " + error)));
    return;
  }
  const json::Value* args = envelope->find("args");
  // Missing args become an empty object, so handlers can look up keys without checking for null
  // first.
  dispatch(*command, args ? *args : json::Value(json::Value::Object{}), payload,
           [id_value, done = std::move(done)](Outcome outcome) {
             // Bytes and Text outcomes go back raw under their own content type; any other kind is
             // wrapped in the JSON answer with the id.
             if (outcome.kind == Outcome::Kind::Bytes) {
               done({"application/octet-stream", std::move(outcome.data)});
             } else if (outcome.kind == Outcome::Kind::Text) {
               done({std::string(kTextType), std::move(outcome.data)});
             } else {
               done(json_answer(id_value, outcome));
             }
           });
}

// What the user picks in a dialog becomes the page's to read and write.
void Bridge::pick_open_path(const json::Value& args, Payload, Reply& reply) {
  host_.pick_open_path(filters_arg(args), args.find_bool("multiple", false),
                       [this, reply, multiple = args.find_bool("multiple", false)](auto chosen) {
                         // A cancelled or empty pick answers null and grants nothing.
                         if (!chosen || chosen->empty()) return reply(Outcome::of(nullptr));
                         for (const std::string& path : *chosen) {
                           grant(path);
                           remember_if_article(path);
                         }
                         // Without multiple only the first chosen path is answered, though every
                         // chosen path has already been granted.
                         if (!multiple) return reply(Outcome::of(chosen->front()));
                         json::Value::Array list(chosen->begin(), chosen->end());
                         reply(Outcome::of(std::move(list)));
                       });
}

void Bridge::pick_save_path(const json::Value& args, Payload, Reply& reply) {
  std::vector<FileFilter> filters = filters_arg(args);
  // filters is captured by value because the dialog's callback may run after this handler has
  // returned.
  host_.pick_save_path(filters, [this, reply, filters](std::optional<std::string> chosen) {
    if (!chosen) return reply(Outcome::of(nullptr));
    std::string path = with_default_extension(*chosen, filters);
    // The dialog asked before replacing the name the user typed. With the extension
    // added it is another file, which may exist: that one is asked about here, or the
    // save would overwrite it unasked. Declining is a closed dialog. Only the name the
    // save will really use is granted, and only once the user has agreed to it.
    std::error_code error;
    // Through char8_t: on Windows a narrow path would be read in the ANSI code page.
    const std::filesystem::path there_path(std::u8string(path.begin(), path.end()));
    // symlink_status looks at the name itself, so a dangling link there counts as existing; when
    // the status cannot be read the type is none, which is treated as free.
    const std::filesystem::file_type there = std::filesystem::symlink_status(there_path, error).type();
    // The question comes only when the extension changed the name, for example "notes" saved as
    // "notes.article" while that file exists.
    if (path != *chosen && there != std::filesystem::file_type::not_found &&
        there != std::filesystem::file_type::none) {
      const std::string name = paths::basename(path);
      host_.ask("Replace File", "\u201c" + name + "\u201d already exists. Saving replaces its contents.",
                Question::OkCancel, [this, reply, path](bool replace) {
                  if (!replace) return reply(Outcome::of(nullptr));
                  grant(path);
                  reply(Outcome::of(path));
                });
      return;
    }
    grant(path);
    reply(Outcome::of(path));
  });
}

void Bridge::read_text(const json::Value& args, Payload, Reply& reply) {
  // When path_arg refuses, it has already replied, so nothing more is sent.
  if (const std::string* path = path_arg(args, "path", reply)) reply(files::read_text(*path));
}

void Bridge::read_bytes(const json::Value& args, Payload, Reply& reply) {
  if (const std::string* path = path_arg(args, "path", reply)) reply(files::read_bytes(*path));
}

void Bridge::write_text(const json::Value& args, Payload payload, Reply& reply) {
  const std::string* path = path_arg(args, "path", reply);
  if (!path) return;
  // A message without the text must not empty the file.
  if (!payload) return reply(Outcome::failure("the text to write must be a string"));
  // The page's text arrives as UTF-8; bytes that are not UTF-8 did not come from it.
  if (!utf8::is_valid(*payload)) return reply(Outcome::failure(*path + ": the text is not valid UTF-8"));
  // On a failed write the failure text is answered and the path is not remembered.
  if (auto failure = files::write_atomically(*path, *payload)) return reply(Outcome::failure(*failure));
  remember_if_article(*path);
  reply(Outcome::of(nullptr));
}

void Bridge::fs_read_dir(const json::Value& args, Payload, Reply& reply) {
  if (const std::string* path = path_arg(args, "path", reply)) reply(files::list_folder(*path));
}

void Bridge::fs_copy_file(const json::Value& args, Payload, Reply& reply) {
  // Both ends must have been chosen: a copy reads one file and replaces another.
  const std::string* from = path_arg(args, "from", reply);
  // to is checked only when from passed, so a refused from sends one reply, not two.
  const std::string* to = from ? path_arg(args, "to", reply) : nullptr;
  if (to) reply(files::copy_file(*from, *to));
}

void Bridge::fs_create_dir(const json::Value& args, Payload, Reply& reply) {
  if (const std::string* path = path_arg(args, "path", reply)) {
    // recursive is false unless the page sets it.
    reply(files::create_folder(*path, args.find_bool("recursive", false)));
  }
}

void Bridge::fs_remove_dir(const json::Value& args, Payload, Reply& reply) {
  if (const std::string* path = path_arg(args, "path", reply)) {
    reply(files::remove_folder(*path, args.find_bool("recursive", false)));
  }
}

void Bridge::fs_remove_file(const json::Value& args, Payload, Reply& reply) {
  if (const std::string* path = path_arg(args, "path", reply)) reply(files::remove_file(*path));
}

void Bridge::fs_rename(const json::Value& args, Payload, Reply& reply) {
  // Both ends must have been chosen: a rename removes one name and may replace another.
  const std::string* from = path_arg(args, "from", reply);
  const std::string* to = from ? path_arg(args, "to", reply) : nullptr;
  if (to) reply(files::rename(*from, *to));
}

void Bridge::fs_exists(const json::Value& args, Payload, Reply& reply) {
  if (const std::string* path = path_arg(args, "path", reply)) reply(files::exists(*path));
}

void Bridge::dialog_message(const json::Value& args, Payload, Reply& reply) {
  const std::string* message = string_arg(args, "message", reply);
  if (!message) return;
  const std::string* kind = args.find_string("kind");
  // A missing kind, or any kind other than "warning" or "error", shows an info message.
  const MessageKind shown = !kind                ? MessageKind::Info
                            : *kind == "warning" ? MessageKind::Warning
                            : *kind == "error"   ? MessageKind::Error
                                                 : MessageKind::Info;
  // The title falls back to the program's name.
  host_.show_message(title_or(args, info_.name), *message, shown, [reply] { reply(Outcome::of(nullptr)); });
}

void Bridge::dialog_ask(const json::Value& args, Payload, Reply& reply) {
  if (const std::string* message = string_arg(args, "message", reply)) {
    // The page gets true or false; dialog_confirm does the same with OK and Cancel.
    host_.ask(title_or(args, info_.name), *message, Question::YesNo, [reply](bool yes) { reply(Outcome::of(yes)); });
  }
}

void Bridge::dialog_confirm(const json::Value& args, Payload, Reply& reply) {
  if (const std::string* message = string_arg(args, "message", reply)) {
    host_.ask(title_or(args, info_.name), *message, Question::OkCancel, [reply](bool ok) { reply(Outcome::of(ok)); });
  }
}

void Bridge::path_resolve(const json::Value& args, Payload, Reply& reply) {
  const auto parts = string_list_arg(args, "paths", reply);
  if (!parts) return;
#ifdef _WIN32
  // The narrow getcwd speaks the ANSI code page; the bridge speaks UTF-8.
  std::error_code error;
  const std::u8string cwd = std::filesystem::current_path(error).u8string();
  // If the current folder cannot be read, resolution falls back to "C:\"; the u8string copy keeps
  // the folder's name in UTF-8.
  const std::string here = error ? std::string("C:\\") : std::string(cwd.begin(), cwd.end());
#else
  char cwd[PATH_MAX];
  // If getcwd fails, for example when the folder has been removed or its path exceeds PATH_MAX,
  // resolution falls back to "/".
  const char* here = ::getcwd(cwd, sizeof cwd) ? cwd : "/";
#endif
  // Relative parts are resolved against the process's current folder, not against any article's
  // folder.
  reply(Outcome::of(paths::resolve(*parts, here)));
}

void Bridge::path_normalize(const json::Value& args, Payload, Reply& reply) {
  if (const std::string* path = string_arg(args, "path", reply)) reply(Outcome::of(paths::normalize(*path)));
}

void Bridge::path_join(const json::Value& args, Payload, Reply& reply) {
  if (const auto parts = string_list_arg(args, "paths", reply)) reply(Outcome::of(paths::join(*parts)));
}

void Bridge::path_dirname(const json::Value& args, Payload, Reply& reply) {
  if (const std::string* path = string_arg(args, "path", reply)) reply(Outcome::of(paths::dirname(*path)));
}

void Bridge::path_extname(const json::Value& args, Payload, Reply& reply) {
  if (const std::string* path = string_arg(args, "path", reply)) reply(Outcome::of(paths::extname(*path)));
}

void Bridge::path_basename(const json::Value& args, Payload, Reply& reply) {
  const std::string* path = string_arg(args, "path", reply);
  if (!path) return;
  const std::string* suffix = args.find_string("ext");
  // A missing or non-string ext is passed on as an empty suffix.
  reply(Outcome::of(paths::basename(*path, suffix ? *suffix : std::string())));
}

void Bridge::path_is_absolute(const json::Value& args, Payload, Reply& reply) {
  if (const std::string* path = string_arg(args, "path", reply)) reply(Outcome::of(paths::is_absolute(*path)));
}

void Bridge::app_get_name(const json::Value&, Payload, Reply& reply) {
  reply(Outcome::of(info_.name));
}

void Bridge::app_get_version(const json::Value&, Payload, Reply& reply) {
  reply(Outcome::of(info_.version));
}

void Bridge::app_close_window(const json::Value&, Payload, Reply& reply) {
  // With no close_window_ callback the page gets a failure instead.
  if (!close_window_) return reply(Outcome::failure("this window cannot be closed from the page"));
  reply(Outcome::of(nullptr));
  // The reply goes out before the window closes, so the page's call still completes.
  close_window_();
}

void Bridge::ask_to_save(const json::Value& args, Payload, Reply& reply) {
  const std::string* name = string_arg(args, "name", reply);
  if (!name) return;
  host_.ask_to_save(save_question(*name), [reply](SaveChoice choice) {
    // Save maps to "save", Discard to "discard", and any other choice to "cancel".
    reply(Outcome::of(choice == SaveChoice::Save ? "save" : choice == SaveChoice::Discard ? "discard" : "cancel"));
  });
}

// The copy's path must be one the page may use already: a copy taken over later grants
// its path again, and must not grant one the user never chose.
void Bridge::recovery_save(const json::Value& args, Payload payload, Reply& reply) {
  // Each recovery command first checks for a store and answers kNoRecovery without one.
  if (!recovery_) return reply(Outcome::failure(std::string(kNoRecovery)));
  std::optional<std::string> path;
  // A missing or null path saves the copy without one; a given path must pass path_arg like any
  // file command.
  if (const json::Value* given = args.find("path"); given && !given->is_null()) {
    const std::string* checked = path_arg(args, "path", reply);
    if (!checked) return;
    path = *checked;
  }
  if (!payload) return reply(Outcome::failure("the text to keep must be a string"));
  if (!utf8::is_valid(*payload)) return reply(Outcome::failure("the text to keep is not valid UTF-8"));
  if (auto failure = recovery_->save(*payload, path)) return reply(Outcome::failure(*failure));
  reply(Outcome::of(nullptr));
}

void Bridge::recovery_clear(const json::Value&, Payload, Reply& reply) {
  if (!recovery_) return reply(Outcome::failure(std::string(kNoRecovery)));
  if (auto failure = recovery_->clear()) return reply(Outcome::failure(*failure));
  reply(Outcome::of(nullptr));
}

void Bridge::recovery_list(const json::Value&, Payload, Reply& reply) {
  if (!recovery_) return reply(Outcome::failure(std::string(kNoRecovery)));
  std::vector<recovery::Listing> copies;
  if (auto failure = recovery_->list(copies)) return reply(Outcome::failure(*failure));
  json::Value::Array list;
  for (const recovery::Listing& copy : copies) {
    json::Value::Object entry;
    entry.emplace_back("id", copy.id);
    // A copy without a path is listed with path null.
    entry.emplace_back("path", copy.path ? json::Value(*copy.path) : json::Value(nullptr));
    entry.emplace_back("name", copy.name);
    entry.emplace_back("time", copy.time);
    list.emplace_back(std::move(entry));
  }
  reply(Outcome::of(std::move(list)));
}

// The recovered article keeps its file: Save writes there without asking, as it did
// before the program ended.
void Bridge::recovery_open(const json::Value& args, Payload, Reply& reply) {
  if (!recovery_) return reply(Outcome::failure(std::string(kNoRecovery)));
  const std::string* id = string_arg(args, "id", reply);
  if (!id) return;
  recovery::Copy copy;
  if (auto failure = recovery_->open(*id, copy)) return reply(Outcome::failure(*failure));
  // If grant refuses the stored path, the copy still opens, with path null.
  const bool has_path = copy.path && grant(*copy.path);
  json::Value::Object answer;
  answer.emplace_back("path", has_path ? json::Value(*copy.path) : json::Value(nullptr));
  answer.emplace_back("text", std::move(copy.text));
  reply(Outcome::of(std::move(answer)));
}

// Events go through the native side so that they travel the same way a native event
// would; the answer names the event and carries the payload back for the page's
// listeners.
void Bridge::event_emit(const json::Value& args, Payload, Reply& reply) {
  const std::string* event = string_arg(args, "event", reply);
  if (!event) return;
  // An empty name is refused; the payload may be any JSON value and is null when absent.
  if (event->empty()) return reply(Outcome::failure("an event needs a name"));
  const json::Value* payload = args.find("payload");
  json::Value::Object answer;
  answer.emplace_back("event", *event);
  answer.emplace_back("payload", payload ? *payload : json::Value(nullptr));
  reply(Outcome::of(std::move(answer)));
}

void Bridge::shell_open(const json::Value& args, Payload, Reply& reply) {
  const std::string* url = string_arg(args, "url", reply);
  if (!url) return;
  // Only web addresses go to the browser: a file:, javascript: or custom-scheme address
  // could start a program or reach local files.
  if (!url->starts_with("http://") && !url->starts_with("https://")) {
    return reply(Outcome::failure(*url + ": only http and https addresses can be opened"));
  }
  if (auto failure = host_.open_in_browser(*url)) return reply(Outcome::failure(*failure));
  reply(Outcome::of(nullptr));
}

void Bridge::invoke(const json::Value& args, Payload, Reply& reply) {
  const json::Value* command = args.find("command");
  // command must be a string; args is optional and is passed on as null when absent.
  if (!command || !command->is_string()) return reply(Outcome::failure("the command name must be a string"));
  const json::Value* command_args = args.find("args");
  // Without a custom-command handler every name gets the same "not found" text that
  // run_custom_command uses.
  if (!custom_commands_) return reply(Outcome::failure("command " + command->as_string() + " not found"));
  reply(custom_commands_(command->as_string(), command_args ? *command_args : json::Value(nullptr)));
}

}  // namespace velto::bridge
