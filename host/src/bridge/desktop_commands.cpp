// The bridge commands that reach the desktop: an export with its pictures, printing,
// the recent list; and the rules for files that come from outside the page.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>

#include "bridge/base64.h"
#include "bridge/bridge.h"
#include "bridge/desktop.h"
#include "bridge/file_commands.h"
#include "bridge/path_commands.h"
#include "bridge/utf8.h"

namespace velto::bridge {

namespace {

std::string lower_extension(std::string_view path) {
  std::string extension = paths::extname(path);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

}  // namespace

FileKind kind_of_file(std::string_view path) {
  const std::string extension = lower_extension(path);
  if (extension == ".article" || extension == ".page") return FileKind::Article;
  for (std::string_view picture : {".png", ".jpg", ".jpeg", ".gif", ".webp"}) {
    if (extension == picture) return FileKind::Picture;
  }
  return FileKind::Other;
}

std::vector<RecentFile> recent_articles(std::vector<RecentFile> files) {
  std::stable_sort(files.begin(), files.end(),
                   [](const RecentFile& a, const RecentFile& b) { return a.time_ms > b.time_ms; });
  std::vector<RecentFile> shown;
  for (RecentFile& file : files) {
    if (shown.size() == kRecentShown) break;
    if (kind_of_file(file.path) != FileKind::Article || files::check_path(file.path)) continue;
    file.path = paths::normalize(file.path);
    if (std::any_of(shown.begin(), shown.end(), [&](const RecentFile& seen) { return seen.path == file.path; })) {
      continue;
    }
    std::error_code error;
    if (!std::filesystem::is_regular_file(file.path, error)) continue;
    shown.push_back(std::move(file));
  }
  return shown;
}

std::string handover_script(const std::optional<std::string>& article, const std::vector<std::string>& pictures) {
  std::string list = "[";
  for (size_t i = 0; i < pictures.size(); ++i) {
    if (i) list += ',';
    json::append_quoted(list, pictures[i]);
  }
  list += ']';
  std::string first = "null";
  if (article) {
    first.clear();
    json::append_quoted(first, *article);
  }
  // The page publishes its functions when its view has mounted, which is normally done
  // by the time it has loaded; a slow start gets a few seconds more.
  return "(async (article, pictures) => {\n"
         "  for (let i = 0; i < 200 && typeof window.openArticlePath !== 'function'; i++) {\n"
         "    await new Promise((resolve) => setTimeout(resolve, 25));\n"
         "  }\n"
         "  if (article !== null) await window.openArticlePath(article);\n"
         "  for (const picture of pictures) await window.addPictureFile(picture);\n"
         "})(" +
         first + ", " + list + ");";
}

void Bridge::register_desktop_commands() {
  commands_.emplace("writeExport", &Bridge::write_export);
  commands_.emplace("print", &Bridge::print);
  commands_.emplace("recent.list", &Bridge::recent_list);
}

void Bridge::remember_if_article(const std::string& path) {
  if (desktop_ && kind_of_file(path) == FileKind::Article) desktop_->remember_recent(paths::normalize(path));
}

// The payload holds each picture's bytes as base64 text, in the order of the list, and
// then the text; the list gives each picture's name and the length of its base64 text.
void Bridge::write_export(const json::Value& args, Payload payload, Reply& reply) {
  const std::string* path = path_arg(args, "path", reply);
  if (!path) return;
  if (!payload) return reply(Outcome::failure("the text to write must be a string"));
  const json::Value* list = args.find("pictures");
  if (!list || !list->is_array()) return reply(Outcome::failure("the pictures must be a list"));

  std::vector<files::ExportPicture> pictures;
  std::string_view rest = *payload;
  for (const json::Value& entry : list->as_array()) {
    const std::string* name = entry.find_string("name");
    const json::Value* length = entry.find("length");
    if (!name || !length || !length->is_number()) {
      return reply(Outcome::failure("each picture needs a name and its bytes"));
    }
    const double digits = length->as_number();
    if (digits < 0 || digits != std::floor(digits) || digits > static_cast<double>(rest.size())) {
      return reply(Outcome::failure(*name + ": the picture's bytes did not arrive whole"));
    }
    std::optional<std::string> bytes = base64::decode(rest.substr(0, static_cast<size_t>(digits)));
    if (!bytes) return reply(Outcome::failure(*name + ": the picture's bytes did not arrive whole"));
    rest.remove_prefix(static_cast<size_t>(digits));
    pictures.push_back({*name, std::move(*bytes)});
  }
  if (!utf8::is_valid(rest)) return reply(Outcome::failure(*path + ": the text is not valid UTF-8"));
  if (auto failure = files::write_export(*path, rest, pictures)) return reply(Outcome::failure(*failure));
  reply(Outcome::of(nullptr));
}

// Resolves true once the page went to the printer (or the file the dialog chose), null
// when the user closed the print dialog.
void Bridge::print(const json::Value&, Payload, Reply& reply) {
  if (!desktop_) return reply(Outcome::failure("printing is not available"));
  desktop_->print_page([reply](PrintOutcome outcome) {
    switch (outcome.kind) {
      case PrintOutcome::Kind::Printed: return reply(Outcome::of(true));
      case PrintOutcome::Kind::Cancelled: return reply(Outcome::of(nullptr));
      case PrintOutcome::Kind::Failed: return reply(Outcome::failure(outcome.failure));
    }
  });
}

// Each path answered is one the user chose earlier, so the page may open it.
void Bridge::recent_list(const json::Value&, Payload, Reply& reply) {
  json::Value::Array list;
  if (desktop_) {
    for (const RecentFile& file : recent_articles(desktop_->recent_files())) {
      grant(file.path);
      json::Value::Object entry;
      entry.emplace_back("path", file.path);
      entry.emplace_back("name", paths::basename(file.path));
      entry.emplace_back("time", static_cast<double>(file.time_ms));
      list.emplace_back(std::move(entry));
    }
  }
  reply(Outcome::of(std::move(list)));
}

}  // namespace velto::bridge
