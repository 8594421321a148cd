#pragma once
// The window's catalogue and the view's window onto it. The model owns the
// one catalogue the window lists, with its sort state; everything that
// changes it goes through here, so that the view is told of every change
// exactly once:
// - a search's result replaces the catalogue inside one reset;
// - a removal is one reset;
// - a sort moves rows without adding or dropping any, and is told as a
//   change of layout, so that the selection and the current row follow their
//   rows; a click that moves no row tells nothing.
// Cells, captions, alignment and widths are read from the table when asked.
//
// A filter shows some of the rows: the view's row i is then the table's row
// shown_[i], the shown rows keeping the table's order. Rows given to and
// taken from the model are the view's rows unless a name says otherwise.

#include <QAbstractTableModel>
#include <span>

#include <vector>

#include "catalogue/catalogue.h"
#include "list_actions/filter.h"
#include "list_actions/follow_update.h"
#include "list_actions/remove.h"
#include "list_actions/sort.h"

namespace kav {

class ResultModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit ResultModel(Catalogue catalogue, QObject* parent = nullptr);

  const Catalogue& catalogue() const { return catalogue_; }
  const SortState& sort_state() const { return sort_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // A search's result takes the place of the listed catalogue, and is shown.
  // Its rows come in the walk's order; the sort state is kept otherwise.
  void replace(Catalogue next);

  // A header click: sorts as the sort state says. Returns whether rows moved.
  bool click_header(Column column);

  // Removes the rows (ascending, each once) and their share of the totals.
  // The removal is kept for undo_removal(), in place of the one before.
  void remove_rows(std::span<const int> rows);
  // Puts the last removal's rows back at their places, and the totals as
  // they were; one reset. A search's result or a sort ends what can be
  // undone. Returns the table's rows that came back (none: nothing to undo).
  std::vector<int> undo_removal();
  bool can_undo_removal() const { return !last_removal_.rows.empty(); }

  // Shows the rows the filter keeps, in the table's order; an empty text
  // shows them all again. One reset.
  void set_filter(RowFilter filter);
  const RowFilter& filter() const { return filter_; }
  bool filtering() const { return filters_rows(filter_); }

  // Between the view's rows and the table's, both ascending. A table row
  // the filter hides has no view row and is left out.
  std::vector<int> table_rows(std::span<const int> view_rows) const;
  std::vector<int> view_rows(std::span<const int> table_rows) const;
  // The table's rows the view shows, ascending.
  std::vector<int> shown_table_rows() const;

  // Folders searched again while following the disk: their fresh rows take
  // the place of theirs (apply_rescan), told as a change of layout so that
  // the selection and the current row stay on the rows that are still
  // there; the sort and the filter hold the new rows too. Ends what can be
  // undone when anything changed.
  FollowCounts apply_rescan(const Catalogue& fresh, std::span<const FolderScope> scopes,
                            ListedPlaces& listed);

  // While a search runs the view is shown no rows: the ones listed are about
  // to be replaced. show_rows() shows them again, when the search did not
  // start and replace() is not called.
  void hide_rows();
  bool rows_hidden() const { return hidden_; }
  void show_rows();

 private:
  int table_row(int view_row) const;
  void refilter();

  Catalogue catalogue_;
  SortState sort_;
  bool hidden_ = false;
  RowFilter filter_;
  std::vector<int> shown_;  // while filtering: the table's rows shown
  Removal last_removal_;
};

}  // namespace kav
