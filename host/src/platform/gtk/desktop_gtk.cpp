#include "platform/gtk/desktop_gtk.h"

#include <gtk/gtk.h>

namespace velto::platform::gtk {

// The type the program's MIME package gives .article and .page files.
constexpr const char* kArticleType = "application/x-velto-article";

void GtkDesktop::print_page(std::function<void(bridge::PrintOutcome)> done) {
  view_.print(print_to_, std::move(done));
}

void GtkDesktop::remember_recent(const std::string& path) {
  g_autofree char* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  if (!uri) return;
  // Named explicitly: left to itself the manager would guess the type from the file's
  // contents (JSON) and name the program by its identifier.
  GtkRecentData data{};
  data.mime_type = const_cast<char*>(kArticleType);
  data.app_name = const_cast<char*>(app_name_.c_str());
  data.app_exec = const_cast<char*>("velto-editor %f");
  if (!gtk_recent_manager_add_full(gtk_recent_manager_get_default(), uri, &data)) {
    g_warning("%s could not be added to the recent files", path.c_str());
  }
}

std::vector<bridge::RecentFile> GtkDesktop::recent_files() {
  std::vector<bridge::RecentFile> files;
  GList* items = gtk_recent_manager_get_items(gtk_recent_manager_get_default());
  for (GList* item = items; item; item = item->next) {
    auto* info = static_cast<GtkRecentInfo*>(item->data);
    if (gtk_recent_info_is_local(info)) {
      g_autofree char* path = g_filename_from_uri(gtk_recent_info_get_uri(info), nullptr, nullptr);
      GDateTime* modified = gtk_recent_info_get_modified(info);
      if (path && modified) {
        files.push_back({path, g_date_time_to_unix(modified) * 1000 + g_date_time_get_microsecond(modified) / 1000});
      }
    }
    gtk_recent_info_unref(info);
  }
  g_list_free(items);
  return files;
}

}  // namespace velto::platform::gtk
