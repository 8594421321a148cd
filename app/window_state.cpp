#include "app/window_state.h"

#include <QFileInfo>
#include <QSettings>

namespace kav {
namespace {

const QString kWidth = QStringLiteral("Window/Width");
const QString kHeight = QStringLiteral("Window/Height");
const QString kMaximized = QStringLiteral("Window/Maximized");

}  // namespace

std::optional<WindowState> read_window_state(const QString& path) {
  if (path.isEmpty() || !QFileInfo(path).isFile()) return std::nullopt;
  const QSettings file(path, QSettings::IniFormat);
  if (file.status() != QSettings::NoError) return std::nullopt;
  bool width_ok = false;
  bool height_ok = false;
  const int width = file.value(kWidth).toInt(&width_ok);
  const int height = file.value(kHeight).toInt(&height_ok);
  if (!width_ok || !height_ok || width <= 0 || height <= 0) return std::nullopt;
  return WindowState{QSize(width, height), file.value(kMaximized).toBool()};
}

bool write_window_state(const QString& path, const WindowState& state) {
  if (path.isEmpty()) return false;
  QSettings file(path, QSettings::IniFormat);
  file.setValue(kWidth, state.size.width());
  file.setValue(kHeight, state.size.height());
  file.setValue(kMaximized, state.maximized);
  file.sync();
  return file.status() == QSettings::NoError;
}

}  // namespace kav
