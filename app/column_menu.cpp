/*
 * Lets the user show or hide the table's columns through a menu of check boxes, working on the
 * header's sections directly. A column counts as shown only if its section is visible and wider
 * than 0, and showing one again gives it a usable width.
 */
#include "app/column_menu.h"

#include <QHeaderView>
#include <QMenu>

namespace kav {

bool column_shown(const QHeaderView& header, Column column) {
  const int section = index_of(column);
  return !header.isSectionHidden(section) && header.sectionSize(section) > 0;
}

void set_column_shown(QHeaderView& header, Column column, bool shown) {
  const int section = index_of(column);
  if (!shown) {
    header.setSectionHidden(section, true);
    return;
  }
  header.setSectionHidden(section, false);
  // Without this, a column unhidden at width 0 would still count as hidden in column_shown.
  if (header.sectionSize(section) == 0)
    header.resizeSection(section, column_info(column).default_width);
}

void add_column_actions(QMenu& menu, QHeaderView& header) {
  int shown = 0;
  // Each shown column adds 1, so the count reflects the header before any box is toggled.
  for (Column column : kAllColumns) shown += column_shown(header, column);
  const QAbstractItemModel* model = header.model();
  for (Column column : kAllColumns) {
    const QString caption =
        model ? model->headerData(index_of(column), Qt::Horizontal).toString() : QString();
    QAction* action = menu.addAction(caption);
    action->setCheckable(true);
    action->setChecked(column_shown(header, column));
    // When only one column is shown, its box is disabled.
    action->setEnabled(!(shown == 1 && action->isChecked()));
    QObject::connect(action, &QAction::toggled, &header,
                     [&header, column](bool on) { set_column_shown(header, column, on); });
  }
}

void show_column_menu(QHeaderView& header, const QPoint& at) {
  auto* menu = new QMenu(&header);
  // The header owns the menu as its parent, and the menu is also deleted as soon as it closes.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  add_column_actions(*menu, header);
  menu->popup(at);
}

}  // namespace kav
