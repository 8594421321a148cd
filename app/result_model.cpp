#include "app/result_model.h"

#include <vector>

namespace kav {
namespace {

Qt::Alignment to_qt(Alignment alignment) {
  return (alignment == Alignment::Right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
}

QString to_qstring(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

ResultModel::ResultModel(const ResultTable& table, QObject* parent)
    : QAbstractTableModel(parent), table_(table) {}

int ResultModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid() || hidden_) return 0;
  return table_.row_count();
}

int ResultModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant ResultModel::data(const QModelIndex& index, int role) const {
  const std::optional<Column> column = column_at(index.column());
  if (!index.isValid() || hidden_ || index.row() >= table_.row_count() || !column) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
      return to_qstring(table_.cell(index.row(), *column));
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(to_qt(table_.alignment(*column)));
    default:
      return {};
  }
}

QVariant ResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
  const std::optional<Column> column = column_at(section);
  if (orientation != Qt::Horizontal || !column) return {};
  switch (role) {
    case Qt::DisplayRole:
      return to_qstring(table_.caption(*column));
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(to_qt(table_.alignment(*column)));
    default:
      return {};
  }
}

Qt::ItemFlags ResultModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void ResultModel::begin_reorder() {
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
}

void ResultModel::end_reorder(std::span<const int> order) {
  if (!order.empty()) {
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
  }
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void ResultModel::hide_rows() {
  if (hidden_) return;
  beginResetModel();
  hidden_ = true;
  endResetModel();
}

void ResultModel::show_rows() {
  beginResetModel();
  hidden_ = false;
  endResetModel();
}

}  // namespace kav
