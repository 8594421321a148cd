#pragma once
// The view's selection model is the one record of which rows are selected;
// the list actions take the rows to act on. These turn the one into the
// other.
//
// Both walk runs of rows, never single indexes: asking the view for its
// selected rows one by one takes minutes on tens of thousands of rows.

#include <QItemSelectionModel>
#include <span>
#include <vector>

namespace kav {

// The selected rows, ascending, each once.
std::vector<int> selected_rows(const QItemSelectionModel& selection);

// Selects exactly these rows (ascending), as one range per run of rows.
void select_rows(QItemSelectionModel& selection, std::span<const int> rows);

}  // namespace kav
