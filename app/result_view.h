#pragma once
// The view of the result table: a list of rows in fifteen columns, placed in
// pixels, whatever the font.

class QTreeView;
class QWidget;

namespace kav {

class ResultModel;
class ResultTable;

// Creates the view at (10, 70), 660 x 260 pixels, with the table's column
// widths; header clicks are reported, the view never sorts by itself.
QTreeView* create_result_view(QWidget& parent, ResultModel& model, const ResultTable& table);

}  // namespace kav
