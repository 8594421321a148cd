#include "app/result_view.h"

#include <QHeaderView>
#include <QPalette>
#include <QTreeView>

#include "app/result_model.h"
#include "catalogue/result_table.h"

namespace kav {
namespace {

// The column that holds a path: the folder's in folder mode, the file's
// folder in file mode.
constexpr int kFilePathColumn = 13;
constexpr int kFolderPathColumn = 0;

}  // namespace

ResultDelegate::ResultDelegate(const ResultTable& table, QObject* parent)
    : QStyledItemDelegate(parent), table_(table) {}

void ResultDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
  QStyledItemDelegate::initStyleOption(option, index);
  const int path_column = table_.folder_captions() ? kFolderPathColumn : kFilePathColumn;
  if (index.column() == path_column) option->textElideMode = Qt::ElideMiddle;
}

QTreeView* create_result_view(QWidget& parent, ResultModel& model, const ResultTable& table) {
  auto* view = new QTreeView(&parent);
  view->setObjectName(QStringLiteral("results"));
  view->setGeometry(10, 70, 660, 260);
  view->setModel(&model);
  view->setRootIsDecorated(false);
  view->setItemsExpandable(false);
  view->setUniformRowHeights(true);
  view->setSortingEnabled(false);
  view->setSelectionMode(QAbstractItemView::ExtendedSelection);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->setAllColumnsShowFocus(true);
  view->setWordWrap(false);
  view->setItemDelegate(new ResultDelegate(table, view));

  // The selection stays as visible when the focus is elsewhere.
  QPalette palette = view->palette();
  for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
    palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
  view->setPalette(palette);

  QHeaderView* header = view->header();
  header->setSectionsClickable(true);
  header->setSectionsMovable(false);
  header->setSortIndicatorShown(true);
  header->setSortIndicator(-1, Qt::AscendingOrder);  // nothing sorted yet
  header->setStretchLastSection(false);
  header->setSectionResizeMode(QHeaderView::Interactive);
  header->setMinimumSectionSize(0);  // a width of 0 hides a column
  for (int column = 0; column < kColumnCount; ++column)
    header->resizeSection(column, table.width(column));
  return view;
}

}  // namespace kav
