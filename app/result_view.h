#pragma once
// The view of the result table: a list of rows in its columns, placed in
// pixels, whatever the font.

#include <QRect>
#include <QSize>
#include <QStyledItemDelegate>

class QTreeView;
class QWidget;

namespace kav {

class ResultModel;

// Draws the cells. A path too long for its cell loses its middle, not its
// end: the folders below the search's root differ at the end, and in folder
// mode every path begins with the same folders.
class ResultDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  ResultDelegate(const ResultModel& model, QObject* parent);
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

 private:
  // The mode of the last search (which column holds paths), and the groups
  // of duplicates shown.
  const ResultModel& model_;
};

// The view's place: (10, 70), 660 x 260 pixels in the smallest window, and
// all of the extra width and height of a larger one.
QRect result_view_rect(QSize extra);

// Creates the view at (10, 70), 660 x 260 pixels, with the table's column
// widths; header clicks are reported, the view never sorts by itself. The
// header's sort arrow starts on no column; the window places it.
QTreeView* create_result_view(QWidget& parent, ResultModel& model);

}  // namespace kav
