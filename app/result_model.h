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
#include <QElapsedTimer>
#include <memory>
#include <span>
#include <string>

#include <utility>
#include <vector>

#include "catalogue/catalogue.h"
#include "list_actions/duplicates.h"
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
  // The sort to keep for the next run: the one before the duplicates' view
  // while the view shows its own order.
  const SortState& lasting_sort() const {
    return duplicates_ && sort_.ordered_by == Column::Group ? duplicates_->sort_before : sort_;
  }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // A search's result takes the place of the listed catalogue, and is shown.
  // Its rows take the order of the view's sort, when the view is sorted;
  // the walk's order otherwise.
  void replace(Catalogue next);
  // The sort state kept from an earlier run, before any search.
  void restore_sort(const SortState& sort) { sort_ = sort; }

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

  // The checks of some table rows: their Check cells, their reports and the
  // totals' counts; told as a change of those cells. Rows keep their places.
  void set_reports(std::span<const std::pair<int, CheckRef>> reports);

  // Shows the rows the filter keeps, in the table's order; an empty text
  // shows them all again. One reset.
  void set_filter(RowFilter filter);
  const RowFilter& filter() const { return filter_; }
  // Whether the view shows some of the rows: a filter's or the duplicates'.
  bool filtering() const { return filters_rows(filter_) || duplicates_.has_value(); }

  // Find Duplicates: only the rows in groups are shown, group after group,
  // each with its copy to keep first and its Group cell, the rows as a sort
  // by the Group column puts them. Inside, the filter narrows them further,
  // a sort orders each group's rows and keeps the groups together, a
  // removal or an undo counts the groups again. leave_duplicates() shows
  // every row: in the order before, when no row moved or went meanwhile;
  // else in the order of the column last sorted by. One reset each. The
  // groups are found among the table's rows outside the view.
  void show_duplicates(const DuplicateGroups& groups, DuplicateWay way);
  void leave_duplicates();
  std::optional<DuplicateWay> duplicates_way() const {
    return duplicates_ ? std::optional(duplicates_->way) : std::nullopt;
  }
  // The groups shown now (rows of groups of two or more, their number and
  // the extra copies' bytes); empty outside the view.
  const GroupedRows& duplicate_groups() const;
  // A view row of an even group, shaded to set the groups apart.
  bool shaded(int view_row) const;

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
  // undone when anything changed. fresh_places: made for these scopes
  // already (on the update's thread); else made here.
  FollowCounts apply_rescan(const Catalogue& fresh, std::span<const FolderScope> scopes,
                            ListedPlaces& listed, std::optional<FreshPlaces> fresh_places = std::nullopt);

  // While a search runs the view shows the rows it has found so far, in the
  // walk's order and captioned for its mode, and not the ones listed, which
  // are about to be replaced; the filter waits for its end. show_rows()
  // shows the listed rows again, when the search did not start and
  // replace() is not called.
  void show_search_rows(bool folder_mode);
  // Rows found, added at the end. The view is told of them in steps that
  // grow with the rows it shows (see add_search_rows), since each one lays
  // out every row again.
  void add_search_rows(const ResultTable& rows);
  bool showing_search_rows() const { return found_ != nullptr; }
  void show_rows();

 private:
  int table_row(int view_row) const;
  void refilter();
  // The order a header click asks for; empty when no row moves.
  RowOrder click_order_of(Column column);

  // The table the view reads: the search's rows while a search runs.
  const ResultTable& shown_table() const { return found_ ? *found_ : catalogue_.table; }

  Catalogue catalogue_;
  SortState sort_;
  std::unique_ptr<ResultTable> found_;  // while a search runs
  int found_told_ = 0;                  // its rows the view has been told of
  QElapsedTimer found_told_at_;
  RowFilter filter_;
  std::vector<int> shown_;  // while filtering: the table's rows shown
  struct DuplicateView {
    DuplicateWay way;
    SortState sort_before;
    RowOrder way_back;  // to the order before; dropped once a row moves or goes
    GroupedRows groups;
  };
  std::optional<DuplicateView> duplicates_;
  Removal last_removal_;
};

}  // namespace kav
