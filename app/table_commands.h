#pragma once
// The list actions reached from the table: each takes the rows the view
// selects, or its current row, and hands them to the core. What they have to
// tell is returned for the status field.

#include <span>
#include <string>

class QTreeView;

namespace kav {

class Desktop;
class ResultModel;

// A click on the header's section (a column's index): the rows sorted, and
// the arrow drawn.
void sort_by(ResultModel& model, QTreeView& view, int section);

// The header's arrow, as the sort state says the rows are ordered.
void show_sort_arrow(const ResultModel& model, QTreeView& view);

// Removes the selected rows. The work goes on at the row that followed the
// first one removed, made current but not selected.
void remove_selected_rows(ResultModel& model, QTreeView& view);

// Selects the rows (the view's, ascending); the first becomes current and
// is scrolled to.
void select_and_show(QTreeView& view, std::span<const int> rows);

// The folder of the current row's file, or the current folder row's folder,
// in the desktop's file manager; what went wrong, or "".
std::string open_containing_folder(const ResultModel& model, const QTreeView& view, Desktop& desktop);

// The selected rows' files' paths (folder rows: the folders'), one a line,
// to the clipboard.
void copy_row_paths(const ResultModel& model, const QTreeView& view);

// F12: the selected rows' files to the player; what went wrong, or "".
std::string send_selected_rows(const ResultModel& model, const QTreeView& view,
                               const std::string& enqueue_command);

// Ctrl+C: the selected rows as text to the clipboard, the shown columns'
// cells as shown, separated by tabs, one line per row.
void copy_selected_rows(const ResultModel& model, const QTreeView& view);

}  // namespace kav
