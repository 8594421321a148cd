#include "app/window_state.h"

#include <QFileInfo>
#include <QScreen>
#include <QSettings>
#include <QWidget>
#include <QWindow>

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

void restore_window_state(QWidget& window, const QString& path) {
  const std::optional<WindowState> state = read_window_state(path);
  if (!state) return;
  QSize size = state->size;
  // A size kept on a larger screen still fits this one.
  if (const QScreen* screen = window.screen())
    size = size.boundedTo(screen->availableGeometry().size());
  window.resize(size.expandedTo(window.minimumSize()));
  if (state->maximized) window.setWindowState(window.windowState() | Qt::WindowMaximized);
}

void set_on_top(QWidget& window, bool on) {
  const QRect frame = window.geometry();
  Qt::WindowFlags flags = window.windowFlags();
  flags.setFlag(Qt::WindowStaysOnTopHint, on);
  if (QWindow* handle = window.windowHandle()) {
    // setWindowFlags() would hide the window, and hiding a dialog ends its
    // modal loop: tell the window system directly instead.
    window.overrideWindowFlags(flags);
    handle->setFlags(flags);
  } else {
    window.setWindowFlags(flags);
  }
  window.setGeometry(frame);
  window.show();
}

void keep_window_state(const QWidget& window, const QString& path) {
  if (path.isEmpty()) return;
  const bool maximized = window.isMaximized();
  const QSize normal = window.normalGeometry().size();
  // A failed write loses the size, nothing else.
  write_window_state(path, {maximized && normal.isValid() ? normal : window.size(), maximized});
}

}  // namespace kav
