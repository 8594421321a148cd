#pragma once
// The selection lives twice: in the view, where the user makes it, and in the
// table's selected flags, which the list actions read. These copy it across.
//
// Both walk runs of rows, never single indexes: asking the view for its
// selected rows one by one takes minutes on tens of thousands of rows.

#include <QItemSelectionModel>

#include "catalogue/result_table.h"

namespace kav {

// The table's flags become exactly the view's selected rows.
void copy_selection_to_table(const QItemSelectionModel& selection, ResultTable& table);

// The view selects exactly the flagged rows, as one range per run of rows.
void copy_selection_to_view(const ResultTable& table, QItemSelectionModel& selection);

}  // namespace kav
