#pragma once
// The window's own state: Always on Top, and between runs its size and
// place and the view (the table's columns, the sort, the folder last
// searched), in a state file of its own (platform/places.h says where),
// never in the settings file. A file that cannot be read gives nothing and
// a failed write is dropped: the state is a convenience, and the window
// works the same without it.

#include <QPoint>
#include <QSize>
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "list_actions/sort.h"

class QHeaderView;
class QWidget;

namespace kav {

struct WindowState {
  QSize size;              // of the window when not maximized
  bool maximized = false;
  std::optional<QPoint> position;  // of the window when not maximized
};

// The table's columns by their number (the header's logical sections).
// Kept for as many columns as the table had: a file of a version with more
// or fewer columns gives what it knows of the columns there are now, and
// the others keep what the settings give them.
struct ColumnsState {
  std::vector<int> widths;  // by column; -1: none kept (a hidden column's)
  std::vector<int> hidden;  // the hidden columns
  std::vector<int> order;   // the columns in the order they are shown
};

struct ViewState {
  ColumnsState columns;
  SortState sort;
  std::optional<std::string> folder;  // the folder last searched, its bytes
};

// What the file holds of the view; empty parts where it holds nothing usable.
ViewState read_view_state(const QString& path);
// Writes the view beside the window's state; false on failure.
bool write_view_state(const QString& path, const ViewState& state);

// The header's columns as they are now (a stretched last column by its own
// width), and the kept ones given to it.
ColumnsState columns_state(QHeaderView& header);
void apply_columns_state(QHeaderView& header, const ColumnsState& state);

// What the file holds; nothing when it is missing, unreadable or holds no
// usable size.
std::optional<WindowState> read_window_state(const QString& path);

// Writes the state, making the file's folder when missing; false on failure.
bool write_window_state(const QString& path, const WindowState& state);

// The size the file keeps given to the window, within its screen, at its
// place when that is on a screen, and maximized when it was.
void restore_window_state(QWidget& window, const QString& path);

// Always on Top, set or cleared in place: the window keeps its place and
// stays shown (a dialog hidden would leave its modal loop).
void set_on_top(QWidget& window, bool on);

// The window's size and place kept in the file (when maximized, those from
// before); "" keeps nothing.
void keep_window_state(const QWidget& window, const QString& path);

}  // namespace kav
