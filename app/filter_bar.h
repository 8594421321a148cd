#pragma once
// The filter's field under the table: the text to find and the column to
// find it in. Hidden until the user asks for it (Ctrl+F).

#include <optional>

#include "common/columns.h"

class QComboBox;
class QLineEdit;
class QWidget;

namespace kav {

class ResultModel;

struct FilterBar {
  QWidget* bar = nullptr;
  QLineEdit* text = nullptr;
  QComboBox* column = nullptr;  // "All columns", then one entry per column
};

// Made hidden, as a child of parent.
FilterBar create_filter_bar(QWidget& parent);

// The column entries captioned as the header is now (the captions change
// with the mode of the last search).
void caption_filter_columns(const FilterBar& filter, const ResultModel& model);

// The column chosen; none for any column.
std::optional<Column> chosen_filter_column(const FilterBar& filter);

}  // namespace kav
