#pragma once
// Finding rows by text: the rows whose cells contain what the user typed,
// ignoring letter case as the window shows the texts (a name's bytes that
// are not UTF-8 show as U+FFFD, and are matched as such).

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue.h"

namespace kav {

struct RowFilter {
  std::string text;              // UTF-8; empty: every row stays
  std::optional<Column> column;  // the one column looked in; none: any column
};

inline bool filters_rows(const RowFilter& filter) { return !filter.text.empty(); }

// The rows, ascending, that the filter keeps: every row when it keeps all.
std::vector<int> matching_rows(const ResultTable& table, const RowFilter& filter);

// The same among the rows given (ascending, as for_each_listed_row takes
// them): a filter whose text extends the previous one keeps a subset of what
// that one kept, so typing on looks only at the rows still shown.
std::vector<int> matching_rows(const ResultTable& table, const RowFilter& filter,
                               std::span<const int> among);

// A catalogue of just these rows (as for_each_listed_row takes them), with
// their totals: what the save writes while a filter shows only those.
Catalogue catalogue_of_rows(const Catalogue& catalogue, std::span<const int> rows);

// Whether `text` contains `needle` ignoring case, as displayed text.
bool contains_ignoring_case(std::string_view text, std::string_view needle);

}  // namespace kav
