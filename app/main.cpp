// kavelmund: catalogues MP3 files. The program is its window.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "app/main_window.h"
#include "cache/cache_location.h"
#include "export/save_file.h"
#include "platform/places.h"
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

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) std::signal(signal, on_end_signal);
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
