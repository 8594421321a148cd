#pragma once
// The window's own state: Always on Top, and its size between runs, in a
// state file of its own (platform/places.h says where). A file that cannot
// be read gives nothing and a failed write is dropped: the size is a
// convenience, and the window works the same without it.

#include <QSize>
#include <QString>
#include <optional>

class QWidget;

namespace kav {

struct WindowState {
  QSize size;              // of the window when not maximized
  bool maximized = false;
};

// What the file holds; nothing when it is missing, unreadable or holds no
// usable size.
std::optional<WindowState> read_window_state(const QString& path);

// Writes the state, making the file's folder when missing; false on failure.
bool write_window_state(const QString& path, const WindowState& state);

// The size the file keeps given to the window, within its screen, and
// maximized when it was.
void restore_window_state(QWidget& window, const QString& path);

// Always on Top, set or cleared in place: the window keeps its place and
// stays shown (a dialog hidden would leave its modal loop).
void set_on_top(QWidget& window, bool on);

// The window's size kept in the file (when maximized, its size before); ""
// keeps nothing.
void keep_window_state(const QWidget& window, const QString& path);

}  // namespace kav
