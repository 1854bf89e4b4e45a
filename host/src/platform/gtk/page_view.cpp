#include "platform/gtk/page_view.h"

#include <gtk/gtkunixprint.h>
#include <libsoup/soup.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/spelling.h"
#include "assets/page_files.h"
#include "bridge/base64.h"
#include "page_policy.h"
#include "platform/gtk/page_dialog.h"

#if VELTO_AUTOMATION
#include "bridge/scripted_host.h"
#endif

#if VELTO_BENCH_TRANSFER
#include "platform/gtk/bench_transfer.h"
#endif

namespace velto::platform::gtk {

namespace {

// Every served file carries this policy, so only the page's own files (and pictures
// embedded as data: or blob: addresses) can load. Scripts are the page's own files and
// the entry page's inline start-up module, named by its hash: no other inline script,
// no inline event handler and no eval runs, whatever slips into the page. The view's
// templates are compiled when the program is built, so nothing needs eval. The view
// sets style attributes (sizes, the selected block's frame), so styles keep
// 'unsafe-inline'.
constexpr const char* kContentSecurityPolicy =
    "default-src 'self' data: blob:; "
    "script-src 'self' " VELTO_STARTUP_SCRIPT_HASH
    "; "
    "style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data: blob:; "
    "font-src 'self' data:; "
    "media-src 'self' data: blob:; "
    "connect-src 'self'; "
    "frame-src 'none'; child-src 'none'; worker-src 'none'; object-src 'none'; "
    "base-uri 'none'; form-action 'none'";

// A loopback port where nothing listens: should any request slip past the policy, the
// proxy it must go through cannot be reached.
constexpr const char* kClosedProxy = "http://127.0.0.1:9";

void respond(WebKitURISchemeRequest* request, guint status, std::string_view content_type, std::string body) {
  auto* owned = new std::string(std::move(body));
  GBytes* bytes = g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer data) { delete static_cast<std::string*>(data); }, owned);
  auto stream = adopt(g_memory_input_stream_new_from_bytes(bytes));
  const gint64 length = static_cast<gint64>(g_bytes_get_size(bytes));
  g_bytes_unref(bytes);

  auto response = adopt(webkit_uri_scheme_response_new(stream.get(), length));
  webkit_uri_scheme_response_set_status(response.get(), status, nullptr);
  const std::string type(content_type);
  webkit_uri_scheme_response_set_content_type(response.get(), type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", type.c_str());
  soup_message_headers_append(headers, "Content-Security-Policy", kContentSecurityPolicy);
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// A string property of a message, or nullopt when it is missing or not a string.
std::optional<std::string> string_property(JSCValue* object, const char* name) {
  auto value = adopt(jsc_value_object_get_property(object, name));
  if (!value || !jsc_value_is_string(value.get())) return std::nullopt;
  g_autofree char* text = jsc_value_to_string(value.get());
  return text ? std::optional<std::string>(text) : std::nullopt;
}

// The answer as a value of `context`: file text as a string, file bytes as their base64
// text (the page makes the Uint8Array), and the JSON answer as the object it describes.
GObjectPtr<JSCValue> answer_value(JSCContext* context, bridge::Answer answer) {
  if (answer.content_type == "application/json") {
    return adopt(jsc_value_new_from_json(context, answer.body.c_str()));
  }
  auto* owned =
      new std::string(answer.content_type == bridge::kTextType ? std::move(answer.body) : base64::encode(answer.body));
  GBytes* bytes = g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer data) { delete static_cast<std::string*>(data); }, owned);
  auto text = adopt(jsc_value_new_string_from_bytes(context, bytes));
  g_bytes_unref(bytes);
  return text;
}

