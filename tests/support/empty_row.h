#pragma once
// A row whose cells are all empty, for tests that fill in only the cells
// they look at.

#include <array>
#include <string_view>

#include "catalogue/result_table.h"

namespace kav::test {

inline int add_empty_row(ResultTable& table) {
  static constexpr std::array<std::string_view, kColumnCount> kEmpty{};
  return table.add_row(kEmpty);
}

}  // namespace kav::test
