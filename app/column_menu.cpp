#include "app/column_menu.h"

#include <QHeaderView>
#include <QMenu>

#include "common/columns.h"

namespace kav {

bool column_shown(const QHeaderView& header, int column) {
  return !header.isSectionHidden(column) && header.sectionSize(column) > 0;
}

void set_column_shown(QHeaderView& header, int column, bool shown) {
  if (!valid_column(column)) return;
  if (!shown) {
    header.setSectionHidden(column, true);
    return;
  }
  header.setSectionHidden(column, false);
  if (header.sectionSize(column) == 0)
    header.resizeSection(column, kColumns[static_cast<size_t>(column)].default_width);
}

void add_column_actions(QMenu& menu, QHeaderView& header) {
  int shown = 0;
  for (int column = 0; column < kColumnCount; ++column) shown += column_shown(header, column);
  const QAbstractItemModel* model = header.model();
  for (int column = 0; column < kColumnCount; ++column) {
    const QString caption = model ? model->headerData(column, Qt::Horizontal).toString() : QString();
    QAction* action = menu.addAction(caption);
    action->setCheckable(true);
    action->setChecked(column_shown(header, column));
    action->setEnabled(!(shown == 1 && action->isChecked()));
    QObject::connect(action, &QAction::toggled, &header,
                     [&header, column](bool on) { set_column_shown(header, column, on); });
  }
}

}  // namespace kav