// What an article editor does not need from the engine. The page is drawn by the
// processor and handed to the window as plain memory: the engine's accelerated
// compositing set up a GL context in the web process (on machines without a GPU
// driver, a software one) for a page that has nothing to animate; at rest the web
// process held about 120 MiB with it and 60 MiB without. The cache model, the page
// cache, WebGL and media never serve an editor of one page; switching each of them
// off moved memory at rest by less than the scatter between runs, but leaves less
// running. The engine's memory-pressure settings (a limit, a quick poll) did not
// move memory at rest either, and would have the engine purge its caches over and
// over while a long article is open, so they keep the engine's defaults. Each view
// has one web process of its own, and the program has one view.
void trim_engine(WebKitWebContext* web_context, WebKitSettings* settings) {
  webkit_web_context_set_cache_model(web_context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  webkit_settings_set_enable_page_cache(settings, FALSE);
  webkit_settings_set_enable_webgl(settings, FALSE);
  webkit_settings_set_enable_media(settings, FALSE);
  webkit_settings_set_enable_webaudio(settings, FALSE);
  webkit_settings_set_enable_mediasource(settings, FALSE);
  webkit_settings_set_enable_media_stream(settings, FALSE);
  webkit_settings_set_enable_encrypted_media(settings, FALSE);
  webkit_settings_set_enable_webrtc(settings, FALSE);
}

}  // namespace

PageView::PageView(const ShellContext& context, bridge::Bridge& bridge) : context_(context), bridge_(bridge) {
  web_context_ = adopt(webkit_web_context_new());
  webkit_web_context_register_uri_scheme(web_context_.get(), std::string(assets::kScheme).c_str(), on_scheme_request,
                                         this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_.get());
  // A secure scheme makes the page a secure context (module scripts, TextEncoder and the
  // like behave as on https); CORS lets the page fetch its own origin.
  webkit_security_manager_register_uri_scheme_as_secure(security, std::string(assets::kScheme).c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, std::string(assets::kScheme).c_str());

#if VELTO_AUTOMATION
  if (context_.automation) {
    webkit_web_context_set_automation_allowed(web_context_.get(), TRUE);
    g_signal_connect(web_context_.get(), "automation-started", G_CALLBACK(on_automation_started), this);
  }
#endif

  check_spelling();

  // Ephemeral: the engine writes no cookies, caches or storage to disk.
  network_session_ = adopt(webkit_network_session_new_ephemeral());
  close_network();

  auto settings = adopt(webkit_settings_new());
  webkit_settings_set_enable_developer_extras(settings.get(), FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings.get(), FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings.get(), FALSE);
  trim_engine(web_context_.get(), settings.get());

  auto content = adopt(webkit_user_content_manager_new());
  // The file channel: connected before it is registered, so no message can come unheard.
  const std::string channel(bridge::kFileChannel);
  g_signal_connect(content.get(), ("script-message-with-reply-received::" + channel).c_str(),
                   G_CALLBACK(on_file_message), this);
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(content.get(), channel.c_str(),
                                                                              nullptr)) {
    g_warning("the bridge's file channel could not be registered");
  }
  content_ = content;
#if VELTO_BENCH_TRANSFER
  register_bench_transfer(content.get());
#endif
  WebKitUserScript* script = webkit_user_script_new(bridge_.page_script().c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content.get(), script);
  webkit_user_script_unref(script);

  auto* view = static_cast<WebKitWebView*>(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_.get(), "network-session", network_session_.get(),
                   "settings", settings.get(), "user-content-manager", content.get(), "is-controlled-by-automation",
                   static_cast<gboolean>(context_.automation), nullptr));
  view_ = adopt(static_cast<WebKitWebView*>(g_object_ref_sink(view)));
  g_signal_connect(view_.get(), "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view_.get(), "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
  g_signal_connect(view_.get(), "load-changed", G_CALLBACK(on_load_changed), this);

#if VELTO_AUTOMATION
  // WebDriver's alert commands reach only the engine's own dialog, so under a WebDriver
  // session that one stays, unless a test of the program's own dialog asks for it.
  if (context_.automation) {
    const char* own = std::getenv("VELTO_TEST_OWN_PAGE_DIALOGS");
    own_script_dialogs_ = own && std::string_view(own) == "1";
  }
#endif
  g_signal_connect(view_.get(), "script-dialog", G_CALLBACK(on_script_dialog), this);
}

