// The desktop application shell: the one interface between the program and the
// platform's window and web view. The core never includes a platform header; a backend
// (platform/gtk/ for GTK 4 + WebKitGTK) implements ShellBuilder::run.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/settings.h"
#include "assets/page_table.h"
#include "bridge/bridge.h"

namespace velto::platform {

// What the shell runs with; fixed when the program is built.
struct ShellContext {
  app::Settings settings;
  assets::PageTable pages;
  bridge::AppInfo package;
  // Set only by the automation build when a WebDriver started the program.
  bool automation = false;
  // Files from the command line, absolute: the first opens in the window, each further
  // one in a window of its own.
  std::vector<std::string> open_paths = {};
};

class ShellBuilder {
 public:
  // The program's handler of custom commands (bridge.invoke).
  ShellBuilder& on_command(bridge::CustomCommands commands) {
    commands_ = std::move(commands);
    return *this;
  }

  // Opens the main window and runs the event loop until the last window closes.
  // Returns the shell's error text when the application cannot be built or run.
  std::optional<std::string> run(const ShellContext& context);

 private:
  bridge::CustomCommands commands_;
};

}  // namespace velto::platform
