// The page's alert, confirm and prompt (and the question before leaving the page) as
// the program's own small window: titled with the program's name rather than the
// engine's "JavaScript - <address>", with the page's text and answers.
#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <string>

namespace velto::platform::gtk {

// Shows `request` as a modal window over `parent` and answers it once the user does:
// OK (or Return) accepts, Cancel, Escape and closing the window decline. A declined
// prompt answers null, as the engine's own dialog does.
void show_page_dialog(GtkWindow* parent, const std::string& title, WebKitScriptDialog* request);

}  // namespace velto::platform::gtk
