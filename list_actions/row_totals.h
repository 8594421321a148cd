#pragma once
// What some rows add up to, read back from their cells: the share a removal
// takes off the totals, and the totals of the rows a filter shows or the
// user selected.

#include <span>

#include "catalogue/catalogue.h"

namespace kav {

// rows: as for_each_listed_row takes them. File mode: one file per row.
// Folder mode: one folder per row and the files in its Files cell. Sums stop
// at the largest value rather than wrap.
Totals totals_of_rows(const Catalogue& catalogue, std::span<const int> rows);

// Takes rows' share off totals, each count stopping at 0 rather than wrap;
// and puts a share on.
void take_share(Totals& totals, const Totals& share);
void add_share(Totals& totals, const Totals& share);

}  // namespace kav
