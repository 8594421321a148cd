/*
 * Puts test files into a folder tree, making any missing parent folders first; a file that cannot
 * be opened is skipped silently.
 */
#include "tests/app/fake_services.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kav::test {

void write_text(const QString& dir, const QString& relative_path, const QByteArray& text) {
  const QString path = QDir(dir).filePath(relative_path);
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write(text);
}

}  // namespace kav::test
