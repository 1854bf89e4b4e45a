/*
 * Answers the bridge's requests for files and questions with GTK dialogs, and none of these calls
 * waits. run_chooser and run_message_dialog put the callback on the heap, connect it to the
 * dialog's "response" signal, show the dialog and return. When the user answers, the handler moves
 * the callback out, disconnects itself, frees the heap copy, releases the dialog and only then
 * calls the callback. The NativeHost methods wrap these two helpers. Each one turns a GTK response
 * code or an empty selection into the bridge's answer type.
 */
#include "platform/gtk/native_host.h"

#include "platform/gtk/gobject_ptr.h"

namespace velto::platform::gtk {

namespace {

// Runs a native file chooser and hands the chosen paths (none when it was closed) to `done`.
void run_chooser(GtkWindow* parent, GtkFileChooserAction action, const char* title, const char* accept,
                 const std::vector<bridge::FileFilter>& filters, bool multiple,
                 std::function<void(std::vector<std::string>)> done) {
  // This reference is held until the response handler releases it, which keeps the native chooser
  // alive while it is shown.
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(title, parent, action, accept, "_Cancel");
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  GtkFileChooser* as_chooser = GTK_FILE_CHOOSER(chooser);
  gtk_file_chooser_set_select_multiple(as_chooser, multiple);
  for (const bridge::FileFilter& filter : filters) {
    // adopt drops our reference at the end of the iteration; the chooser keeps its own reference
    // once the filter is added.
    auto gtk_filter = adopt(gtk_file_filter_new());
    gtk_file_filter_set_name(gtk_filter.get(), filter.name.c_str());
    for (const std::string& extension : filter.extensions)
      gtk_file_filter_add_suffix(gtk_filter.get(), extension.c_str());
    gtk_file_chooser_add_filter(as_chooser, gtk_filter.get());
  }

  // The chooser holds its own reference until it answers; the handler drops it.
  auto* pending = new std::function<void(std::vector<std::string>)>(std::move(done));
  // The leading + turns the capture-less lambda into the plain function pointer that G_CALLBACK
  // needs; the state it uses comes in through `data`.
  g_signal_connect_data(chooser, "response", G_CALLBACK(+[](GtkNativeDialog* dialog, int response, gpointer data) {
                          auto* callback = static_cast<std::function<void(std::vector<std::string>)>*>(data);
                          std::vector<std::string> chosen;
                          if (response == GTK_RESPONSE_ACCEPT) {
                            // Both the list model and each item come with a reference of their
                            // own, which adopt releases.
                            auto files = adopt(gtk_file_chooser_get_files(GTK_FILE_CHOOSER(dialog)));
                            const guint count = g_list_model_get_n_items(files.get());
                            for (guint i = 0; i < count; ++i) {
                              auto file = adopt(G_FILE(g_list_model_get_item(files.get(), i)));
                              // Only files with a local path can be read by the bridge.
                              if (g_autofree char* path = g_file_get_path(file.get())) chosen.emplace_back(path);
                            }
                          }
                          // The callback is moved out first so that it outlives the deletion of
                          // its heap copy. Disconnecting the handler means no further response can
                          // reach the freed pointer.
                          auto finish = std::move(*callback);
                          g_signal_handlers_disconnect_by_data(dialog, data);
                          delete callback;
                          // Releases the reference taken at creation, so the chooser goes away
                          // before `finish` runs.
                          g_object_unref(dialog);
                          // It runs last, so the callback may open another dialog once this one is
                          // fully released.
                          finish(std::move(chosen));
                        }),
                        pending, nullptr, GConnectFlags(0));
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

// Shows a modal message dialog and hands its response to `done` (GTK_RESPONSE_DELETE_EVENT
// when it was closed: Escape or the window's close button). `prepare` may add buttons.
void run_message_dialog(GtkWindow* parent, GtkMessageType type, GtkButtonsType buttons, const std::string& title,
                        const std::string& message, std::function<void(int)> done,
                        const std::function<void(GtkDialog*)>& prepare = {}) {
  // DESTROY_WITH_PARENT also closes the dialog if the parent window is destroyed first.
  GtkWidget* dialog = gtk_message_dialog_new(parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                             type, buttons, "%s", message.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  if (prepare) prepare(GTK_DIALOG(dialog));
  auto* pending = new std::function<void(int)>(std::move(done));
  g_signal_connect_data(dialog, "response", G_CALLBACK(+[](GtkDialog* self, int response, gpointer data) {
                          auto* callback = static_cast<std::function<void(int)>*>(data);
                          auto finish = std::move(*callback);
                          g_signal_handlers_disconnect_by_data(self, data);
                          delete callback;
                          // The dialog is destroyed before `finish`, so a callback that shows the
                          // next dialog never stacks it over this one.
                          gtk_window_destroy(GTK_WINDOW(self));
                          finish(response);
                        }),
                        pending, nullptr, GConnectFlags(0));
  gtk_window_present(GTK_WINDOW(dialog));
}

}  // namespace

void NativeHost::pick_open_path(const std::vector<bridge::FileFilter>& filters, bool multiple, PathsDone done) {
  run_chooser(parent_, GTK_FILE_CHOOSER_ACTION_OPEN, "Open", "_Open", filters, multiple,
              [done = std::move(done)](std::vector<std::string> chosen) {
                // Cancelling, closing the chooser, or choosing only files without a local path all
                // give an empty list, which the bridge receives as nullopt.
                if (chosen.empty()) return done(std::nullopt);
                done(std::move(chosen));
              });
}

void NativeHost::pick_save_path(const std::vector<bridge::FileFilter>& filters, PathDone done) {
  run_chooser(parent_, GTK_FILE_CHOOSER_ACTION_SAVE, "Save", "_Save", filters, false,
              [done = std::move(done)](std::vector<std::string> chosen) {
                if (chosen.empty()) return done(std::nullopt);
                // Multiple selection is off for saving, so at most one path is chosen.
                done(std::move(chosen.front()));
              });
}

void NativeHost::show_message(const std::string& title, const std::string& message, bridge::MessageKind kind,
                              std::function<void()> done) {
  // Any kind other than Warning or Error is shown as information.
  const GtkMessageType type = kind == bridge::MessageKind::Warning ? GTK_MESSAGE_WARNING
                              : kind == bridge::MessageKind::Error ? GTK_MESSAGE_ERROR
                                                                   : GTK_MESSAGE_INFO;
  // The response is ignored: OK, Escape and closing the dialog all simply call `done`.
  run_message_dialog(parent_, type, GTK_BUTTONS_OK, title, message, [done = std::move(done)](int) { done(); });
}

void NativeHost::ask(const std::string& title, const std::string& message, bridge::Question question,
                     std::function<void(bool)> done) {
  const bool yes_no = question == bridge::Question::YesNo;
  // Only Yes or OK count as agreement; No, Cancel, Escape and closing the dialog all give false.
  run_message_dialog(
      parent_, GTK_MESSAGE_QUESTION, yes_no ? GTK_BUTTONS_YES_NO : GTK_BUTTONS_OK_CANCEL, title, message,
      [done = std::move(done)](int response) { done(response == GTK_RESPONSE_YES || response == GTK_RESPONSE_OK); });
}

void NativeHost::ask_to_save(const std::string& message, std::function<void(bridge::SaveChoice)> done) {
  // GTK 4.8 has no alert dialog yet; a message dialog with our own three buttons is the
  // same question. Save is the default (Enter), Discard is marked as the one that loses
  // work, and anything but a button (Escape, closing it) cancels.
  run_message_dialog(
      parent_, GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "Unsaved Changes", message,
      [done = std::move(done)](int response) {
        // Cancel, Escape and closing the dialog (CANCEL or DELETE_EVENT) all fall to the last
        // case.
        done(response == GTK_RESPONSE_ACCEPT   ? bridge::SaveChoice::Save
             : response == GTK_RESPONSE_REJECT ? bridge::SaveChoice::Discard
                                               : bridge::SaveChoice::Cancel);
      },
      [](GtkDialog* dialog) {
        // Buttons appear in the order they are added, so Cancel, Discard and Save read from left
        // to right.
        gtk_dialog_add_button(dialog, "_Cancel", GTK_RESPONSE_CANCEL);
        GtkWidget* discard = gtk_dialog_add_button(dialog, "_Discard", GTK_RESPONSE_REJECT);
        gtk_widget_add_css_class(discard, "destructive-action");
        GtkWidget* save = gtk_dialog_add_button(dialog, "_Save", GTK_RESPONSE_ACCEPT);
        gtk_widget_add_css_class(save, "suggested-action");
        gtk_dialog_set_default_response(dialog, GTK_RESPONSE_ACCEPT);
        // Otherwise the first button, Cancel, would have the focus and take Enter.
        gtk_widget_grab_focus(save);
      });
}

std::optional<std::string> NativeHost::open_in_browser(const std::string& url) {
  g_autoptr(GError) error = nullptr;
  if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) {
    // When the launch fails without a GError, the fixed text stands in its place; g_autoptr frees
    // `error` either way.
    return url + ": " + (error ? error->message : "no browser could be started");
  }
  return std::nullopt;
}

}  // namespace velto::platform::gtk
