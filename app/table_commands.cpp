/*
 * Carries out the table's list commands on a ResultModel and the QTreeView that shows it. Each
 * command reads its rows from the view's selection model through selected_rows, or takes the
 * view's current index. Where the catalogue works on them, those rows first pass through
 * model.table_rows. A command then changes the model, puts text on the clipboard, or returns a
 * status text that is empty when all went well. Sorting and removal also put the view right
 * afterwards: the header's arrow, and the current row.
 */
#include "app/table_commands.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QTreeView>
#include <algorithm>

#include "app/column_menu.h"
#include "app/desktop.h"
#include "app/result_model.h"
#include "app/status_texts.h"
#include "app/table_selection.h"
#include "list_actions/send.h"
#include "platform/qt_paths.h"

namespace kav {

void sort_by(ResultModel& model, QTreeView& view, int section) {
  const std::optional<Column> column = column_at(section);
  // A section that column_at maps to no Column leaves the rows and the arrow as they were.
  if (!column) return;
  // The rows move, none comes or goes: the view's selection and current row
  // follow their rows by themselves.
  model.click_header(*column);
  show_sort_arrow(model, view);
}

void show_sort_arrow(const ResultModel& model, QTreeView& view) {
  const SortState& sort = model.sort_state();
  // With no ordering column the section passed is -1, which leaves the header showing no arrow.
  view.header()->setSortIndicator(sort.ordered_by ? index_of(*sort.ordered_by) : -1,
                                  sort.ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void remove_selected_rows(ResultModel& model, QTreeView& view) {
  // Ascending and each once, so rows.front() is the lowest row removed.
  const std::vector<int> rows = selected_rows(*view.selectionModel());
  model.remove_rows(rows);
  // At the row that followed the first one removed, or at the new last row.
  // Made current, not selected, so that a second Delete removes nothing
  // unasked.
  const int left = model.rowCount();
  // Nothing is made current when nothing was selected or when no row is left.
  if (!rows.empty() && left > 0) {
    // Rows {3,4,7} removed from 10 leave 7, so min(3,6) gives 3, the row that was 5. Rows {8,9}
    // removed from 10 leave 8, so min(8,7) gives 7, the new last row.
    const QModelIndex next = model.index(std::min(rows.front(), left - 1), 0);
    // NoUpdate moves the current index without touching the selection.
    view.selectionModel()->setCurrentIndex(next, QItemSelectionModel::NoUpdate);
    view.scrollTo(next);
  }
}

void select_and_show(QTreeView& view, std::span<const int> rows) {
  select_rows(*view.selectionModel(), rows);
  // An empty list still clears the selection, since select_rows replaces it whole.
  if (rows.empty()) return;
  const QModelIndex first = view.model()->index(rows.front(), 0);
  view.selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
  view.scrollTo(first);
}

std::string open_containing_folder(const ResultModel& model, const QTreeView& view, Desktop& desktop) {
  const QModelIndex current = view.currentIndex();
  if (!current.isValid()) return {};
  // A view row that table_rows maps to nothing opens nothing, and returns "" as if all went well.
  const std::vector<int> row = model.table_rows(std::vector<int>{current.row()});
  if (row.empty()) return {};
  const std::string folder = row_folder(model.catalogue(), row.front());
  // "" when the file manager opened the folder; otherwise a status text naming that folder.
  return desktop.open_file(shown_path(folder)) ? std::string() : folder_not_shown_status(folder);
}

void copy_row_paths(const ResultModel& model, const QTreeView& view) {
  QStringList lines;
  for (const std::string& path :
       row_paths(model.catalogue(), model.table_rows(selected_rows(*view.selectionModel()))))
    lines << shown_path(path);
  // With no paths the clipboard keeps what it had.
  if (!lines.isEmpty()) QGuiApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
}

std::string send_selected_rows(const ResultModel& model, const QTreeView& view,
                               const std::string& enqueue_command) {
  return send_status(send_rows(model.catalogue(), model.table_rows(selected_rows(*view.selectionModel())),
                               enqueue_command));
}

void copy_selected_rows(const ResultModel& model, const QTreeView& view) {
  // The columns shown, in the order the header shows them.
  const QHeaderView& header = *view.header();
  std::vector<int> columns;
  for (int visual = 0; visual < header.count(); ++visual) {
    // logicalIndex maps a visual position to the model's column, so a dragged header is copied in
    // its shown order. If column 2 was dragged to the front, visual 0 gives 2.
    const int section = header.logicalIndex(visual);
    // Sections without a Column, and hidden columns, are left out.
    if (const std::optional<Column> column = column_at(section); column && column_shown(header, *column))
      columns.push_back(section);
  }
  QString text;
  for (const int row : selected_rows(*view.selectionModel())) {
    QStringList cells;
    for (const int column : columns) {
      QString cell = model.data(model.index(row, column), Qt::DisplayRole).toString();
      // One row, one line, and a tab only between cells.
      for (QChar& c : cell)
        if (c.category() == QChar::Other_Control) c = QLatin1Char(' ');
      cells << cell;
    }
    // Every row ends in a newline, the last one too.
    text += cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
  }
  if (!text.isEmpty()) QGuiApplication::clipboard()->setText(text);
}

}  // namespace kav