PageView::~PageView() {
  g_signal_handlers_disconnect_by_data(view_.get(), this);
  g_signal_handlers_disconnect_by_data(content_.get(), this);
  if (web_context_) g_signal_handlers_disconnect_by_data(web_context_.get(), this);
}

void PageView::close_network() {
  // Every address, loopback included, goes through the proxy: nothing is exempt.
  WebKitNetworkProxySettings* proxy = webkit_network_proxy_settings_new(kClosedProxy, nullptr);
  webkit_network_session_set_proxy_settings(network_session_.get(), WEBKIT_NETWORK_PROXY_MODE_CUSTOM, proxy);
  webkit_network_proxy_settings_free(proxy);
}

void PageView::check_spelling() {
  std::vector<std::string> names;
  for (const char* const* name = g_get_language_names(); name && *name; ++name) names.emplace_back(*name);
  const std::vector<std::string> languages = app::spelling_languages(names);
  std::vector<const char*> list;
  for (const std::string& language : languages) list.push_back(language.c_str());
  list.push_back(nullptr);
  webkit_web_context_set_spell_checking_enabled(web_context_.get(), TRUE);
  webkit_web_context_set_spell_checking_languages(web_context_.get(), list.data());
}

void PageView::load_entry_page() {
  webkit_web_view_load_uri(view_.get(), std::string(assets::kEntryUri).c_str());
}

void PageView::ask_before_close(std::function<void(bool)> done) {
  // Run in the page's own world, where its function lives; the promise is awaited.
  static constexpr const char kAsk[] =
      "if (typeof window.beforeWindowClose !== 'function') return true;\n"
      "return (await window.beforeWindowClose()) === true;";
  struct Pending {
    std::weak_ptr<int> alive;
    std::function<void(bool)> done;
  };
  webkit_web_view_call_async_javascript_function(
      view_.get(), kAsk, -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
        g_autoptr(GError) error = nullptr;
        auto value =
            adopt(webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error));
        if (pending->alive.expired()) return;
        // No value: the page threw, or its process ended while it was being asked.
        pending->done(!value || (jsc_value_is_boolean(value.get()) && jsc_value_to_boolean(value.get())));
      },
      new Pending{alive_, std::move(done)});
}

void PageView::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
  static_cast<PageView*>(data)->page_gone_ = true;
}

void PageView::hand_over(const std::string& script) {
  if (!loaded_) {
    waiting_scripts_.push_back(script);
    return;
  }
  // The page's own world: the functions it publishes live there.
  webkit_web_view_evaluate_javascript(view_.get(), script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

void PageView::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<PageView*>(data);
  if (event == WEBKIT_LOAD_STARTED) self->loaded_ = false;
  if (event == WEBKIT_LOAD_COMMITTED) self->page_gone_ = false;
  if (event != WEBKIT_LOAD_FINISHED) return;
  const char* uri = webkit_web_view_get_uri(view);
  if (!uri || !assets::is_app_uri(uri)) return;
  self->loaded_ = true;
  for (const std::string& script : std::exchange(self->waiting_scripts_, {})) self->hand_over(script);
}

gboolean PageView::on_script_dialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer data) {
  auto* self = static_cast<PageView*>(data);
  if (!self->own_script_dialogs_) return FALSE;  // the engine's own dialog
  const std::string& title = self->context_.package.name;
#if VELTO_AUTOMATION
  if (const char* script = std::getenv("VELTO_TEST_DIALOGS"); script && *script && self->context_.automation) {
    const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
    std::string line = std::string("page ") +
                       (type == WEBKIT_SCRIPT_DIALOG_ALERT     ? "alert"
                        : type == WEBKIT_SCRIPT_DIALOG_CONFIRM ? "confirm"
                        : type == WEBKIT_SCRIPT_DIALOG_PROMPT  ? "prompt"
                                                               : "leave") +
                       " " + title + ": " + webkit_script_dialog_get_message(dialog);
    if (type == WEBKIT_SCRIPT_DIALOG_PROMPT) {
      const char* text = webkit_script_dialog_prompt_get_default_text(dialog);
      line += std::string(" default=") + (text ? text : "");
    }
    bridge::append_dialog_log(script, line);
  }
#endif
  GtkRoot* root = gtk_widget_get_root(GTK_WIDGET(view));
  show_page_dialog(root && GTK_IS_WINDOW(root) ? GTK_WINDOW(root) : nullptr, title, dialog);
  return TRUE;
}

