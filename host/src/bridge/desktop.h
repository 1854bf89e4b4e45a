// What the page reaches of the desktop around it, beyond dialogs: printing the page, the
// desktop's list of recently used files, and the files that come from outside (the
// command line, a drop on the window). The platform backend implements DesktopHost; the
// rules (which files count as articles, which recent entries the page sees) live here, so
// every backend keeps them alike.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velto::bridge {

// What a file handed over from outside the page is to the program, by its extension
// (case aside): an article (.article, .page), a picture the page embeds (.png, .jpg,
// .jpeg, .gif, .webp), or neither.
enum class FileKind { Article, Picture, Other };
FileKind kind_of_file(std::string_view path);

struct RecentFile {
  std::string path;
  int64_t time_ms = 0;  // when it was last used, milliseconds since 1970
};

// The home screen shows this many recent articles.
inline constexpr size_t kRecentShown = 8;

// The entries of the desktop's recent list that the page is shown: articles with a path
// the bridge would take, that still exist as files, newest first, each path once, at
// most kRecentShown.
std::vector<RecentFile> recent_articles(std::vector<RecentFile> files);

struct PrintOutcome {
  enum class Kind { Printed, Cancelled, Failed };
  Kind kind = Kind::Printed;
  std::string failure;  // for Failed
};

class DesktopHost {
 public:
  virtual ~DesktopHost() = default;
  // Prints the page the window shows (the desktop's print dialog first); `done` is
  // called once, on the main thread.
  virtual void print_page(std::function<void(PrintOutcome)> done) = 0;
  // Adds an article the user opened or saved to the desktop's recent list.
  virtual void remember_recent(const std::string& path) = 0;
  // The desktop's recent list as it stands, unfiltered.
  virtual std::vector<RecentFile> recent_files() = 0;
};

// The page script that hands files from outside to the page once it has loaded: the
// article (if any) is opened first, through the page's own unsaved-changes question,
// then each picture is added as a block, one after the other.
std::string handover_script(const std::optional<std::string>& article, const std::vector<std::string>& pictures);

}  // namespace velto::bridge
