// The GTK side of the bridge's dialogs and of opening links: native file choosers,
// message dialogs and the system's browser.
#pragma once

#include <gtk/gtk.h>

#include "bridge/bridge.h"

namespace velto::platform::gtk {

class NativeHost : public bridge::BridgeHost {
 public:
  // Dialogs are modal to `parent`, which must outlive this host.
  explicit NativeHost(GtkWindow* parent) : parent_(parent) {}

  void pick_open_path(const std::vector<bridge::FileFilter>& filters, bool multiple, PathsDone done) override;
  void pick_save_path(const std::vector<bridge::FileFilter>& filters, PathDone done) override;
  void show_message(const std::string& title, const std::string& message, bridge::MessageKind kind,
                    std::function<void()> done) override;
  void ask(const std::string& title, const std::string& message, bridge::Question question,
           std::function<void(bool)> done) override;
  void ask_to_save(const std::string& message, std::function<void(bridge::SaveChoice)> done) override;
  std::optional<std::string> open_in_browser(const std::string& url) override;

 private:
  GtkWindow* parent_;
};

}  // namespace velto::platform::gtk
