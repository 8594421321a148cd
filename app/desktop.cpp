#include "app/desktop.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace kav {
namespace {

// ".csv" of "CSV (*.csv)"; "" of "All Files (*.*)".
QString extension_of_filter(const QString& filter) {
  static const QRegularExpression pattern(QStringLiteral("\\(\\*(\\.[^*()\\s]+)\\)$"));
  const QRegularExpressionMatch match = pattern.match(filter);
  return match.hasMatch() ? match.captured(1) : QString();
}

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
    // The name's extension follows the filter chosen, when it is one that a
    // filter names (a name of the user's own stays as typed).
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString& chosen) {
      const QString wanted = extension_of_filter(chosen);
      const QStringList files = dialog.selectedFiles();
      if (wanted.isEmpty() || files.isEmpty()) return;
      QString name = QFileInfo(files.first()).fileName();
      for (const QString& filter : request.filters) {
        const QString extension = extension_of_filter(filter);
        if (extension.isEmpty() || !name.endsWith(extension, Qt::CaseInsensitive)) continue;
        name.chop(extension.size());
        dialog.selectFile(name + wanted);
        return;
      }
    });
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
