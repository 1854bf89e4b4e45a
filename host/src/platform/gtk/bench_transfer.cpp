/*
 * Serves the bench's script messages, which the page sends with a reply. on_message reads the "op"
 * property and dispatches on it. "hold" reads a file, base64-encodes it, timing only the encoding,
 * and keeps the result in the file-wide `held` buffer. "bytes" answers with that buffer, so it
 * answers with an error until a "hold" has succeeded.
 */
#include "platform/gtk/bench_transfer.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "bridge/base64.h"
#include "platform/gtk/gobject_ptr.h"

namespace velto::platform::gtk {

namespace {

// The same name forms the signal detail that register_bench_transfer connects to and the name it
// registers, so the two must match.
constexpr const char* kHandler = "veltoBenchTransfer";

// The payload of the last "hold", shared with every answer that carries it.
GBytes* held = nullptr;

// Returns "" when the message is not an object or the property is missing or not a string. A
// missing path therefore fails to open, and the page is answered with the read error.
std::string op_of(JSCValue* message, const char* name) {
  if (!jsc_value_is_object(message)) return {};
  auto value = adopt(jsc_value_object_get_property(message, name));
  if (!value || !jsc_value_is_string(value.get())) return {};
  g_autofree char* text = jsc_value_to_string(value.get());
  return text ? text : "";
}

void hold(JSCValue* message, WebKitScriptMessageReply* reply) {
  const std::string path = op_of(message, "path");
  std::ifstream in(path, std::ios::binary);
  if (!in) return webkit_script_message_reply_return_error_message(reply, "the file cannot be read");
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The clock starts after the file is read, so base64Ms covers the encoding alone.
  const auto start = std::chrono::steady_clock::now();
  auto* text = new std::string(base64::encode(bytes));
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (held) g_bytes_unref(held);
  // The GBytes wraps the string's buffer without copying it, and its free function deletes the
  // string. Dropping the old `held` frees the old text only once no answer still holds a reference
  // to it.
  held = g_bytes_new_with_free_func(
      text->data(), text->size(), [](gpointer data) { delete static_cast<std::string*>(data); }, text);
  // std::to_string prints a double with six decimals, giving for example
  // {"bytes":3,"base64Ms":0.012000}.
  const std::string json = "{\"bytes\":" + std::to_string(bytes.size()) + ",\"base64Ms\":" + std::to_string(ms) + "}";
  auto value = adopt(jsc_value_new_from_json(jsc_value_get_context(message), json.c_str()));
  webkit_script_message_reply_return_value(reply, value.get());
}

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer) {
  const std::string op = op_of(message, "op");
  JSCContext* context = jsc_value_get_context(message);
  if (op == "hold") {
    hold(message, reply);
  } else if (op == "bytes" && held) {
    auto value = adopt(jsc_value_new_string_from_bytes(context, held));
    webkit_script_message_reply_return_value(reply, value.get());
  } else if (op == "text") {
    auto value = adopt(jsc_value_new_undefined(context));
    webkit_script_message_reply_return_value(reply, value.get());
  } else {
    webkit_script_message_reply_return_error_message(reply, "unknown bench message");
  }
  // TRUE marks the message as handled, since every branch has answered through `reply`.
  return TRUE;
}

}  // namespace

void register_bench_transfer(WebKitUserContentManager* content) {
  g_signal_connect(content, (std::string("script-message-with-reply-received::") + kHandler).c_str(),
                   G_CALLBACK(on_message), nullptr);
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(content, kHandler, nullptr)) {
    g_warning("the bench transfer handler could not be registered");
  }
}

}  // namespace velto::platform::gtk
