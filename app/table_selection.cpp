#include "app/table_selection.h"

#include <algorithm>

namespace kav {

void copy_selection_to_table(const QItemSelectionModel& selection, ResultTable& table) {
  table.clear_selection();
  const int rows = table.row_count();
  for (const QItemSelectionRange& range : selection.selection()) {
    const int top = std::max(range.top(), 0);
    const int bottom = std::min(range.bottom(), rows - 1);
    for (int row = top; row <= bottom; ++row) table.set_selected(row, true);
  }
}

void copy_selection_to_view(const ResultTable& table, QItemSelectionModel& selection) {
  const QAbstractItemModel* model = selection.model();
  const int rows = std::min(table.row_count(), model->rowCount());
  const int last_column = model->columnCount() - 1;
  QItemSelection runs;
  for (int row = table.next_selected(-1); row >= 0 && row < rows;) {
    int end = row;
    while (end + 1 < rows && table.selected(end + 1)) ++end;
    runs.select(model->index(row, 0), model->index(end, last_column));
    row = table.next_selected(end);
  }
  selection.select(runs, QItemSelectionModel::ClearAndSelect);
}

}  // namespace kav
