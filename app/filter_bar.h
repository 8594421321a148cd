#pragma once
// The filter's field under the table: the text to find and the column to
// find it in. Hidden until the user asks for it (Ctrl+F).

#include <optional>

#include "common/columns.h"

class QComboBox;
class QLineEdit;
class QTreeView;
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

// The filter's text and column applied as they now are. The selected rows
// that stay shown stay selected, and the current row stays current when it
// is still shown. False when they change nothing.
bool apply_filter(const FilterBar& filter, ResultModel& model, QTreeView& view);

}  // namespace kav