namespace {

// One print: the operation and who waits for it, until the engine says it has finished.
struct PrintJob {
  GObjectPtr<WebKitPrintOperation> operation;
  std::function<void(bridge::PrintOutcome)> done;
  std::optional<std::string> failure;

  void finish(bridge::PrintOutcome outcome) {
    g_signal_handlers_disconnect_by_data(operation.get(), this);
    auto callback = std::move(done);
    delete this;
    callback(std::move(outcome));
  }
};

// The desktop's printer that writes files, whatever its name in the user's language.
std::optional<std::string> file_printer_name() {
  std::optional<std::string> found;
  gtk_enumerate_printers(
      [](GtkPrinter* printer, gpointer data) -> gboolean {
        GtkPrintBackend* backend = gtk_printer_get_backend(printer);
        if (!backend || g_strcmp0(G_OBJECT_TYPE_NAME(backend), "GtkPrintBackendFile") != 0) return FALSE;
        *static_cast<std::optional<std::string>*>(data) = gtk_printer_get_name(printer);
        return TRUE;
      },
      &found, nullptr, TRUE);
  return found;
}

}  // namespace

void PageView::print(const std::optional<std::string>& pdf_path, std::function<void(bridge::PrintOutcome)> done) {
  auto* job = new PrintJob{adopt(webkit_print_operation_new(view_.get())), std::move(done), std::nullopt};
  WebKitPrintOperation* operation = job->operation.get();
  // "failed" comes just before "finished".
  g_signal_connect(operation, "failed", G_CALLBACK(+[](WebKitPrintOperation*, GError* error, gpointer data) {
                     static_cast<PrintJob*>(data)->failure =
                         error && error->message ? error->message : "printing failed";
                   }),
                   job);
  g_signal_connect(operation, "finished", G_CALLBACK(+[](WebKitPrintOperation*, gpointer data) {
                     auto* job = static_cast<PrintJob*>(data);
                     if (job->failure) {
                       job->finish({bridge::PrintOutcome::Kind::Failed, *job->failure});
                     } else {
                       job->finish({bridge::PrintOutcome::Kind::Printed, {}});
                     }
                   }),
                   job);

  if (pdf_path) {
    const std::optional<std::string> printer = file_printer_name();
    if (!printer) return job->finish({bridge::PrintOutcome::Kind::Failed, "no printer that writes files is available"});
    g_autofree char* uri = g_filename_to_uri(pdf_path->c_str(), nullptr, nullptr);
    if (!uri) return job->finish({bridge::PrintOutcome::Kind::Failed, *pdf_path + ": not a path a file can have"});
    auto settings = adopt(gtk_print_settings_new());
    gtk_print_settings_set_printer(settings.get(), printer->c_str());
    gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
    webkit_print_operation_set_print_settings(operation, settings.get());
    webkit_print_operation_print(operation);
    return;
  }

  // The dialog runs until the user answers it; started from the main loop rather than
  // from inside the bridge message that asked for it.
  struct Start {
    PrintJob* job;
    GObjectPtr<WebKitWebView> view;
  };
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        std::unique_ptr<Start> start(static_cast<Start*>(data));
        GtkRoot* root = gtk_widget_get_root(GTK_WIDGET(start->view.get()));
        const WebKitPrintOperationResponse response = webkit_print_operation_run_dialog(
            start->job->operation.get(), root && GTK_IS_WINDOW(root) ? GTK_WINDOW(root) : nullptr);
        if (response == WEBKIT_PRINT_OPERATION_RESPONSE_CANCEL) {
          start->job->finish({bridge::PrintOutcome::Kind::Cancelled, {}});
        }
        return G_SOURCE_REMOVE;
      },
      new Start{job, view_}, nullptr);
}

