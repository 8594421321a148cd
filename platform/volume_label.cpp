#include "platform/volume_label.h"

#include <QStorageInfo>
#include <QString>

#include "platform/qt_paths.h"

namespace kav {

std::string storage_label(const std::string& nameable_path) {
  const QStorageInfo storage(shown_path(nameable_path));
  if (!storage.isValid() || !storage.isReady()) return {};
  return storage.name().toStdString();
}

std::string volume_label(const std::string& path, const LabelSource& source) {
  // Qt finds the file system by a path it can name; an ancestor on the same
  // file system has the same label.
  const std::string named = nameable_path(path.empty() ? "." : path);
  if (named.empty()) return {};
  return source(named);
}

}  // namespace kav
