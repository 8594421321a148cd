#pragma once
// Sorting the listed rows by a column, on a header click.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue.h"

namespace kav {

// Lives as long as the window; a new search does not reset it.
struct SortState {
  std::optional<Column> last_column;  // of the last ascending sort, none after a descending one
  bool ascending = true;
};

// The rows' new order: new row i is old row order[i]. Empty when no row
// moved place for certain (fewer than two rows, or no such column).
using RowOrder = std::vector<int>;

// Sorts ascending unless `column` was the last one sorted ascending, then
// descending. Stable either way; selected flags stay on their rows. Returns
// the order applied, so that whoever holds row positions can follow their rows.
RowOrder on_header_click(Catalogue& catalogue, SortState& state, Column column);

// Sorts every row by one column. Stable; descending is the reversed
// comparison, so equal rows keep their order in both directions.
RowOrder sort_rows(Catalogue& catalogue, Column column, bool ascending);

// The text as the comparison sees it in an aligned column: padded on the left
// with '0' to fifteen characters; a text of fifteen or more stays as it is.
std::string aligned_text(std::string_view text);

}  // namespace kav
