// veltoEditor: a native window around the editor page. Start-up only assembles the
// fixed context and hands it to the application shell.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/custom_commands.h"
#include "app/settings.h"
#include "app/start_files.h"
#include "assets/page_table.h"
#include "platform/shell.h"

int main(int argc, char** argv) {
  using namespace velto;

  platform::ShellContext context{
      app::kSettings,
      assets::kPageTable,
      {std::string(app::kSettings.product), std::string(app::kSettings.version_text)},
  };
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
#if VELTO_AUTOMATION
  // Only the build for tests looks at how it was started: WebKitWebDriver starts a
  // browser with the address of its inspector server in WEBKIT_INSPECTOR_SERVER (and
  // some launchers add "--automation", which is then no file to open).
  const char* inspector = std::getenv("WEBKIT_INSPECTOR_SERVER");
  context.automation = inspector && *inspector;
  if (std::erase(args, std::string("--automation")) > 0) context.automation = true;
#endif
  // The files to open, as the desktop entry's %F passes them, and the usual options.
  char cwd[PATH_MAX];
  const app::StartRequest request = app::read_command_line(args, ::getcwd(cwd, sizeof cwd) ? cwd : "/");
  if (request.help) {
    std::fputs(app::usage_text("velto-editor").c_str(), stdout);
    return 0;
  }
  if (request.version) {
    std::printf("%s %s\n", std::string(app::kSettings.product).c_str(),
                std::string(app::kSettings.version_text).c_str());
    return 0;
  }
  for (const std::string& option : request.unknown_options) {
    std::fprintf(stderr, "velto-editor: %s is not an option of this program; it is left out (see --help)\n",
                 option.c_str());
  }
  context.open_paths = request.paths;

  platform::ShellBuilder builder;
  builder.on_command(app::run_custom_command);
  if (auto error = builder.run(context)) {
    std::fprintf(stderr, "running the application failed: %s\n", error->c_str());
    return 1;
  }
  return 0;
}
