# The platform-independent core (host/src/{app,assets,bridge}) and the bridge script it
# carries. Included by host/CMakeLists.txt for both the Linux and the Windows build; the
# file backend and the path rules are chosen here by the target platform.

# --- bridge script ----------------------------------------------------------------------
file(READ src/bridge/bridge.js VELTO_BRIDGE_JS)
configure_file(src/bridge/bridge_script.cpp.in ${generated}/bridge_script.cpp @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS src/bridge/bridge.js)

# --- core: no GTK or WebKit header in here ---------------------------------------------
if(WIN32)
  set(platform_sources src/bridge/file_commands_win32.cpp src/bridge/path_commands_win32.cpp
      src/bridge/recovery_store_win32.cpp)
else()
  set(platform_sources src/bridge/file_commands.cpp src/bridge/path_commands.cpp
      src/bridge/recovery_store_posix.cpp)
endif()
add_library(velto-core STATIC
  src/app/custom_commands.cpp
  src/app/spelling.cpp
  src/app/start_files.cpp
  src/assets/page_files.cpp
  src/bridge/base64.cpp
  src/bridge/bridge.cpp
  src/bridge/desktop_commands.cpp
  src/bridge/export_files.cpp
  src/bridge/json.cpp
  src/bridge/recovery_store.cpp
  src/bridge/scripted_host.cpp
  src/bridge/utf8.cpp
  src/bridge/windows_paths.cpp
  ${platform_sources}
  ${generated}/bridge_script.cpp)
target_include_directories(velto-core PUBLIC src)
target_compile_definitions(velto-core PUBLIC
  VELTO_PRODUCT="${VELTO_PRODUCT}"
  VELTO_APP_ID="${VELTO_APP_ID}"
  VELTO_VERSION="${PROJECT_VERSION}"
  VELTO_VERSION_MAJOR=${PROJECT_VERSION_MAJOR}
  VELTO_VERSION_MINOR=${PROJECT_VERSION_MINOR}
  VELTO_VERSION_PATCH=${PROJECT_VERSION_PATCH}
  VELTO_AUTOMATION=$<BOOL:${VELTO_AUTOMATION}>)
target_compile_options(velto-core PRIVATE ${size_flags})
if(WIN32)
  # The ...W functions by default, and windows.h without its min/max macros.
  target_compile_definitions(velto-core PUBLIC UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)
endif()
if(TARGET PkgConfig::BROTLI)
  target_link_libraries(velto-core PUBLIC PkgConfig::BROTLI)
else()
  # Page rows cannot be decompressed without Brotli; only the window needs them.
  target_compile_definitions(velto-core PUBLIC VELTO_WITHOUT_BROTLI)
endif()
