#pragma once
// Catalogues built by hand for the list actions' tests.

#include <initializer_list>
#include <string>
#include <utility>

#include "catalogue/catalogue.h"
#include "tests/support/empty_row.h"

namespace kav::test {

// Appends a row with the given (column, text) cells, the others empty.
inline int add_row(Catalogue& c, std::initializer_list<std::pair<Column, std::string>> cells) {
  const int i = add_empty_row(c.table);
  for (const auto& [column, text] : cells) c.table.set_cell(i, column, text);
  return i;
}

inline Catalogue catalogue(bool folder_mode, DisplayOptions options = {}) {
  Catalogue c(kDefaultWidths, options);
  c.scan.folder_mode = folder_mode;
  c.table.set_folder_mode(folder_mode);
  return c;
}

}  // namespace kav::test
