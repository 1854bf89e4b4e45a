// The program's settings. They are compiled in; there is no settings file. The build
// supplies the product name, version and application identifier (see host/CMakeLists.txt).
#pragma once

#include <string_view>

namespace velto::app {

struct Version {
  int major, minor, patch;
};

struct WindowSettings {
  std::string_view label;
  std::string_view page;  // the page file the window opens
  std::string_view title;
  int width, height;  // logical pixels of the content area
  bool resizable;
  bool decorated;
};

struct Settings {
  std::string_view product;
  std::string_view version_text;
  Version version;
  // Reverse-domain name: names the icon, the desktop entry and the engine's folders.
  std::string_view app_id;
  WindowSettings main_window;
};

inline constexpr Settings kSettings = {
    VELTO_PRODUCT,
    VELTO_VERSION,
    {VELTO_VERSION_MAJOR, VELTO_VERSION_MINOR, VELTO_VERSION_PATCH},
    VELTO_APP_ID,
    {"main", "index.html", VELTO_PRODUCT, 1200, 800, true, true},
};

}  // namespace velto::app
