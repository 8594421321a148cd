#pragma once
// Removing the selected rows from the list (never from the disk).

#include "catalogue/catalogue.h"

namespace kav {

// Takes the selected rows' share off the totals (read back from their cells)
// and removes them, in one pass whatever their number. File mode: one file
// per row. Folder mode: one folder per row and the files in its Files cell.
// Totals stop at 0 rather than wrap. With nothing selected nothing changes;
// the caller shows status_line(catalogue) afterwards either way.
void remove_selected(Catalogue& catalogue);

}  // namespace kav
