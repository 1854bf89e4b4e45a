// The GTK 4 application shell: one window "main" holding the page view.
#include <gtk/gtk.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bridge/desktop.h"
#include "bridge/recovery_store.h"
#include "platform/gtk/desktop_gtk.h"
#include "platform/gtk/gobject_ptr.h"
#include "platform/gtk/native_host.h"
#include "platform/gtk/page_view.h"
#include "platform/shell.h"

#if VELTO_AUTOMATION
#include "bridge/file_commands.h"
#include "bridge/scripted_host.h"
#endif

namespace velto::platform {

namespace {

// The window holds one web view, whose page the engine draws by the processor (see
// page_view.cpp); GTK then only copies that picture to the screen, which its
// software renderer does without a GL context of its own. On machines without a
// GPU driver that context is a software one, about half of the program's own
// memory at rest. Whoever sets GSK_RENDERER keeps the renderer they chose.
void prefer_software_renderer() {
  g_setenv("GSK_RENDERER", "cairo", FALSE);
}

// Opens `path` in a window of its own: the program started again with that one file,
// as a separate process. The inspector address is not passed on, so that a run under
// WebDriver does not hand its session to the new window.
void open_in_new_window(const std::string& path) {
  g_autofree char* program = g_file_read_link("/proc/self/exe", nullptr);
  if (!program) {
    g_warning("%s cannot be opened in a new window: the program's own file is not known", path.c_str());
    return;
  }
  char* argv[] = {program, const_cast<char*>(path.c_str()), nullptr};
  g_auto(GStrv) environment = g_get_environ();
  environment = g_environ_unsetenv(environment, "WEBKIT_INSPECTOR_SERVER");
  environment = g_environ_unsetenv(environment, "WEBKIT_INSPECTOR_HTTP_SERVER");
  GPid pid = 0;
  g_autoptr(GError) error = nullptr;
  if (!g_spawn_async(nullptr, argv, environment, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &pid, &error)) {
    g_warning("%s cannot be opened in a new window: %s", path.c_str(), error->message);
    return;
  }
  g_child_watch_add(
      pid, [](GPid child, int, gpointer) { g_spawn_close_pid(child); }, nullptr);
}

// The main window and what lives exactly as long as it.
class MainWindow {
 public:
  MainWindow(GtkApplication* app, const ShellContext& context, const bridge::CustomCommands& commands,
             const std::optional<std::string>& open_path)
      : window_(GTK_WINDOW(gtk_application_window_new(app))),
        host_(make_host(window_, context)),
        title_(context.settings.main_window.title) {
    const app::WindowSettings& settings = context.settings.main_window;
    gtk_window_set_title(window_, title_.c_str());
    gtk_window_set_default_size(window_, settings.width, settings.height);
    gtk_window_set_resizable(window_, settings.resizable);
    gtk_window_set_decorated(window_, settings.decorated);
    gtk_window_set_icon_name(window_, std::string(context.settings.app_id).c_str());

    // Each window keeps its own recovery copy. Without a state folder the page simply
    // gets no copies kept; everything else works.
    if (const std::optional<std::string> folder = bridge::recovery::default_folder()) {
      recovery_ = std::make_unique<bridge::recovery::Store>(*folder);
    } else {
      g_warning("no folder for the program's state was found: unsaved work is not kept for recovery");
    }
    bridge_ = std::make_unique<bridge::Bridge>(*host_, context.package, commands, recovery_.get());
    // The page has asked the user already: close without asking again. Later, from the
    // main loop, as the bridge is still answering this very call.
    bridge_->on_close_window([this] {
      may_close_ = true;
      g_idle_add_full(
          G_PRIORITY_DEFAULT_IDLE,
          [](gpointer window) -> gboolean {
            gtk_window_destroy(GTK_WINDOW(window));  // does nothing if the window is gone already
            return G_SOURCE_REMOVE;
          },
          g_object_ref(window_), g_object_unref);
    });
#if VELTO_AUTOMATION
    // A test that plays a sender holding the real token (to show that the token alone
    // opens nothing from a frame, or that no planted getter ever sees it) reads it here.
    // Only the test build writes it, and only when asked.
    if (const char* file = std::getenv("VELTO_TEST_TOKEN_FILE"); file && *file && context.automation) {
      if (auto failure = bridge::files::write_atomically(file, bridge_->token())) g_warning("%s", failure->c_str());
    }
#endif
    view_ = std::make_unique<gtk::PageView>(context, *bridge_);
    desktop_ = std::make_unique<gtk::GtkDesktop>(*view_, context.package.name, print_target(context));
    bridge_->attach_desktop(*desktop_);
    gtk_window_set_child(window_, view_->widget());
    take_file_drops();
    g_signal_connect(view_->widget(), "notify::title", G_CALLBACK(on_page_title), this);
    g_signal_connect(window_, "close-request", G_CALLBACK(on_close_request), this);

#if VELTO_AUTOMATION
    // A WebDriver session ends by closing its browsing context.
    if (context.automation) {
      g_signal_connect_swapped(view_->widget(), "close", G_CALLBACK(gtk_window_destroy), window_);
    }
#endif
    // The window owns this object: it goes when the window is destroyed.
    g_object_set_data_full(G_OBJECT(window_), "velto-main-window", this,
                           [](gpointer self) { delete static_cast<MainWindow*>(self); });

    gtk_window_present(window_);
    view_->load_entry_page();
    // Whatever the file is, the page tries it as an article and says so if it is none.
    if (open_path) hand_over(open_path, {});
  }

