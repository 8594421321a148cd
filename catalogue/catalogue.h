#pragma once
// Everything the window owns about the listed files, as one value.

#include "catalogue/result_table.h"
#include "common/types.h"

namespace kav {

struct Catalogue {
  explicit Catalogue(const WidthList& widths = kDefaultWidths, DisplayOptions opts = {})
      : table(widths), options(opts) {}
  ResultTable table;
  ScanState scan;
  Totals totals;
  DisplayOptions options;
};

}  // namespace kav
