// kavelmund: catalogues MP3 files. The program is its window.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "app/main_window.h"
#include "cache/cache_location.h"
#include "common/version.h"
#include "export/save_file.h"
#include "platform/places.h"
#include "platform/qt_library.h"
#include "platform/qt_paths.h"
#include "settings/settings.h"

namespace {

// The help file as installed beside the program (KAV_HELP_FROM_PROGRAM is
// its path relative to the program's folder), so that an installed tree can
// be moved as a whole.
std::string installed_help() {
  const QString path = QDir::cleanPath(QCoreApplication::applicationDirPath() +
                                       QStringLiteral("/" KAV_HELP_FROM_PROGRAM));
  return kav::path_bytes(path);
}

// A window ended by a signal (a logout, a kill) while it saves a list
// leaves no half list beside the target: the earlier file stays as it was.
void on_end_signal(int signal) {
  kav::remove_unfinished_save();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

constexpr char kHelp[] =
    "usage: kavelmund [--from-menu]\n"
    "\n"
    "Catalogues the MP3 files of a folder in a window. The settings file is\n"
    "Kavelmund.ini in the current folder; started from the desktop menu\n"
    "(--from-menu), in ~/.config/kavelmund/. kavelmund-list makes the same\n"
    "catalogue without a window.\n"
    "\n"
    "  --help       this text\n"
    "  --version    the program's version\n"
    "  --from-menu  as the desktop menu starts it\n";

int print(const char* text) {
  return std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0 ? 0 : 1;
}

// What is answered without a window: --help and --version, and the lack of a
// display, which Qt would otherwise meet with an abort and a core dump.
// Returns the exit status, or -1 to go on to the window.
int answer_without_window(int argc, char** argv) {
  bool platform_given = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--help" || argument == "-h") return print(kHelp);
    if (argument == "--version")
      return print((std::string("kavelmund ") + kav::kVersion + "\n").c_str());
    if (argument == "-platform" || argument == "--platform") platform_given = true;
  }
  if (platform_given) return -1;
  auto empty = [](const char* name) {
    const char* value = std::getenv(name);
    return !value || !*value;
  };
  if (empty("DISPLAY") && empty("WAYLAND_DISPLAY") && empty("QT_QPA_PLATFORM")) {
    std::fputs("kavelmund: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); start it in a "
               "desktop session, or under a virtual display: xvfb-run kavelmund\n",
               stderr);
    return 1;
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (const int status = answer_without_window(argc, argv); status >= 0) return status;
  // The window's sort, filter and volume labels take their rules from
  // libkavelmund-qt.so: loaded now, so that a missing library stops the
  // start rather than the first search.
  if (!kav::qt_functions()) {
    std::fprintf(stderr, "kavelmund: cannot load what sorting, finding and volume labels need: %s\n",
                 kav::qt_library_problem().c_str());
    return 1;
  }
  QApplication application(argc, argv);
  for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) std::signal(signal, on_end_signal);
  // Lets the desktop match the window with its menu entry and icon.
  QGuiApplication::setDesktopFileName(QStringLiteral(KAV_DESKTOP_ID));

  kav::WindowServices services;
  services.places = kav::find_places(kav::started_from(argc, argv), std::getenv("XDG_CONFIG_HOME"),
                                     std::getenv("HOME"), installed_help());
  services.state_file = QFile::decodeName(
      kav::window_state_file(std::getenv("XDG_STATE_HOME"), std::getenv("HOME")).c_str());
  const kav::Places& places = services.places;
  kav::Settings settings;
  if (places.has_work_folder) {
    settings = kav::load_settings(places.work_folder);
  } else {
    std::fprintf(stderr, "kavelmund: %s; starting with the default settings\n",
                 places.problem.c_str());
    settings = kav::parse_settings({}, kav::default_settings());
  }
  if (settings.cache) services.cache_file = [] { return kav::default_cache_location().file; };
  kav::MainWindow window(settings, services);
  window.exec();
  return 0;
}