  // The window's own handlers went with it; the view may outlive this for a moment.
  ~MainWindow() {
    g_signal_handlers_disconnect_by_data(view_->widget(), this);
  }

 private:
  // The window shows the page's title (the article's name and its unsaved mark), and the
  // program's name while the page has none.
  static void on_page_title(GObject* view, GParamSpec*, gpointer data) {
    auto* self = static_cast<MainWindow*>(data);
    const char* title = webkit_web_view_get_title(WEBKIT_WEB_VIEW(view));
    gtk_window_set_title(self->window_, title && *title ? title : self->title_.c_str());
  }

  // The close button and the window manager ask to close; the page decides, as it may
  // hold unsaved work and asks the user about it. A second request while the page asks
  // is the same request, unless the page has stopped responding: a hung page must not
  // keep its window open for ever.
  static gboolean on_close_request(GtkWindow*, gpointer data) {
    auto* self = static_cast<MainWindow*>(data);
    if (self->may_close_ || !self->view_->can_answer()) return FALSE;
    if (self->asking_) {
      if (webkit_web_view_get_is_web_process_responsive(WEBKIT_WEB_VIEW(self->view_->widget()))) return TRUE;
      self->may_close_ = true;
      return FALSE;
    }
    self->asking_ = true;
    self->view_->ask_before_close([self](bool close) {
      self->asking_ = false;
      if (!close || self->may_close_) return;
      self->may_close_ = true;
      gtk_window_destroy(self->window_);
    });
    return TRUE;
  }

  static std::optional<std::string> print_target(const ShellContext& context) {
#if VELTO_AUTOMATION
    // A test prints into a PDF file it can read back, with no dialog to answer.
    if (const char* file = std::getenv("VELTO_TEST_PRINT_TO"); file && *file && context.automation) return file;
#else
    (void)context;
#endif
    return std::nullopt;
  }

  // Files from outside become the page's to read: the article opens (the page asks
  // about unsaved changes first), then the pictures are added. An article that exists
  // goes on the recent list, as one opened through the dialog does.
  void hand_over(const std::optional<std::string>& article, const std::vector<std::string>& pictures) {
    if (article) {
      bridge_->grant(*article);
      if (bridge::kind_of_file(*article) == bridge::FileKind::Article &&
          g_file_test(article->c_str(), G_FILE_TEST_IS_REGULAR)) {
        desktop_->remember_recent(*article);
      }
    }
    for (const std::string& picture : pictures) bridge_->grant(picture);
    view_->hand_over(bridge::handover_script(article, pictures));
  }

  // What a drop brings: the first article opens here and each further one in a window
  // of its own, the pictures become blocks here, other files are left alone. False when
  // nothing was taken.
  bool take_dropped(const std::vector<std::string>& paths) {
    std::optional<std::string> article;
    std::vector<std::string> pictures;
    for (const std::string& path : paths) {
      switch (bridge::kind_of_file(path)) {
        case bridge::FileKind::Article:
          if (!article) {
            article = path;
          } else {
            open_in_new_window(path);
          }
          break;
        case bridge::FileKind::Picture: pictures.push_back(path); break;
        case bridge::FileKind::Other: break;
      }
    }
    if (!article && pictures.empty()) return false;
    hand_over(article, pictures);
    return true;
  }

  static std::unique_ptr<bridge::BridgeHost> make_host(GtkWindow* window, const ShellContext& context) {
#if VELTO_AUTOMATION
    // Tests answer dialogs from a file instead of clicking through native ones.
    if (const char* script = std::getenv("VELTO_TEST_DIALOGS"); script && *script && context.automation) {
      return std::make_unique<bridge::ScriptedHost>(script);
    }
#else
    (void)context;
#endif
    return std::make_unique<gtk::NativeHost>(window);
  }

