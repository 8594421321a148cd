// kavelmund: catalogues MP3 files. The program is its window.
#include <QApplication>

#include "app/main_window.h"
#include "settings/settings.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  kav::MainWindow window(kav::load_settings());
  window.exec();
  return 0;
}
