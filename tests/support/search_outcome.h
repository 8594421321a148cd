#pragma once
// Everything a search shows, as one text: the status line, then each row's
// cells. Two searches are alike when their texts are.

#include <string>

#include "catalogue/scan.h"

namespace kav::test {

inline std::string search_outcome(const Catalogue& cat) {
  std::string out = status_line(cat) + "\n";
  for (int r = 0; r < cat.table.row_count(); ++r) {
    for (Column c : kAllColumns) {
      if (c != Column::FileName) out += '|';
      out += cat.table.cell(r, c);
    }
    out += '\n';
  }
  return out;
}

}  // namespace kav::test
