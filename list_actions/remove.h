#pragma once
// Removing rows from the list (never from the disk).

#include <span>

#include "catalogue/catalogue.h"

namespace kav {

// Takes the rows' share off the totals (read back from their cells) and
// removes them, in one pass whatever their number. rows: indexes in
// ascending order, each once (a row not above the one before it, or outside
// the table, is passed over). File mode: one file per row. Folder mode: one
// folder per row and the files in its Files cell. Totals stop at 0 rather
// than wrap. With no rows nothing changes; the caller shows
// status_line(catalogue) afterwards either way.
void remove_rows(Catalogue& catalogue, std::span<const int> rows);

}  // namespace kav
