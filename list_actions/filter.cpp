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

// One needle, prepared once for a whole table. An ASCII needle is looked
// for in the bytes themselves, ignoring ASCII case: bytes past ASCII never
// match it, and of all that a text may show, only two signs fold to ASCII
// letters in Qt's comparison ignoring case (U+017F long s and U+212A Kelvin
// sign: every code point was tried), while a byte that is not UTF-8 shows
// as U+FFFD and never takes an ASCII byte with it (tried on millions of
// broken texts). So Qt is asked only about texts that hold one of those two
// signs, or when the needle itself is not ASCII.
class Needle {
 public:
  explicit Needle(std::string_view text) : shown_(text) {
    ascii_ = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    folded_.reserve(text.size());
    for (char c : text) folded_.push_back(ascii_lower(c));
  }

  bool in(std::string_view cell) const {
    if (ascii_) {
      const int found = ascii_search(cell.data(), cell.data() + cell.size(), false, [](const char*) { return true; });
      if (found >= 0) return found == 1;
    }
    return shown_.in(cell);
  }

  size_t size() const { return folded_.size(); }

  // Over [begin, end), the own texts of cells next to each other in a
  // row's block: 1 if an ASCII needle is there inside one cell (`in_one_cell`
  // says), 0 if not, -1 if each cell must be asked alone (a sign that folds
  // to ASCII, or a needle past ASCII). Reads the sixteen bytes before `end`
  // even when the run is shorter: the block's own bytes before its texts
  // are always that many.
  template <class InOneCell>
  int ascii_in_run(const char* begin, const char* end, InOneCell&& in_one_cell) const {
    if (!ascii_) return -1;
    return ascii_search(begin, end, true, in_one_cell);
  }

 private:
  static constexpr std::string_view kLongS = "\xc5\xbf";
  static constexpr std::string_view kKelvin = "\xe2\x84\xaa";

  static bool folds_to_ascii(const char* begin, const char* end) {
    const std::string_view text(begin, static_cast<size_t>(end - begin));
    return text.find(kLongS) != std::string_view::npos || text.find(kKelvin) != std::string_view::npos;
  }

  // The whole needle at `at`, ignoring ASCII case.
  bool rest_from(const char* at) const { return ascii_lower(at[0]) == folded_[0] && rest_at(at); }

  bool rest_at(const char* at) const {
    for (size_t i = 1; i < folded_.size(); ++i)
      if (ascii_lower(at[i]) != folded_[i]) return false;
    return true;
  }

  // 1: found, 0: not there, -1: Qt must say. The bytes that may start a
  // match, and the first bytes of the two signs, are found sixteen at a
  // time. With `room_before`, the sixteen bytes before `end` may be read
  // whatever the size, and the last window ends at `end`; else the bytes
  // after the last whole window are looked at one by one.
  template <class InOneCell>
  int ascii_search(const char* begin, const char* end, bool room_before, InOneCell&& in_one_cell) const {
    const size_t n = folded_.size();
    if (n == 0) return 1;
    const size_t size = static_cast<size_t>(end - begin);
    bool sign_lead = false;
    size_t done = 0;
#if defined(__SSE2__)
    // Setting bit 5 folds the letters (and moves some signs, which only
    // makes candidates that the comparison then turns down).
    const __m128i case_bit = _mm_set1_epi8(0x20);
    const __m128i wanted = _mm_set1_epi8(static_cast<char>(folded_[0] | 0x20));
    const __m128i long_s = _mm_set1_epi8(kLongS[0]);
    const __m128i kelvin = _mm_set1_epi8(kKelvin[0]);
    while (size - done >= 16 || (room_before && done < size)) {
      // The last window of a run ends at `end`; its bytes before `done`
      // (looked at already, or not the run's) are masked off.
      const char* window = size - done >= 16 ? begin + done : end - 16;
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(window));
      const unsigned mine = (0xFFFFu << static_cast<unsigned>(begin + done - window)) & 0xFFFFu;
      const __m128i leads = _mm_or_si128(_mm_cmpeq_epi8(bytes, long_s), _mm_cmpeq_epi8(bytes, kelvin));
      if ((static_cast<unsigned>(_mm_movemask_epi8(leads)) & mine) != 0) sign_lead = true;
      unsigned starts =
          static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(bytes, case_bit), wanted))) & mine;
      while (starts != 0) {
        const char* start = window + __builtin_ctz(starts);
        starts &= starts - 1;
        if (start + n <= end && rest_from(start) && in_one_cell(start)) return 1;
      }
      done = static_cast<size_t>(window + 16 - begin);
    }
