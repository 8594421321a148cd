#pragma once
// Sorting the listed rows by a column, on a header click.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue.h"

namespace kav {

// Lives as long as the window; a new search does not reset what the next
// click does, only what order the rows are in.
struct SortState {
  std::optional<Column> last_column;  // of the last ascending sort, none after a descending one
  bool ascending = true;              // the direction of the last click
  // The column the rows are in the order of, in the last click's direction
  // (the header's arrow); none while they are in the order a search listed
  // them.
  std::optional<Column> ordered_by;
};

// The rows' new order: new row i is old row order[i]. Empty when no row
// moves place.
using RowOrder = std::vector<int>;

// What a click on column's header asks for: ascending unless `column` was
// the last one sorted ascending, then descending. Updates the state and
// returns the order, without applying it, so that whoever shows the rows can
// wrap the change (and skip it when the order is empty).
RowOrder click_order(const Catalogue& catalogue, SortState& state, Column column);

// A header click: click_order, applied. Returns the order applied, so that
// whoever holds row positions can follow their rows.
RowOrder on_header_click(Catalogue& catalogue, SortState& state, Column column);

// The order of every row by one column. Stable; descending is the reversed
// comparison, so equal rows keep their order in both directions.
RowOrder sort_order(const Catalogue& catalogue, Column column, bool ascending);
// sort_order, applied.
RowOrder sort_rows(Catalogue& catalogue, Column column, bool ascending);

// How wide the texts of `column` are padded when its rows are sorted now
// (see aligned_text); kAlignWidth for a column that is not aligned.
size_t sort_width(const Catalogue& catalogue, Column column);

// Whether a sort by `column` holds until rows are added or changed: not for
// the columns a check or the duplicates fill in after the search, under
// whatever sort the rows are in.
bool sort_holds(Column column);

// sort_order's order, when every row but the `unsorted` ones (row numbers,
// ascending) is in sort_order's order already, padded to `sorted_width`
// (sort_width when they were sorted), as after a few rows were changed or
// added: those few are placed among the others by binary search, with
// collation keys for the rows they are compared with alone. Falls back to
// sort_order when the padding has changed since or when most rows are to
// be placed.
RowOrder merge_order(const Catalogue& catalogue, Column column, bool ascending, std::span<const int> unsorted,
                     size_t sorted_width);

// The text as the comparison sees it in an aligned column: padded on the left
// with '0' to `width` characters; a text of that many or more stays as it is.
// A sort pads to fifteen characters, or to its column's longest text when that
// is longer, so that numbers of any length compare as numbers.
inline constexpr size_t kAlignWidth = 15;
std::string aligned_text(std::string_view text, size_t width = kAlignWidth);

}  // namespace kav
