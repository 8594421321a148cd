#pragma once
// The result table as the view sees it. The model keeps nothing of its own:
// every cell, caption, alignment and width is read from the table when asked.
// Whoever changes the table tells the view with a model reset; rows are never
// inserted or removed one by one (a reset is cheap, per-row signals are not).
// A sort is the exception: it moves rows without adding or dropping any, and
// is told as a change of layout, so that the selection and the current row
// follow their rows.

#include <QAbstractTableModel>
#include <span>

#include "catalogue/result_table.h"

namespace kav {

class ResultModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit ResultModel(const ResultTable& table, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // Wrap every change of the table's rows or captions.
  void begin_change() { beginResetModel(); }
  void end_change() { endResetModel(); }

  // Wrap a reordering of the rows; `order` is the one applied (new row i is
  // old row order[i]; empty: nothing moved).
  void begin_reorder();
  void end_reorder(std::span<const int> order);

  // While the table is being rebuilt in place (a search that lets paint
  // events through), the view is shown no rows at all, so it never reads a
  // row the table no longer has.
  void hide_rows();
  bool rows_hidden() const { return hidden_; }
  // Shows the table as it now is.
  void show_rows();

 private:
  const ResultTable& table_;
  bool hidden_ = false;
};

}  // namespace kav
