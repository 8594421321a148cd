#include "platform/volume_label.h"

#include <QStorageInfo>
#include <QString>

#include "platform/qt_paths.h"

namespace kav {

std::string volume_label(const std::string& path) {
  // Qt finds the file system by a path it can name; an ancestor on the same
  // file system has the same label.
  const std::string named = nameable_path(path.empty() ? "." : path);
  if (named.empty()) return {};
  const QStorageInfo storage(shown_path(named));
  if (!storage.isValid() || !storage.isReady()) return {};
  return storage.name().toStdString();
}

}  // namespace kav
