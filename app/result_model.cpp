#include "app/result_model.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "catalogue/check_cells.h"
#include "list_actions/remove.h"
#include "list_actions/row_totals.h"

namespace kav {
namespace {

Qt::Alignment to_qt(Alignment alignment) {
  return (alignment == Alignment::Right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
}

QString to_qstring(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

ResultModel::ResultModel(Catalogue catalogue, QObject* parent)
    : QAbstractTableModel(parent), catalogue_(std::move(catalogue)) {}

int ResultModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  if (found_) return found_told_;
  return filtering() ? static_cast<int>(shown_.size()) : catalogue_.table.row_count();
}

int ResultModel::table_row(int view_row) const {
  return filtering() ? shown_[static_cast<size_t>(view_row)] : view_row;
}

void ResultModel::refilter() {
  if (duplicates_) {
    duplicates_->groups = grouped_rows(catalogue_);
    const std::vector<int>& grouped = duplicates_->groups.rows;
    shown_ = filters_rows(filter_) ? matching_rows(catalogue_.table, filter_, grouped) : grouped;
    return;
  }
  shown_ = filtering() ? matching_rows(catalogue_.table, filter_) : std::vector<int>();
}

const GroupedRows& ResultModel::duplicate_groups() const {
  static const GroupedRows none;
  return duplicates_ ? duplicates_->groups : none;
}

bool ResultModel::shaded(int view_row) const {
  if (!duplicates_ || found_ || view_row < 0 || view_row >= rowCount()) return false;
  return group_number(catalogue_.table, table_row(view_row)) % 2 == 0;
}

void ResultModel::show_duplicates(const DuplicateGroups& groups, DuplicateWay way) {
  if (duplicates_) return;  // the groups are of the rows as every row is listed
  beginResetModel();
  const SortState sort_before = sort_;
  last_removal_ = Removal();
  mark_groups(catalogue_, groups);
  const RowOrder order = groups_first_order(catalogue_.table.row_count(), groups);
  catalogue_.table.reorder(order);
  RowOrder way_back(order.size());
  for (size_t i = 0; i < order.size(); ++i) way_back[static_cast<size_t>(order[i])] = static_cast<int>(i);
  sort_.ordered_by = Column::Group;
  sort_.last_column = Column::Group;
  sort_.ascending = true;
  duplicates_ = DuplicateView{way, sort_before, std::move(way_back), {}};
  refilter();
  endResetModel();
}

void ResultModel::leave_duplicates() {
  if (!duplicates_) return;
  beginResetModel();
  last_removal_ = Removal();
  mark_groups(catalogue_, {});
  if (!duplicates_->way_back.empty()) {
    catalogue_.table.reorder(duplicates_->way_back);
    sort_ = duplicates_->sort_before;
  } else if (sort_.ordered_by && *sort_.ordered_by != Column::Group) {
    // Sorted inside the view, each group apart: now the whole table.
    sort_rows(catalogue_, *sort_.ordered_by, sort_.ascending);
  } else {
    sort_.ordered_by.reset();
  }
  duplicates_.reset();
  refilter();
  endResetModel();
}

void ResultModel::set_filter(RowFilter filter) {
  // Typing on narrows what is shown: only the rows still shown are looked at.
  const bool narrower = filtering() && filter.column == filter_.column &&
                        filter.text.size() > filter_.text.size() &&
                        filter.text.compare(0, filter_.text.size(), filter_.text) == 0;
  if (duplicates_) {
    beginResetModel();
    filter_ = std::move(filter);
    if (narrower)
      shown_ = matching_rows(catalogue_.table, filter_, shown_);
    else
      refilter();
    endResetModel();
    return;
  }
  const bool was_filtering = filtering();
  const std::vector<int>* among = narrower ? &shown_ : nullptr;
  std::vector<int> next;
  if (filters_rows(filter))
    next = among ? matching_rows(catalogue_.table, filter, *among) : matching_rows(catalogue_.table, filter);
  filter_ = std::move(filter);
  // The first letters typed often keep every row, and a letter more often
  // keeps the same ones: then the view has nothing to do, where a reset
  // would have it lay out every row again. Kept rows ascend, so the same
  // count means the same rows when one side is every row.
  const size_t all = static_cast<size_t>(catalogue_.table.row_count());
  bool same = false;
  if (was_filtering && filtering())
    same = next == shown_;
  else if (was_filtering)
    same = shown_.size() == all;
  else if (filtering())
    same = next.size() == all;
  else
    same = true;
  if (same) {
    shown_ = filtering() ? std::move(next) : std::vector<int>();
    return;
  }
  beginResetModel();
  shown_ = filtering() ? std::move(next) : std::vector<int>();
  endResetModel();
}

std::vector<int> ResultModel::table_rows(std::span<const int> view_rows) const {
  std::vector<int> rows;
  rows.reserve(view_rows.size());
  for_each_listed_row(view_rows, rowCount(), [&](int row) { rows.push_back(table_row(row)); });
  return rows;
}

std::vector<int> ResultModel::view_rows(std::span<const int> table_rows) const {
  if (!filtering()) return {table_rows.begin(), table_rows.end()};
  std::vector<int> rows;
  size_t at = 0;  // both lists ascend: one walk
  for (const int row : table_rows) {
    while (at < shown_.size() && shown_[at] < row) ++at;
    if (at < shown_.size() && shown_[at] == row) rows.push_back(static_cast<int>(at));
  }
  return rows;
}

std::vector<int> ResultModel::shown_table_rows() const {
  if (filtering()) return shown_;
  std::vector<int> rows(static_cast<size_t>(catalogue_.table.row_count()));
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<int>(i);
  return rows;
}

int ResultModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant ResultModel::data(const QModelIndex& index, int role) const {
  const ResultTable& table = shown_table();
  const std::optional<Column> column = column_at(index.column());
  if (!index.isValid() || index.row() >= rowCount() || !column) return {};
  // Rows found so far are shown as they come; the catalogue's through the filter.
  const int row = found_ ? index.row() : table_row(index.row());
  switch (role) {
    case Qt::DisplayRole:
      return to_qstring(table.cell(row, *column));
    case Qt::ToolTipRole:
      // The cell has room for the first problem; the tooltip lists them all.
      if (*column == Column::Check) {
        const std::string problems = problems_text(table.report(row).get());
        if (!problems.empty()) return to_qstring(problems);
      }
      return to_qstring(table.cell(row, *column));
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(to_qt(table.alignment(*column)));
    default:
      return {};
  }
}

QVariant ResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
  const std::optional<Column> column = column_at(section);
  if (orientation != Qt::Horizontal || !column) return {};
  switch (role) {
    case Qt::DisplayRole:
      return to_qstring(shown_table().caption(*column));
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(to_qt(shown_table().alignment(*column)));
    default:
      return {};
  }
}

Qt::ItemFlags ResultModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void ResultModel::replace(Catalogue next) {
  beginResetModel();
  catalogue_ = std::move(next);
  last_removal_ = Removal();
  // A new search lists every row, in the order of the sort before the view.
  if (duplicates_) {
    if (sort_.ordered_by == Column::Group) sort_ = duplicates_->sort_before;
    duplicates_.reset();
  }
  // The view keeps its sort: the new rows take the order the old ones were
  // shown in.
  if (sort_.ordered_by) sort_rows(catalogue_, *sort_.ordered_by, sort_.ascending);
  found_.reset();
  refilter();
  endResetModel();
}

RowOrder ResultModel::click_order_of(Column column) {
  if (!duplicates_) return click_order(catalogue_, sort_, column);
  // In the duplicates' view a sort orders each group's rows.
  RowOrder order;
  if (column == Column::Group) {
    sort_.ascending = sort_.last_column != column;
    sort_.last_column = sort_.ascending ? std::optional(column) : std::nullopt;
    sort_.ordered_by = column;
    order = group_order(catalogue_, sort_.ascending);
  } else {
    order = click_order(catalogue_, sort_, column);
    if (order.empty()) {
      order.resize(static_cast<size_t>(catalogue_.table.row_count()));
      for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    }
    keep_groups_together(catalogue_, order);
  }
  bool moved = false;
  for (size_t i = 0; i < order.size() && !moved; ++i) moved = order[i] != static_cast<int>(i);
  if (!moved) return {};
  duplicates_->way_back.clear();
  return order;
}

bool ResultModel::click_header(Column column) {
  last_removal_ = Removal();
  const RowOrder order = click_order_of(column);
  if (order.empty()) return false;
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  catalogue_.table.reorder(order);
  // Where each old row went. The selection keeps one index per selected
  // row, the view a few more: moving them all costs one pass.
  std::vector<int> new_row(order.size());
  for (size_t i = 0; i < order.size(); ++i) new_row[static_cast<size_t>(order[i])] = static_cast<int>(i);
  // Under a filter the view's rows are the shown ones: an old view row is
  // an old table row, which went to a new table row, which is shown at a
  // new view row.
  std::vector<int> old_shown;
  if (filtering()) {
    old_shown = std::move(shown_);
    shown_.clear();
    for (const int row : old_shown) shown_.push_back(new_row[static_cast<size_t>(row)]);
    std::sort(shown_.begin(), shown_.end());
    std::vector<int> view_of_table(order.size(), -1);
    for (size_t i = 0; i < shown_.size(); ++i) view_of_table[static_cast<size_t>(shown_[i])] = static_cast<int>(i);
    for (size_t i = 0; i < old_shown.size(); ++i)
      old_shown[i] = view_of_table[static_cast<size_t>(new_row[static_cast<size_t>(old_shown[i])])];
  }
  const QModelIndexList from = persistentIndexList();
  QModelIndexList to;
  to.reserve(from.size());
  for (const QModelIndex& index : from) {
    const auto row = static_cast<size_t>(index.row());
    const std::vector<int>& moves = filtering() ? old_shown : new_row;
    to.append(row < moves.size() ? createIndex(moves[row], index.column()) : QModelIndex());
  }
  changePersistentIndexList(from, to);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
  return true;
}

void ResultModel::remove_rows(std::span<const int> rows) {
  if (rows.empty()) return;
  const std::vector<int> removed = table_rows(rows);
  beginResetModel();
  last_removal_ = kav::remove_rows(catalogue_, removed);
  if (duplicates_) {
    // A group left with one file is no longer a group.
    duplicates_->way_back.clear();
    refilter();
  } else if (filtering()) {
    // The rows still shown move up by the removed rows above them.
    std::vector<int> kept;
    kept.reserve(shown_.size());
    size_t above = 0;
    for (const int row : shown_) {
      while (above < removed.size() && removed[above] < row) ++above;
      if (above < removed.size() && removed[above] == row) continue;
      kept.push_back(row - static_cast<int>(above));
    }
    shown_ = std::move(kept);
  }
  endResetModel();
}

std::vector<int> ResultModel::undo_removal() {
  if (!can_undo_removal() || found_) return {};
  beginResetModel();
  Removal removal = std::move(last_removal_);
  last_removal_ = Removal();
  const bool back = restore_rows(catalogue_, removal);
  if (duplicates_) {
    refilter();  // their groups count them again
    endResetModel();
    return back ? std::move(removal.rows) : std::vector<int>();
  }
  // The rows come back shown: they were when they went, and are shown again
  // even if the filter changed since, so that what was undone can be seen.
  if (back && filtering()) {
    std::vector<int> shown;
    shown.reserve(shown_.size() + removal.rows.size());
    size_t above = 0;
    for (const int row : shown_) {
      while (above < removal.rows.size() && removal.rows[above] <= row + static_cast<int>(above))
        shown.push_back(removal.rows[above++]);
      shown.push_back(row + static_cast<int>(above));
    }
    for (; above < removal.rows.size(); ++above) shown.push_back(removal.rows[above]);
    shown_ = std::move(shown);
  }
  endResetModel();
  return back ? std::move(removal.rows) : std::vector<int>();
}

void ResultModel::show_search_rows(bool folder_mode) {
  beginResetModel();
  found_ = std::make_unique<ResultTable>();  // the view keeps its own widths
  found_->set_folder_mode(folder_mode);
  found_told_ = 0;
  found_told_at_.invalidate();
  endResetModel();
  emit headerDataChanged(Qt::Horizontal, 0, kColumnCount - 1);
}

void ResultModel::add_search_rows(const ResultTable& rows) {
  if (!found_) return;
  for (int row = 0; row < rows.row_count(); ++row) found_->add_row(rows.cells(row));
  // A tree view lays out all its rows again at every insertion: told of
  // every batch, a million rows found cost it hundreds of layouts of up to
  // a million rows, which starved the progress's repaints and doubled the
  // search. Past the first rows it is told once the rows waiting are a
  // quarter of those shown, or have waited a second: a few layouts in all,
  // and rows found keep appearing.
  constexpr int kAlwaysTold = 65536;
  const int waiting = found_->row_count() - found_told_;
  if (waiting <= 0) return;
  if (found_told_ >= kAlwaysTold && waiting < found_told_ / 4 && found_told_at_.isValid() &&
      found_told_at_.elapsed() < 1000)
    return;
  beginInsertRows({}, found_told_, found_told_ + waiting - 1);
  found_told_ += waiting;
  endInsertRows();
  found_told_at_.start();
}

void ResultModel::show_rows() {
  if (!found_) return;
  beginResetModel();
  found_.reset();
  endResetModel();
  emit headerDataChanged(Qt::Horizontal, 0, kColumnCount - 1);
}

void ResultModel::set_reports(std::span<const std::pair<int, CheckRef>> reports) {
  if (reports.empty() || catalogue_.scan.folder_mode) return;
  ResultTable& table = catalogue_.table;
  Totals& totals = catalogue_.totals;
  int first = table.row_count();
  int last = -1;
  for (const auto& [row, report] : reports) {
    if (row < 0 || row >= table.row_count()) continue;
    // A row checked again counts once, as its last check says.
    Totals before;
    count_check(before, table.report(row).get());
    take_share(totals, before);
    count_check(totals, report.get());
    table.set_cell(row, Column::Check, check_cell(report.get()));
    table.set_report(row, report);
    first = std::min(first, row);
    last = std::max(last, row);
  }
  if (last < 0 || found_) return;
  // The view's rows of the changed table rows lie between these two.
  int top = first;
  int bottom = last;
  if (filtering()) {
    top = static_cast<int>(std::lower_bound(shown_.begin(), shown_.end(), first) - shown_.begin());
    bottom = static_cast<int>(std::upper_bound(shown_.begin(), shown_.end(), last) - shown_.begin()) - 1;
  }
  if (top > bottom) return;
  const int check = index_of(Column::Check);
  emit dataChanged(index(top, check), index(bottom, check), {Qt::DisplayRole, Qt::ToolTipRole});
}

FollowCounts ResultModel::apply_rescan(const Catalogue& fresh, std::span<const FolderScope> scopes,
                                       ListedPlaces& listed, std::optional<FreshPlaces> fresh_places) {
  // Told before the table changes, and only when it does: a storm of
  // updates that change nothing costs the view no layout of every row.
  std::vector<int> old_shown;
  bool changing = false;
  const RowEventFn before_change = [&](RowEvent, const Catalogue&, int) {
    if (changing) return;
    changing = true;
    old_shown = shown_table_rows();
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  };
  // In the duplicates' view the rows are in group order, each group's rows
  // in the view's own sort: a stable sort by the group keeps that.
  SortState sort = sort_;
  if (duplicates_ && sort.ordered_by != Column::Group) {
    sort.ordered_by = Column::Group;
    sort.ascending = true;
  }
  const FollowUpdate update =
      kav::apply_rescan(catalogue_, sort, fresh, fresh_places ? std::move(*fresh_places) : FreshPlaces(fresh, scopes),
                        scopes, listed, before_change);
  if (!changing) return update.counts;
  last_removal_ = Removal();
  if (duplicates_) duplicates_->way_back.clear();
  refilter();
  // An old view row is an old table row, which went to a new table row
  // (or none), which is shown at a new view row (or not at all).
  const auto new_view_row = [&](int old_view_row) {
    if (old_view_row < 0 || static_cast<size_t>(old_view_row) >= old_shown.size()) return -1;
    const int row = update.new_row_of_old[static_cast<size_t>(old_shown[static_cast<size_t>(old_view_row)])];
    if (row < 0 || !filtering()) return row;
    const auto at = std::lower_bound(shown_.begin(), shown_.end(), row);
    return at != shown_.end() && *at == row ? static_cast<int>(at - shown_.begin()) : -1;
  };
  const QModelIndexList from = persistentIndexList();
  QModelIndexList to;
  to.reserve(from.size());
  for (const QModelIndex& index : from) {
    const int row = new_view_row(index.row());
    to.append(row >= 0 ? createIndex(row, index.column()) : QModelIndex());
  }
  changePersistentIndexList(from, to);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
  return update.counts;
}

}  // namespace kav
