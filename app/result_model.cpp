#include "app/result_model.h"

#include <optional>
#include <vector>

#include "list_actions/remove.h"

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
  if (parent.isValid() || hidden_) return 0;
  return catalogue_.table.row_count();
}

int ResultModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant ResultModel::data(const QModelIndex& index, int role) const {
  const ResultTable& table = catalogue_.table;
  const std::optional<Column> column = column_at(index.column());
  if (!index.isValid() || hidden_ || index.row() >= table.row_count() || !column) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
      return to_qstring(table.cell(index.row(), *column));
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
      return to_qstring(catalogue_.table.caption(*column));
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(to_qt(catalogue_.table.alignment(*column)));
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
  sort_.ordered_by.reset();
  hidden_ = false;
  endResetModel();
}

bool ResultModel::click_header(Column column) {
  const RowOrder order = click_order(catalogue_, sort_, column);
  if (order.empty()) return false;
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  catalogue_.table.reorder(order);
  // Where each old row went. The selection keeps one index per selected
  // row, the view a few more: moving them all costs one pass.
  std::vector<int> new_row(order.size());
  for (size_t i = 0; i < order.size(); ++i) new_row[static_cast<size_t>(order[i])] = static_cast<int>(i);
  const QModelIndexList from = persistentIndexList();
  QModelIndexList to;
  to.reserve(from.size());
  for (const QModelIndex& index : from) {
    const auto row = static_cast<size_t>(index.row());
    to.append(row < new_row.size() ? createIndex(new_row[row], index.column()) : QModelIndex());
  }
  changePersistentIndexList(from, to);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
  return true;
}

void ResultModel::remove_rows(std::span<const int> rows) {
  if (rows.empty()) return;
  beginResetModel();
  kav::remove_rows(catalogue_, rows);
  endResetModel();
}

void ResultModel::hide_rows() {
  if (hidden_) return;
  beginResetModel();
  hidden_ = true;
  endResetModel();
}

void ResultModel::show_rows() {
  if (!hidden_) return;
  beginResetModel();
  hidden_ = false;
  endResetModel();
}

}  // namespace kav
