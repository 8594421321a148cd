#pragma once
// Removing rows from the list (never from the disk), and putting the last
// removal back.

#include <span>
#include <vector>

#include "catalogue/catalogue.h"

namespace kav {

// What a removal took: enough to put it back while the table has not been
// otherwise changed (a new search or a sort makes it useless; the caller
// drops it then).
struct Removal {
  std::vector<int> rows;  // the removed rows' indexes before the removal, ascending
  ResultTable cells;      // their cells, row i of it for rows[i]
  Totals totals_before;   // exact, where the subtraction may have stopped at 0
};

// Takes the rows' share off the totals (read back from their cells) and
// removes them, in one pass whatever their number. rows: indexes in
// ascending order, each once (a row not above the one before it, or outside
// the table, is passed over). File mode: one file per row. Folder mode: one
// folder per row and the files in its Files cell. Totals stop at 0 rather
// than wrap. With no rows nothing changes (the Removal is empty); the
// caller shows status_line(catalogue) afterwards either way.
Removal remove_rows(Catalogue& catalogue, std::span<const int> rows);

// Puts the removed rows back at their places and the totals as they were.
// An empty removal, or one whose places no longer fit the table, changes
// nothing; returns whether the rows came back.
bool restore_rows(Catalogue& catalogue, const Removal& removal);

}  // namespace kav
