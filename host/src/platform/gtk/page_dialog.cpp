/*
 * Shows a page's alert, confirm, prompt or leave question as a small modal window and answers the
 * engine's request from it. show_page_dialog allocates a PageDialog that its window owns through
 * object data. The buttons answer and destroy the window. Escape and the title bar close it, which
 * declines. When the window's data is released, the dialog answers false, which does nothing after
 * a first answer, and then deletes itself.
 */
#include "platform/gtk/page_dialog.h"

namespace velto::platform::gtk {

namespace {

// One shown dialog. It belongs to its window and goes when the window is destroyed; the
// engine's request is answered exactly once, at the latest then.
class PageDialog {
 public:
  // The request is referenced here and released only in answer, so it stays valid until the user
  // answers.
  PageDialog(GtkWindow* parent, const std::string& title, WebKitScriptDialog* request)
      : request_(webkit_script_dialog_ref(request)), window_(GTK_WINDOW(gtk_window_new())) {
    const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(request_);
    gtk_window_set_title(window_, title.c_str());
    gtk_window_set_modal(window_, TRUE);
    gtk_window_set_transient_for(window_, parent);
    gtk_window_set_destroy_with_parent(window_, TRUE);
    gtk_window_set_resizable(window_, FALSE);
    // A height of -1 leaves the height to the content.
    gtk_window_set_default_size(window_, 420, -1);

    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
    gtk_widget_set_margin_top(box, 18);
    gtk_widget_set_margin_bottom(box, 18);
    gtk_widget_set_margin_start(box, 18);
    gtk_widget_set_margin_end(box, 18);

    GtkWidget* label = gtk_label_new(webkit_script_dialog_get_message(request_));
    gtk_label_set_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
    gtk_label_set_max_width_chars(GTK_LABEL(label), 60);
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    gtk_box_append(GTK_BOX(box), label);

    // Only a prompt gets an entry. Otherwise entry_ stays null, and answer reads it only for
    // prompts.
    if (type == WEBKIT_SCRIPT_DIALOG_PROMPT) {
      entry_ = GTK_EDITABLE(gtk_entry_new());
      const char* text = webkit_script_dialog_prompt_get_default_text(request_);
      gtk_editable_set_text(entry_, text ? text : "");
      // Return in the entry activates the default widget, the OK button set below, so Return
      // accepts.
      gtk_entry_set_activates_default(GTK_ENTRY(entry_), TRUE);
      gtk_box_append(GTK_BOX(box), GTK_WIDGET(entry_));
    }

    GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    gtk_widget_set_halign(buttons, GTK_ALIGN_END);
    // The leave question labels its buttons Stay and Leave. An alert gets no Cancel button, only
    // OK.
    const bool leave = type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM;
    if (type != WEBKIT_SCRIPT_DIALOG_ALERT) {
      GtkWidget* cancel = gtk_button_new_with_mnemonic(leave ? "_Stay" : "_Cancel");
      // The unary plus turns the captureless lambda into a plain function pointer for G_CALLBACK,
      // with this as its user data.
      g_signal_connect(cancel, "clicked", G_CALLBACK(+[](GtkButton*, gpointer self) {
                         static_cast<PageDialog*>(self)->answer_and_close(false);
                       }),
                       this);
      gtk_box_append(GTK_BOX(buttons), cancel);
    }
    GtkWidget* ok = gtk_button_new_with_mnemonic(leave ? "_Leave" : "_OK");
    gtk_widget_add_css_class(ok, "suggested-action");
    g_signal_connect(
        ok, "clicked",
        G_CALLBACK(+[](GtkButton*, gpointer self) { static_cast<PageDialog*>(self)->answer_and_close(true); }), this);
    gtk_box_append(GTK_BOX(buttons), ok);
    gtk_box_append(GTK_BOX(box), buttons);
    gtk_window_set_child(window_, box);
    gtk_window_set_default_widget(window_, ok);

    // Escape closes the window, which declines, as closing it from the title bar does.
    GtkEventController* keys = gtk_shortcut_controller_new();
    gtk_shortcut_controller_add_shortcut(GTK_SHORTCUT_CONTROLLER(keys),
                                         gtk_shortcut_new(gtk_keyval_trigger_new(GDK_KEY_Escape, GdkModifierType(0)),
                                                          gtk_named_action_new("window.close")));
    gtk_widget_add_controller(GTK_WIDGET(window_), keys);
    // The answer is given before the window goes. Returning FALSE lets the close proceed, and the
    // data callback then finds the request already answered.
    g_signal_connect(window_, "close-request", G_CALLBACK(+[](GtkWindow*, gpointer self) -> gboolean {
                       static_cast<PageDialog*>(self)->answer(false);
                       return FALSE;  // and the window goes
                     }),
                     this);
    // This data callback is where a window destroyed with its parent still declines the request
    // before the dialog is freed.
    g_object_set_data_full(G_OBJECT(window_), "velto-page-dialog", this, [](gpointer self) {
      auto* dialog = static_cast<PageDialog*>(self);
      dialog->answer(false);
      delete dialog;
    });

    gtk_window_present(window_);
    // Focus goes to the prompt's entry, otherwise to OK.
    gtk_widget_grab_focus(entry_ ? GTK_WIDGET(entry_) : ok);
  }

  PageDialog(const PageDialog&) = delete;
  PageDialog& operator=(const PageDialog&) = delete;

 private:
  // The destructor is private, so only the window's data callback deletes a dialog.
  ~PageDialog() = default;

  void answer(bool accepted) {
    // A null request_ means it was already answered. Later calls return here, so the request is
    // closed and unreferenced once.
    if (!request_) return;
    switch (webkit_script_dialog_get_dialog_type(request_)) {
      case WEBKIT_SCRIPT_DIALOG_CONFIRM:
      case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
        webkit_script_dialog_confirm_set_confirmed(request_, accepted);
        break;
      case WEBKIT_SCRIPT_DIALOG_PROMPT:
        // A prompt that is not accepted keeps no text, and the page gets null.
        if (accepted) webkit_script_dialog_prompt_set_text(request_, gtk_editable_get_text(entry_));
        break;
      case WEBKIT_SCRIPT_DIALOG_ALERT: break;
    }
    // Closing hands the answer to the page. An alert sets no value before it.
    webkit_script_dialog_close(request_);
    webkit_script_dialog_unref(request_);
    request_ = nullptr;
  }

  void answer_and_close(bool accepted) {
    // Answering before the destroy lets the user's choice win over the false that the data
    // callback would give.
    answer(accepted);
    gtk_window_destroy(window_);  // which deletes this
  }

  WebKitScriptDialog* request_;
  GtkWindow* window_;
  GtkEditable* entry_ = nullptr;
};

}  // namespace

void show_page_dialog(GtkWindow* parent, const std::string& title, WebKitScriptDialog* request) {
  new PageDialog(parent, title, request);  // owned by its window
}

}  // namespace velto::platform::gtk