  // Files dropped on the window from outside are taken here, before the web view would
  // open them in place of the page (the capture phase reaches the window first). A drag
  // that starts inside the page (a picture or a link moved within the article) is left
  // to the web view.
  // The local paths of a dropped file list.
  static std::vector<std::string> dropped_paths(const GValue* value) {
    std::vector<std::string> paths;
    if (!value || !G_VALUE_HOLDS(value, GDK_TYPE_FILE_LIST)) return paths;
    auto* list = static_cast<GdkFileList*>(g_value_get_boxed(value));
    GSList* files = gdk_file_list_get_files(list);
    for (GSList* file = files; file; file = file->next) {
      // Only files with a local path can be read by the bridge.
      if (g_autofree char* path = g_file_get_path(G_FILE(file->data))) paths.emplace_back(path);
    }
    g_slist_free(files);
    return paths;
  }

  void take_file_drops() {
    GtkDropTarget* drop = gtk_drop_target_new(GDK_TYPE_FILE_LIST, GDK_ACTION_COPY);
    gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(drop), GTK_PHASE_CAPTURE);
    g_signal_connect(drop, "accept", G_CALLBACK(+[](GtkDropTarget*, GdkDrop* offer, gpointer) -> gboolean {
                       return gdk_drop_get_drag(offer) == nullptr &&
                              gdk_content_formats_contain_gtype(gdk_drop_get_formats(offer), GDK_TYPE_FILE_LIST);
                     }),
                     nullptr);
    g_signal_connect(drop, "drop",
                     G_CALLBACK(+[](GtkDropTarget*, const GValue* value, double, double, gpointer self) -> gboolean {
                       // Files from outside are the window's, whatever they are: the web
                       // view would otherwise take them itself. What is neither an
                       // article nor a picture is left alone.
                       static_cast<MainWindow*>(self)->take_dropped(dropped_paths(value));
                       return TRUE;
                     }),
                     this);
    gtk_widget_add_controller(GTK_WIDGET(window_), GTK_EVENT_CONTROLLER(drop));
  }

  GtkWindow* window_;
  std::unique_ptr<bridge::BridgeHost> host_;
  std::string title_;  // the program's name, shown until the page names itself
  std::unique_ptr<bridge::recovery::Store> recovery_;
  std::unique_ptr<bridge::Bridge> bridge_;
  std::unique_ptr<gtk::PageView> view_;
  bool asking_ = false;     // the page is being asked whether the window may close
  bool may_close_ = false;  // the window closes without asking
  std::unique_ptr<gtk::GtkDesktop> desktop_;
};

struct RunState {
  const ShellContext* context;
  const bridge::CustomCommands* commands;
};

}  // namespace

std::optional<std::string> ShellBuilder::run(const ShellContext& context) {
#if !VELTO_AUTOMATION
  // The engine opens a remote inspector when these are set; this build has none.
  g_unsetenv("WEBKIT_INSPECTOR_SERVER");
  g_unsetenv("WEBKIT_INSPECTOR_HTTP_SERVER");
#endif
  // The program name becomes the X11 window class; with the application identifier there,
  // desktops match the window to the installed desktop entry and icon.
  const std::string app_id(context.settings.app_id);
  g_set_prgname(app_id.c_str());
  prefer_software_renderer();
  if (!gtk_init_check()) {
    return std::string("the display cannot be opened (is DISPLAY or WAYLAND_DISPLAY set?)");
  }
  // Not unique: a second start is a second, independent process with its own window.
  auto app = gtk::adopt(gtk_application_new(app_id.c_str(), G_APPLICATION_NON_UNIQUE));
  g_set_application_name(std::string(context.settings.product).c_str());
  gtk_window_set_default_icon_name(app_id.c_str());

  RunState state{&context, &commands_};
  g_signal_connect(app.get(), "activate", G_CALLBACK(+[](GtkApplication* app, gpointer data) {
                     auto* state = static_cast<RunState*>(data);
                     const std::vector<std::string>& paths = state->context->open_paths;
                     new MainWindow(app, *state->context, *state->commands,
                                    paths.empty() ? std::nullopt : std::optional<std::string>(paths.front()));
                     for (size_t i = 1; i < paths.size(); ++i) open_in_new_window(paths[i]);
                   }),
                   &state);
  // No arguments reach GTK: the files to open were taken from them already.
  const int status = g_application_run(G_APPLICATION(app.get()), 0, nullptr);
  if (status != 0) return "the application ended with status " + std::to_string(status);
  return std::nullopt;
}

}  // namespace velto::platform
