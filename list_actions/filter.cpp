#include "list_actions/filter.h"

#include <algorithm>
#include <array>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/ascii.h"
#include "list_actions/parts.h"
#include "list_actions/row_totals.h"
#include "platform/qt_library.h"

namespace kav {
namespace {

// One needle, prepared once for a whole table. Most cells are ASCII: those
// are searched with ASCII folding, which is what Qt's comparison ignoring
// case gives for them, when the needle is ASCII too; every other cell is
// decoded and compared as Qt compares shown text.
class Needle {
 public:
  explicit Needle(std::string_view text) : shown_(text) {
    ascii_ = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    folded_.reserve(text.size());
    for (char c : text) folded_.push_back(ascii_lower(c));
  }

  bool in(std::string_view cell) const {
    if (ascii_) {
      const int found = in_ascii(cell);
      if (found >= 0) return found == 1;
    }
    return shown_.in(cell);
  }

 private:
  static bool past_ascii(const char* p, size_t size) {
    return std::any_of(p, p + size, [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  }

  bool rest_at(const char* at) const {
    for (size_t i = 1; i < folded_.size(); ++i)
      if (ascii_lower(at[i]) != folded_[i]) return false;
    return true;
  }

  // 1: found, 0: not there, -1: the cell is not ASCII throughout and Qt
  // must say (a sign may fold to an ASCII letter). An ASCII match before the
  // first other byte is a match either way. One pass: the bytes that may
  // start a match and those past ASCII are found sixteen at a time.
  int in_ascii(std::string_view cell) const {
    const size_t n = folded_.size();
    if (n == 0) return 1;
    const char* p = cell.data();
    const size_t size = cell.size();
    // Setting bit 5 folds the letters (and moves some signs, which only
    // makes candidates that the comparison then turns down).
    const char first = static_cast<char>(folded_[0] | 0x20);
    size_t at = 0;
#if defined(__SSE2__)
    const __m128i case_bit = _mm_set1_epi8(0x20);
    const __m128i wanted = _mm_set1_epi8(first);
    for (; at + 16 <= size; at += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
      const int high = _mm_movemask_epi8(bytes);
      int starts = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(bytes, case_bit), wanted));
      // Only what comes before the first byte past ASCII counts here.
      if (high != 0) starts &= (high & -high) - 1;
      while (starts != 0) {
        const size_t start = at + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(starts)));
        starts &= starts - 1;
        if (start + n > size) return past_ascii(p + at, size - at) ? -1 : 0;
        if (ascii_lower(p[start]) == folded_[0] && rest_at(p + start)) return 1;
      }
      if (high != 0) return -1;
    }
#endif
    for (; at < size; ++at) {
      const char c = p[at];
      if (static_cast<unsigned char>(c) >= 0x80) return -1;
      if (static_cast<char>(c | 0x20) != first || ascii_lower(c) != folded_[0]) continue;
      // No room for a match from here on; what is left decides the kind.
      if (at + n > size) return past_ascii(p + at, size - at) ? -1 : 0;
      if (rest_at(p + at)) return 1;
    }
    return 0;
  }

  bool ascii_;
  CaseBlindNeedle shown_;
  std::string folded_;
};

// Looks for the needle in rows, remembering per column what the cell of the
// row before gave: a text that repeats in the rows of one folder (its path,
// album, artist) is kept once by the table, so a cell that points at the
// same bytes as the one above it is the same text, judged already.
class RowMatcher {
 public:
  RowMatcher(const ResultTable& table, const RowFilter& filter) : table_(table), filter_(filter), needle_(filter.text) {}

  bool keeps(int row) {
    if (!filters_rows(filter_)) return true;
    if (filter_.column) return judged(index_of(*filter_.column), table_.cell(row, *filter_.column));
    const std::array<std::string_view, kColumnCount> cells = table_.cells(row);
    for (int column = 0; column < kColumnCount; ++column)
      if (judged(column, cells[static_cast<size_t>(column)])) return true;
    return false;
  }

 private:
  struct Judged {
    const char* data = nullptr;
    size_t size = 0;
    bool found = false;
  };

  bool judged(int column, std::string_view cell) {
    Judged& last = last_[static_cast<size_t>(column)];
    if (cell.data() == last.data && cell.size() == last.size && last.data != nullptr) return last.found;
    last = {cell.data(), cell.size(), needle_.in(cell)};
    return last.found;
  }

  const ResultTable& table_;
  const RowFilter& filter_;
  Needle needle_;
  std::array<Judged, kColumnCount> last_{};
};

// The rows of `among` (ascending, as for_each_listed_row takes them; all
// rows when null) that the filter keeps, ascending. They are looked at in
// the order their texts lie in memory, which also puts the rows of one
// folder together for RowMatcher, and a large table in parts on several
// threads: the table is only read meanwhile, and each row is marked by one
// part alone.
std::vector<int> kept_rows(const ResultTable& table, const RowFilter& filter, const std::span<const int>* among) {
  const int row_count = table.row_count();
  std::vector<int> listed;
  if (among) {
    listed.reserve(among->size());
    for_each_listed_row(*among, row_count, [&](int row) { listed.push_back(row); });
  } else {
    listed.resize(static_cast<size_t>(row_count));
    for (int row = 0; row < row_count; ++row) listed[static_cast<size_t>(row)] = row;
  }
  if (!filters_rows(filter)) return listed;
  std::vector<int> looked = listed;
  table.order_by_storage(looked);
  std::vector<char> kept(static_cast<size_t>(row_count), 0);
  // Below this a thread costs more than it gains.
  constexpr size_t kRowsPerPart = 65536;
  for_each_part(looked.size(), part_count(looked.size(), kRowsPerPart), [&](size_t, size_t from, size_t to) {
    RowMatcher matcher(table, filter);
    for (size_t i = from; i < to; ++i)
      if (matcher.keeps(looked[i])) kept[static_cast<size_t>(looked[i])] = 1;
  });
  std::vector<int> rows;
  for (const int row : listed)
    if (kept[static_cast<size_t>(row)]) rows.push_back(row);
  return rows;
}

}  // namespace

bool contains_ignoring_case(std::string_view text, std::string_view needle) {
  return Needle(needle).in(text);
}

std::vector<int> matching_rows(const ResultTable& table, const RowFilter& filter) {
  return kept_rows(table, filter, nullptr);
}

std::vector<int> matching_rows(const ResultTable& table, const RowFilter& filter,
                               std::span<const int> among) {
  return kept_rows(table, filter, &among);
}

Catalogue catalogue_of_rows(const Catalogue& catalogue, std::span<const int> rows) {
  const ResultTable& table = catalogue.table;
  WidthList widths{};
  for (Column column : kAllColumns) widths[static_cast<size_t>(index_of(column))] = table.width(column);
  Catalogue part(widths, catalogue.options);
  part.scan = catalogue.scan;
  part.table.set_folder_mode(catalogue.scan.folder_mode);
  std::array<std::string_view, kColumnCount> cells;
  for_each_listed_row(rows, table.row_count(), [&](int row) {
    for (Column column : kAllColumns) cells[static_cast<size_t>(index_of(column))] = table.cell(row, column);
    part.table.add_row(cells);
  });
  part.totals = totals_of_rows(catalogue, rows);
  return part;
}

}  // namespace kav