void PageView::on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* self = static_cast<PageView*>(data);
  const std::optional<std::string> key = assets::key_for_uri(webkit_uri_scheme_request_get_uri(request));
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  const bool post = method && std::string_view(method) == "POST";
  if (key && *key == bridge::kEndpointKey && post) {
    self->answer_bridge(request);
  } else if (key && !post) {
    self->serve_page_file(request, *key);
  } else {
    respond(request, 404, "text/plain", "not found");
  }
}

void PageView::serve_page_file(WebKitURISchemeRequest* request, const std::string& key) {
  const assets::PageFile* file = assets::find_page_file(context_.pages, key);
  if (!file) return respond(request, 404, "text/plain", "not found");
  std::optional<std::string> bytes = assets::decompress(*file);
  if (!bytes) return respond(request, 500, "text/plain", "the embedded file is damaged");
  respond(request, 200, assets::content_type_for_key(key), std::move(*bytes));
}

void PageView::answer_bridge(WebKitURISchemeRequest* request) {
  // Only the script injected into the top frame of the app page knows the token, the view
  // must still be showing the app page, and the request must come from that page's own
  // document. The engine does not name the frame of a request; its referrer is the
  // address of the document that sent it, and a frame has a document of its own.
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  const char* token =
      headers ? soup_message_headers_get_one(headers, std::string(bridge::kTokenHeader).c_str()) : nullptr;
  const char* document = headers ? soup_message_headers_get_one(headers, "Referer") : nullptr;
  const char* page = webkit_web_view_get_uri(webkit_uri_scheme_request_get_web_view(request));
  if (!token || !page || !document || !bridge_.authorised({token, page, document})) {
    return respond(request, 403, "text/plain", "the bridge answers only the editor page");
  }

  GInputStream* body = webkit_uri_scheme_request_get_http_body(request);
  if (!body)
    return bridge_.handle_message({}, [request = retain(request)](bridge::Answer answer) {
      respond(request.get(), 200, answer.content_type, std::move(answer.body));
    });

  // The body is read without blocking the main loop; a big writeText payload may take a while.
  struct Pending {
    PageView* self;
    GObjectPtr<WebKitURISchemeRequest> request;
    GObjectPtr<GOutputStream> sink;
  };
  auto* pending = new Pending{this, retain(request), adopt(g_memory_output_stream_new_resizable())};
  g_output_stream_splice_async(
      pending->sink.get(), body,
      GOutputStreamSpliceFlags(G_OUTPUT_STREAM_SPLICE_CLOSE_SOURCE | G_OUTPUT_STREAM_SPLICE_CLOSE_TARGET),
      G_PRIORITY_DEFAULT, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
        g_autoptr(GError) error = nullptr;
        if (g_output_stream_splice_finish(G_OUTPUT_STREAM(source), result, &error) < 0) {
          return respond(pending->request.get(), 400, "text/plain", "the message could not be read");
        }
        auto* memory = G_MEMORY_OUTPUT_STREAM(pending->sink.get());
        const std::string_view message(static_cast<const char*>(g_memory_output_stream_get_data(memory)),
                                       g_memory_output_stream_get_data_size(memory));
        pending->self->bridge_.handle_message(message, [request = std::move(pending->request)](bridge::Answer answer) {
          respond(request.get(), 200, answer.content_type, std::move(answer.body));
        });
      },
      pending);
}

