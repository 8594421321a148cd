#pragma once
// The window's size between runs, in a state file of its own
// (platform/places.h says where). A file that cannot be read gives nothing
// and a failed write is dropped: the size is a convenience, and the window
// works the same without it.

#include <QSize>
#include <QString>
#include <optional>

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

}  // namespace kav
