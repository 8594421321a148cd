/*
 * Builds the filter row, which holds a label, a text field and a column chooser, and applies what
 * it holds to the result model. The chooser's entry 0 means all columns, and entry i+1 stands for
 * column index i, a layout that the captioning and the lookup both rely on. Applying the filter
 * keeps the selection and the current row stable by moving them through table rows, since the
 * view's row numbers change when the filter changes.
 */
#include "app/filter_bar.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTreeView>

#include "app/result_model.h"
#include "app/table_selection.h"
#include "app/window_controls.h"

namespace kav {

FilterBar create_filter_bar(QWidget& parent) {
  FilterBar f;
  f.bar = new QWidget(&parent);
  f.bar->setObjectName(QStringLiteral("filter"));
  auto* layout = new QHBoxLayout(f.bar);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* label = new QLabel(QStringLiteral("F&ind:"), f.bar);
  f.text = new QLineEdit(f.bar);
  f.text->setObjectName(QStringLiteral("filter text"));
  f.text->setPlaceholderText(QStringLiteral("text in any cell, ignoring case; Escape shows every row"));
  f.text->setClearButtonEnabled(true);
  label->setBuddy(f.text);
  f.column = new QComboBox(f.bar);
  f.column->setObjectName(QStringLiteral("filter column"));
  f.column->addItem(QStringLiteral("All columns"));
  // These are empty placeholders; caption_filter_columns names them later from the model's header.
  for (int i = 0; i < kColumnCount; ++i) f.column->addItem(QString());
  layout->addWidget(label);
  layout->addWidget(f.text, 1);
  layout->addWidget(f.column);
  f.bar->hide();
  return f;
}

void caption_filter_columns(const FilterBar& filter, const ResultModel& model) {
  for (Column column : kAllColumns)
    filter.column->setItemText(index_of(column) + 1,
                               model.headerData(index_of(column), Qt::Horizontal, Qt::DisplayRole).toString());
}

std::optional<Column> chosen_filter_column(const FilterBar& filter) {
  // The +1 offset is undone here, so entry 0 ("All columns") becomes -1.
  return column_at(filter.column->currentIndex() - 1);
}

bool apply_filter(const FilterBar& filter, ResultModel& model, QTreeView& view) {
  const RowFilter next{to_utf8(filter.text->text()), chosen_filter_column(filter)};
  const RowFilter& now = model.filter();
  // If the text is unchanged, a new column alone only matters when the new filter actually filters
  // rows.
  if (next.text == now.text && (next.column == now.column || !filters_rows(next))) return false;
  QItemSelectionModel& selection = *view.selectionModel();
  // The selection is saved as table rows before set_filter renumbers the view, then mapped back to
  // view rows afterwards.
  const std::vector<int> selected = model.table_rows(selected_rows(selection));
  const QModelIndex current = view.currentIndex();
  const std::vector<int> current_row =
      current.isValid() ? model.table_rows(std::vector<int>{current.row()}) : std::vector<int>();
  model.set_filter(next);
  select_rows(selection, model.view_rows(selected));
  const std::vector<int> current_now = model.view_rows(current_row);
  if (!current_now.empty()) {
    const QModelIndex index = model.index(current_now.front(), 0);
    // NoUpdate moves the current row without disturbing the selection that was just restored.
    selection.setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    view.scrollTo(index);
  }
  return true;
}

}  // namespace kav