#endif
    for (; done < size; ++done) {
      const char c = begin[done];
      if (c == kLongS[0] || c == kKelvin[0]) sign_lead = true;
      if (done + n <= size && rest_from(begin + done) && in_one_cell(begin + done)) return 1;
    }
    return sign_lead && folds_to_ascii(begin, end) ? -1 : 0;
  }

  bool ascii_;
  CaseBlindNeedle shown_;
  std::string folded_;
};

// Looks for the needle in rows. A text many rows share (a folder's path,
// album, artist) is judged once per part, by its number; a row's own texts
// are looked through run by run (cells next to each other in its block),
// sixteen bytes at a time, instead of cell by cell: most cells are shorter
// than sixteen bytes. A run that holds a sign folding to ASCII, or a needle
// past ASCII, goes cell by cell as the needle says.
class RowMatcher {
 public:
  RowMatcher(const ResultTable& table, const RowFilter& filter)
      : table_(table), filter_(filter), needle_(filter.text), verdicts_(table.shared_text_count(), kUnjudged) {}

  bool keeps(int row) {
    if (!filters_rows(filter_)) return true;
    if (filter_.column) return in_column(table_.cell(row, *filter_.column));
    const ResultTable::StoredCells stored = table_.stored_cells(row);
    for (int column = 0; column < kColumnCount; ++column) {
      const uint32_t shared = stored.shared[static_cast<size_t>(column)];
      if (shared != 0 && shared_found(shared - 1)) return true;
    }
    int from = 0;
    while (from < kColumnCount) {
      if (stored.shared[static_cast<size_t>(from)] != 0) {
        ++from;
        continue;
      }
      int to = from + 1;  // the run: own cells up to the next shared one
      while (to < kColumnCount && stored.shared[static_cast<size_t>(to)] == 0) ++to;
      if (run_found(stored.own, from, to)) return true;
      from = to;
    }
    return false;
  }

 private:
  static constexpr signed char kUnjudged = -1;

  // One column: a cell with the same bytes as the one judged before it (a
  // text the table keeps once) is judged once.
  bool in_column(std::string_view cell) {
    if (cell.data() != last_.data() || cell.size() != last_.size() || !last_judged_) {
      last_ = cell;
      last_found_ = needle_.in(cell);
      last_judged_ = true;
    }
    return last_found_;
  }

  bool shared_found(uint32_t number) {
    signed char& verdict = verdicts_[number];
    if (verdict == kUnjudged) verdict = needle_.in(table_.shared_cell_text(number)) ? 1 : 0;
    return verdict == 1;
  }

  bool run_found(const std::array<std::string_view, kColumnCount>& own, int from, int to) const {
    const char* begin = own[static_cast<size_t>(from)].data();
    const char* end = own[static_cast<size_t>(to - 1)].data() + own[static_cast<size_t>(to - 1)].size();
    if (begin == end) return false;
    const int found = needle_.ascii_in_run(begin, end, [&](const char* at) {
      // Whether the match at `at` lies inside one cell.
      for (int c = from; c < to; ++c) {
        const std::string_view cell = own[static_cast<size_t>(c)];
        if (at < cell.data() + cell.size()) return at + needle_.size() <= cell.data() + cell.size();
      }
      return false;
    });
    if (found >= 0) return found == 1;
    for (int c = from; c < to; ++c)
      if (needle_.in(own[static_cast<size_t>(c)])) return true;
    return false;
  }

  const ResultTable& table_;
  const RowFilter& filter_;
  Needle needle_;
  std::vector<signed char> verdicts_;  // per shared text
  std::string_view last_;
  bool last_judged_ = false;
  bool last_found_ = false;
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
    table.read_rows(std::span<const int>(looked).subspan(from, to - from), [&](int row) {
      if (matcher.keeps(row)) kept[static_cast<size_t>(row)] = 1;
    });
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
