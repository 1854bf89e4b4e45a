// Bridge messages as the page could send them: JSON text, optionally followed by NUL and
// a raw payload. Every message must be answered exactly once, and a JSON answer must be
// JSON that carries the message's id and either a value or an error text.
//
// Commands that write, remove or read files are not run here: a fuzzer that can name
// any path could damage the machine it runs on, or read /dev/zero forever. They are
// decoded (the envelope below is the same parse) and then skipped. The bridge has no
// recovery store here, so the recovery commands fail without touching any file. The
// dialogs and the system browser are a fake host that answers at once.
#include <string>
#include <vector>

#include "app/custom_commands.h"
#include "assets/page_files.h"
#include "bridge/bridge.h"
#include "bridge/utf8.h"
#include "fuzz_check.h"

using velto::json::Value;
namespace bridge = velto::bridge;

namespace {

class FakeHost : public bridge::BridgeHost {
 public:
  int turn = 0;

  void pick_open_path(const std::vector<bridge::FileFilter>&, bool multiple, PathsDone done) override {
    if (++turn % 3 == 0) return done(std::nullopt);
    std::vector<std::string> chosen{"/tmp/a.article"};
    if (multiple) chosen.push_back("/tmp/b.page");
    done(chosen);
  }
  void pick_save_path(const std::vector<bridge::FileFilter>& filters, PathDone done) override {
    for (const auto& filter : filters) {
      for (const auto& extension : filter.extensions) {
        FUZZ_CHECK(!extension.empty() && extension[0] != '.');
      }
    }
    if (++turn % 3 == 0) return done(std::nullopt);
    done(turn % 2 ? "/tmp/saved" : "/tmp/saved.page");
  }
  void show_message(const std::string&, const std::string&, bridge::MessageKind, std::function<void()> done) override {
    done();
  }
  void ask(const std::string&, const std::string&, bridge::Question, std::function<void(bool)> done) override {
    done(++turn % 2);
  }
  void ask_to_save(const std::string& message, std::function<void(bridge::SaveChoice)> done) override {
    // The name is shown as text; the question keeps its own words around it.
    FUZZ_CHECK(message.starts_with("Save changes to \u201c") && message.ends_with("\u201d before closing?"));
    done(static_cast<bridge::SaveChoice>(++turn % 3));
  }
  std::optional<std::string> open_in_browser(const std::string& url) override {
    // Only web addresses may ever reach the system's browser.
    FUZZ_CHECK(url.starts_with("http://") || url.starts_with("https://"));
    return std::nullopt;
  }
};

bool touches_files(const std::string& command) {
  if (command == "fs.exists") return false;  // a stat only
  return command == "readText" || command == "readBytes" || command == "writeText" || command.starts_with("fs.");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  static FakeHost host;
  static bridge::Bridge instance(host, {"veltoEditor", "0.1.0"}, velto::app::run_custom_command);

  const std::string_view message = fuzz::as_text(data, size);
  const std::optional<Value> envelope = velto::json::parse(message.substr(0, message.find('\0')));
  const std::string* command = envelope ? envelope->find_string("command") : nullptr;
  if (command && touches_files(*command)) return 0;

  int answers = 0;
  bridge::Answer answer;
  instance.handle_message(message, [&](bridge::Answer a) {
    ++answers;
    answer = std::move(a);
  });
  FUZZ_CHECK(answers == 1);
  // Only file contents are answered as raw bytes, and no command here gives any.
  FUZZ_CHECK(answer.content_type == "application/json");
  FUZZ_CHECK(velto::utf8::is_valid(answer.body));

  const std::optional<Value> reply = velto::json::parse(answer.body);
  FUZZ_CHECK(reply && reply->is_object());
  const Value* id = reply->find("id");
  const Value* sent_id = envelope ? envelope->find("id") : nullptr;
  FUZZ_CHECK(id && *id == (sent_id ? *sent_id : Value(nullptr)));
  const Value* ok = reply->find("ok");
  FUZZ_CHECK(ok && ok->is_bool());
  if (ok->as_bool()) {
    FUZZ_CHECK(reply->find("value") && !reply->find("error"));
  } else {
    FUZZ_CHECK(reply->find_string("error") && !reply->find_string("error")->empty() && !reply->find("value"));
  }
  // A message that is not JSON, or names no command, never runs anything.
  if (!command) FUZZ_CHECK(!ok->as_bool());

  // The greeting stays on one line whatever the name holds.
  if (command && *command == "invoke" && ok->as_bool()) {
    const Value* value = reply->find("value");
    FUZZ_CHECK(value->is_string());
    for (unsigned char c : value->as_string()) FUZZ_CHECK(c >= 0x20 && c != 0x7F);
  }

  // The token is a secret of the top frame: a message is honoured only with it, only for
  // a page shown at the app origin, and only when the page itself sent it.
  const std::string_view page = "velto://app/index.html";
  FUZZ_CHECK(!instance.authorised({message, page, page}) || message == instance.token());
  FUZZ_CHECK(instance.authorised({instance.token(), message, message}) == velto::assets::is_app_uri(message));
  FUZZ_CHECK(!instance.authorised({instance.token(), page, message}) || message.substr(0, message.find('#')) == page);
  // No made-up ticket opens the file channel.
  FUZZ_CHECK(!instance.admit_file_message(message, page));
  return 0;
}
