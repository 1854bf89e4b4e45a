// The web view that shows the page: a private web context with the app scheme, an
// ephemeral network session that cannot reach the network, the injected bridge, and the
// policies that keep the view on the app origin.
#pragma once

#include <webkit/webkit.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bridge/bridge.h"
#include "platform/gtk/gobject_ptr.h"
#include "platform/shell.h"

namespace velto::platform::gtk {

class PageView {
 public:
  // `bridge` answers the page's bridge messages and must outlive the view.
  PageView(const ShellContext& context, bridge::Bridge& bridge);
  ~PageView();
  PageView(const PageView&) = delete;
  PageView& operator=(const PageView&) = delete;

  GtkWidget* widget() const { return GTK_WIDGET(view_.get()); }
  void load_entry_page();

  // False once the page's web process has ended (crashed, killed): there is nobody to
  // ask, and nothing left to lose.
  bool can_answer() const { return !page_gone_; }

  // Asks the page whether its window may close, through its window.beforeWindowClose()
  // (which may ask the user, save or discard). `done(true)` when it may: the page
  // answered true, defines no such function, failed, or its web process ended while it
  // was asked. `done` is called later, never from within this call, and never once the
  // view is gone.
  void ask_before_close(std::function<void(bool)> done);
  // Runs `script` in the page once it has loaded (at once when it has): how files from
  // outside are handed to the page.
  void hand_over(const std::string& script);

  // Prints the page through the engine: with the desktop's print dialog, or, given
  // `pdf_path`, straight into that PDF file with no dialog.
  void print(const std::optional<std::string>& pdf_path, std::function<void(bridge::PrintOutcome)> done);

 private:
  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer self);
  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self);
  static gboolean on_file_message(WebKitUserContentManager* manager, JSCValue* message, WebKitScriptMessageReply* reply,
                                  gpointer self);
  static void on_automation_started(WebKitWebContext* context, WebKitAutomationSession* session, gpointer self);
  static void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static gboolean on_script_dialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer self);

  // Turns the engine's spelling check on, in the languages of the user's locale.
  void check_spelling();

  // Sends every network request to a proxy that cannot be reached.
  void close_network();
  void serve_page_file(WebKitURISchemeRequest* request, const std::string& key);
  void answer_bridge(WebKitURISchemeRequest* request);
  void answer_file_message(JSCValue* message, WebKitScriptMessageReply* reply);

  const ShellContext& context_;
  bridge::Bridge& bridge_;
  GObjectPtr<WebKitWebContext> web_context_;
  GObjectPtr<WebKitNetworkSession> network_session_;
  GObjectPtr<WebKitUserContentManager> content_;
  GObjectPtr<WebKitWebView> view_;
  // Set when the web process has ended (crashed, killed) until a page loads again.
  bool page_gone_ = false;
  // Answers of the page that arrive after the view has gone are dropped.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  // Whether the page's alert, confirm and prompt show as the program's own dialog.
  bool own_script_dialogs_ = true;
  bool loaded_ = false;
  std::vector<std::string> waiting_scripts_;
};

}  // namespace velto::platform::gtk
