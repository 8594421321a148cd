#include "app/filter_bar.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include "app/result_model.h"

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
  return column_at(filter.column->currentIndex() - 1);
}

}  // namespace kav
