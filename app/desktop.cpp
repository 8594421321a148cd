#include "app/desktop.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QUrl>

namespace kav {
namespace {

class RealDesktop final : public Desktop {
 public:
  bool open_file(const QString& path) override {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
  }

  QString choose_folder(QWidget* parent, const QString& title, const QString& start) override {
    return QFileDialog::getExistingDirectory(parent, title, start, QFileDialog::ShowDirsOnly);
  }

  QString choose_save_file(QWidget* parent, const SaveFileRequest& request,
                           QString& filter) override {
    QFileDialog dialog(parent, request.title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(request.filters);
    if (!filter.isEmpty()) dialog.selectNameFilter(filter);
    dialog.selectFile(request.file_name);
    // Overwriting asks first (the dialog's default); no suffix is added.
    if (dialog.exec() != QDialog::Accepted) return {};
    filter = dialog.selectedNameFilter();
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.first();
  }
};

}  // namespace

Desktop& real_desktop() {
  static RealDesktop desktop;
  return desktop;
}

}  // namespace kav
