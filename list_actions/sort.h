#pragma once
// Sorting the listed rows by a column, on a header click.

#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue.h"

namespace kav {

// Lives as long as the window; a new search does not reset it.
struct SortState {
  int last_column = -1;  // column of the last ascending sort, -1 when none
  bool ascending = true;
};

// The rows' new order: new row i is old row order[i]. Empty when no row
// moved place for certain (fewer than two rows, or no such column).
using RowOrder = std::vector<int>;

// Sorts ascending unless `column` was the last one sorted ascending, then
// descending. Stable either way; selected flags stay on their rows. A column
// outside 0..14 changes nothing. Returns the order applied, so that whoever
// holds row positions can follow their rows.
RowOrder on_header_click(Catalogue& catalogue, SortState& state, int column);

// Sorts every row by one column. Stable; descending is the reversed
// comparison, so equal rows keep their order in both directions.
RowOrder sort_rows(Catalogue& catalogue, int column, bool ascending);

// Columns whose texts are right-aligned before comparing: Bytes, Duration,
// Kbps, KHz, Year, Genre always; Files and MBytes in folder mode.
bool sorts_aligned(int column, bool folder_mode);

// The text as the comparison sees it in an aligned column: padded on the left
// with '0' to `width` characters; a text of that many or more stays as it is.
// A sort pads to fifteen characters, or to its column's longest text when that
// is longer, so that numbers of any length compare as numbers.
inline constexpr size_t kAlignWidth = 15;
std::string aligned_text(std::string_view text, size_t width = kAlignWidth);

}  // namespace kav