gboolean PageView::on_file_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                   gpointer data) {
  static_cast<PageView*>(data)->answer_file_message(message, reply);
  return TRUE;  // Every message is answered, now or once a dialog has closed.
}

void PageView::answer_file_message(JSCValue* message, WebKitScriptMessageReply* reply) {
  // Any frame may post to the handler, and the engine does not say which one did. A
  // message is heard only with a ticket that the endpoint, which does check the sender,
  // handed out and no message has used yet, and while the view shows the app page.
  const char* page = webkit_web_view_get_uri(view_.get());
  const std::optional<std::string> ticket =
      jsc_value_is_object(message) ? string_property(message, "ticket") : std::nullopt;
  if (!ticket || !page || !bridge_.admit_file_message(*ticket, page)) {
    return webkit_script_message_reply_return_error_message(reply, "the bridge answers only the editor page");
  }
  const std::optional<std::string> envelope = string_property(message, "message");
  if (!envelope) return webkit_script_message_reply_return_error_message(reply, "the message names no command");

  // writeText's text comes as a string and is converted to UTF-8 here, in one piece.
  // (The engine keeps strings whole in these messages, but breaks a typed array into an
  // object of numbered members, so text and bytes never cross as typed arrays.)
  auto payload_value = adopt(jsc_value_object_get_property(message, "payload"));
  g_autoptr(GBytes) text = nullptr;
  bridge::Bridge::Payload payload;
  if (payload_value && jsc_value_is_string(payload_value.get())) {
    text = jsc_value_to_string_as_bytes(payload_value.get());
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(text, &size));
    payload = std::string_view(data ? data : "", size);
  }

  struct ReplyRef {
    WebKitScriptMessageReply* reply;
    explicit ReplyRef(WebKitScriptMessageReply* r) : reply(webkit_script_message_reply_ref(r)) {}
    ReplyRef(const ReplyRef& other) : reply(webkit_script_message_reply_ref(other.reply)) {}
    ReplyRef& operator=(const ReplyRef&) = delete;
    ~ReplyRef() { webkit_script_message_reply_unref(reply); }
  };
  // The answer may come after a dialog, so the reply and the context its value is made
  // in are kept until then.
  bridge_.handle_message(
      *envelope, payload,
      [reply = ReplyRef(reply), context = retain(jsc_value_get_context(message))](bridge::Answer answer) {
        GObjectPtr<JSCValue> value = answer_value(context.get(), std::move(answer));
        if (!value) {
          return webkit_script_message_reply_return_error_message(reply.reply, "the answer could not be made");
        }
        webkit_script_message_reply_return_value(reply.reply, value.get());
      });
}

gboolean PageView::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                    gpointer) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      // The view stays on the app origin: links to other addresses, dropped files and
      // form posts go nowhere.
      WebKitNavigationAction* action =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      if (uri && assets::is_app_uri(uri)) {
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);
      }
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      webkit_policy_decision_ignore(decision);  // The program has one window.
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
      // What the view cannot show would become a download; there are none.
      auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      if (webkit_response_policy_decision_is_mime_type_supported(response)) {
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);
      }
      return TRUE;
    }
  }
  return FALSE;
}

void PageView::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
#if VELTO_AUTOMATION
  auto* self = static_cast<PageView*>(data);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, self->context_.package.name.c_str());
  webkit_application_info_set_version(info, self->context_.settings.version.major,
                                      self->context_.settings.version.minor, self->context_.settings.version.patch);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  // The session drives the one view the program has; it never gets a second one. (A
  // session manages the network proxy itself, from its capabilities: under WebDriver the
  // program's closed proxy is not in force, and tests see the other safe forms only.)
  g_signal_connect(session, "create-web-view",
                   G_CALLBACK(+[](WebKitAutomationSession*, gpointer view) -> WebKitWebView* {
                     return static_cast<WebKitWebView*>(view);
                   }),
                   self->view_.get());
#else
  (void)session;
  (void)data;
#endif
}

}  // namespace velto::platform::gtk
