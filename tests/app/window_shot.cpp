// Draws the window after a search into a PNG, for the documentation:
//   window-shot FOLDER OUT.png [--folders] [--size WxH] [--filter TEXT]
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
    fprintf(stderr, "usage: window-shot FOLDER OUT.png [--folders] [--size WxH] [--filter TEXT]\n");
    return 2;
  }
  kav::MainWindow window(kav::default_settings());
  const kav::Controls& controls = window.controls();
  controls.folder->setText(args[1]);
  controls.folder_mode->setChecked(args.contains("--folders"));
  const auto option = [&](const char* name) {
    const qsizetype at = args.indexOf(QString::fromLatin1(name));
    return at >= 0 && at + 1 < args.size() ? args[at + 1] : QString();
  };
  if (const QStringList size = option("--size").split('x'); size.size() == 2)
    window.resize(size[0].toInt(), size[1].toInt());
  window.show();
  window.search();
  while (window.searching()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  if (const QString filter = option("--filter"); !filter.isEmpty()) {
    window.open_filter();
    window.filter_bar().text->setText(filter);
  }
  QTreeView* view = window.result_view();
  view->selectionModel()->select(view->model()->index(2, 0),
                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
  controls.folder->deselect();
  view->setFocus();
  QApplication::processEvents();
  return window.grab().save(args[2]) ? 0 : 1;
}
