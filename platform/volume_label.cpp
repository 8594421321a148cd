#include "platform/volume_label.h"

#include <QStorageInfo>
#include <QString>

namespace kav {

std::string volume_label(const std::string& path) {
  const QStorageInfo storage(QString::fromLocal8Bit(path.empty() ? "." : path.c_str()));
  if (!storage.isValid() || !storage.isReady()) return {};
  return storage.name().toStdString();
}

}  // namespace kav
