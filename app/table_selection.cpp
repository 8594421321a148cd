/*
 * Converts between the view's selection model and ascending lists of row indexes, one range at a
 * time. selected_rows flattens the ranges, clamped to the model's rows. select_rows groups
 * consecutive rows into runs and replaces the whole selection with them.
 */
#include "app/table_selection.h"

#include <algorithm>

namespace kav {

std::vector<int> selected_rows(const QItemSelectionModel& selection) {
  const int rows = selection.model()->rowCount();
  std::vector<int> selected;
  bool ascending = true;
  for (const QItemSelectionRange& range : selection.selection()) {
    const int top = std::max(range.top(), 0);
    const int bottom = std::min(range.bottom(), rows - 1);
    if (top > bottom) continue;
    // Holds only while each range starts past the last row already collected; only then can the
    // sort and dedup be skipped.
    ascending = ascending && (selected.empty() || selected.back() < top);
    for (int row = top; row <= bottom; ++row) selected.push_back(row);
  }
  // The ranges usually come top down and apart; when not, they are put so.
  if (!ascending) {
    std::sort(selected.begin(), selected.end());
    selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
  }
  return selected;
}

void select_rows(QItemSelectionModel& selection, std::span<const int> rows) {
  const QAbstractItemModel* model = selection.model();
  const int row_count = model->rowCount();
  const int last_column = model->columnCount() - 1;
  QItemSelection runs;
  for (size_t i = 0; i < rows.size();) {
    size_t end = i;
    while (end + 1 < rows.size() && rows[end + 1] == rows[end] + 1) ++end;
    // A run that reaches outside the model's rows is dropped whole.
    if (rows[i] >= 0 && rows[end] < row_count)
      runs.select(model->index(rows[i], 0), model->index(rows[end], last_column));
    i = end + 1;
  }
  // ClearAndSelect drops the old selection, so an empty list leaves nothing selected.
  selection.select(runs, QItemSelectionModel::ClearAndSelect);
}

}  // namespace kav
