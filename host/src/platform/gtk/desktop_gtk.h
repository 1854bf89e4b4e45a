// The GTK side of the bridge's desktop operations: printing through the page view and
// the desktop's recent list (GtkRecentManager, which other programs read too).
#pragma once

#include <optional>
#include <string>

#include "bridge/desktop.h"
#include "platform/gtk/page_view.h"

namespace velto::platform::gtk {

class GtkDesktop : public bridge::DesktopHost {
 public:
  // `view` must outlive this. With `print_to` (the automation build's tests only), the
  // page prints into that PDF file with no dialog.
  GtkDesktop(PageView& view, std::string app_name, std::optional<std::string> print_to)
      : view_(view), app_name_(std::move(app_name)), print_to_(std::move(print_to)) {}

  void print_page(std::function<void(bridge::PrintOutcome)> done) override;
  void remember_recent(const std::string& path) override;
  std::vector<bridge::RecentFile> recent_files() override;

 private:
  PageView& view_;
  std::string app_name_;
  std::optional<std::string> print_to_;
};

}  // namespace velto::platform::gtk
