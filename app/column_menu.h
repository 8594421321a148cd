#pragma once
// Showing and hiding the table's columns from a menu of check boxes. What is
// shown is the window's business only: the custom list's Columns box names
// its own columns, whatever the table shows.

#include "common/columns.h"

class QHeaderView;
class QMenu;
class QPoint;

namespace kav {

// A column is shown when its section is neither hidden nor of width 0 (the
// width list of the settings hides a column with a width of 0).
bool column_shown(const QHeaderView& header, Column column);

// Shows or hides a column. A column shown again whose width was 0 takes its
// default width.
void set_column_shown(QHeaderView& header, Column column, bool shown);

// One check box per column, captioned as the header is now, that shows or
// hides it. The last shown column cannot be hidden: a table of no columns
// could not be right-clicked to bring one back.
void add_column_actions(QMenu& menu, QHeaderView& header);

// The header's menu of columns, opened at a point of the screen; it goes
// away by itself once closed.
void show_column_menu(QHeaderView& header, const QPoint& at);

}  // namespace kav
