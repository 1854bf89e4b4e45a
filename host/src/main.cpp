// veltoEditor: a native window around the editor page. Start-up only assembles the
// fixed context and hands it to the application shell.
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "app/custom_commands.h"
#include "app/settings.h"
#include "assets/page_table.h"
#include "platform/shell.h"

int main(int argc, char** argv) {
  using namespace velto;

  platform::ShellContext context{
      app::kSettings,
      assets::kPageTable,
      {std::string(app::kSettings.product), std::string(app::kSettings.version_text)},
  };
#if VELTO_AUTOMATION
  // Only the build for tests looks at how it was started: WebKitWebDriver starts a
  // browser with the address of its inspector server in WEBKIT_INSPECTOR_SERVER (and
  // some launchers add "--automation"). Everything else is ignored, as in any build.
  const char* inspector = std::getenv("WEBKIT_INSPECTOR_SERVER");
  context.automation = inspector && *inspector;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--automation") context.automation = true;
  }
#else
  (void)argc;
  (void)argv;
#endif

  platform::ShellBuilder builder;
  builder.on_command(app::run_custom_command);
  if (auto error = builder.run(context)) {
    std::fprintf(stderr, "running the application failed: %s\n", error->c_str());
    return 1;
  }
  return 0;
}
