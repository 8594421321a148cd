// Draws the window after a search into a PNG, for the documentation:
//   window-shot FOLDER OUT.png [--folders]
// Run it under an X server (xvfb-run) for the desktop's fonts.
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>

#include "app/main_window.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const QStringList args = application.arguments();
  if (args.size() < 3) {
    fprintf(stderr, "usage: window-shot FOLDER OUT.png [--folders]\n");
    return 2;
  }
  kav::MainWindow window(kav::default_settings());
  const kav::Controls& controls = window.controls();
  controls.folder->setText(args[1]);
  controls.folder_mode->setChecked(args.contains("--folders"));
  window.show();
  window.search();
  while (window.searching()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  QTreeView* view = window.result_view();
  view->selectionModel()->select(view->model()->index(2, 0),
                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
  controls.folder->deselect();
  view->setFocus();
  QApplication::processEvents();
  return window.grab().save(args[2]) ? 0 : 1;
}
