#include "app/result_view.h"

#include <QHeaderView>
#include <QMenu>
#include <algorithm>
#include <QPalette>
#include <QTreeView>

#include "app/column_menu.h"
#include "app/result_model.h"
#include "catalogue/catalogue.h"

namespace kav {

ResultDelegate::ResultDelegate(const ResultModel& model, QObject* parent)
    : QStyledItemDelegate(parent), model_(model) {}

void ResultDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
  QStyledItemDelegate::initStyleOption(option, index);
  // The folder's path in folder mode, the file's folder in file mode.
  const Column path_column = model_.catalogue().scan.folder_mode ? kFolderPathColumn : Column::Path;
  if (index.column() == index_of(path_column)) option->textElideMode = Qt::ElideMiddle;
  // Every other group of duplicates shaded, so that where one ends shows.
  if (model_.shaded(index.row())) option->backgroundBrush = option->palette.alternateBase();
}

QRect result_view_rect(QSize extra) {
  return QRect(10, 70, 660 + std::max(extra.width(), 0), 260 + std::max(extra.height(), 0));
}

QTreeView* create_result_view(QWidget& parent, ResultModel& model) {
  const ResultTable& table = model.catalogue().table;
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
  view->setItemDelegate(new ResultDelegate(model, view));

  // The selection stays as visible when the focus is elsewhere.
  QPalette palette = view->palette();
  for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
    palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
  view->setPalette(palette);

  QHeaderView* header = view->header();
  header->setSectionsClickable(true);
  header->setSectionsMovable(true);  // the order is the window's, kept between runs
  header->setSortIndicatorShown(true);
  header->setSortIndicator(-1, Qt::AscendingOrder);  // nothing sorted yet
  header->setStretchLastSection(false);
  header->setSectionResizeMode(QHeaderView::Interactive);
  header->setMinimumSectionSize(0);  // a width of 0 hides a column
  for (Column column : kAllColumns) header->resizeSection(index_of(column), table.width(column));
  // Shown once a check, or a search for duplicates, has something to show
  // (the window's business).
  header->hideSection(index_of(Column::Check));
  header->hideSection(index_of(Column::Group));
  // A right click on the header offers every column to show or hide.
  header->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(header, &QHeaderView::customContextMenuRequested, header,
                   [header](const QPoint& point) {
                     show_column_menu(*header, header->viewport()->mapToGlobal(point));
                   });
  return view;
}

}  // namespace kav
