#pragma once
// The one store of everything a search finds: rows of a text per column.
//
// Texts live in a shared arena, not in a string per cell, so that a table of
// hundreds of thousands of rows costs little beyond the texts themselves.
// Row indexes are positions from 0; they change when rows are removed or
// the rows are reordered. Which rows are selected is the view's business:
// the list actions are handed the rows to act on.

#include <array>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/check_report.h"
#include "common/types.h"

namespace kav {

class ResultTable {
 public:
  explicit ResultTable(const WidthList& widths = kDefaultWidths);

  // In folder mode three columns take other captions and alignment.
  void set_folder_mode(bool folder_mode);
  std::string_view caption(Column column) const;
  Alignment alignment(Column column) const;
  int width(Column column) const;

  // Appends a row with a cell per column; returns its index.
  int add_row(std::span<const std::string_view, kColumnCount> cells);

  void set_cell(int index, Column column, std::string_view text);

  // The check of the row's file, kept beside its cells for what a text
  // cannot hold (every problem, the fingerprint); it moves with its row.
  // Null: not checked.
  void set_report(int index, CheckRef report);
  const CheckRef& report(int index) const;
  // Whether any row holds a check.
  bool has_reports() const { return reports_held_ > 0; }

  // A file row's playing time in milliseconds, finer than its Duration
  // cell, for comparing lengths; 0 where unknown (folder rows). It moves
  // with its row.
  void set_duration_ms(int index, uint32_t ms);
  uint32_t duration_ms(int index) const;
  // Valid until the table is next changed.
  std::string_view cell(int index, Column column) const;
  // Every cell of the row at once, its block read once: for whoever reads
  // them all (a copy of the row, a filter looking in every column).
  // Valid until the table is next changed.
  std::array<std::string_view, kColumnCount> cells(int index) const;

  // A row's cells as its block holds them, for a reader of every cell of
  // many rows that would judge a text many rows share only once (the
  // filter). A cell is either the row's own text or the number of a shared
  // text; own texts lie back to back in column order, so that cells next to
  // each other with no shared one between are one run of bytes, and at least
  // 16 bytes of the block lie before the first of them.
  struct StoredCells {
    std::array<std::string_view, kColumnCount> own;  // where shared: empty
    std::array<uint32_t, kColumnCount> shared{};     // 1 + its number; 0: own
  };
  StoredCells stored_cells(int index) const;
  size_t shared_text_count() const { return shared_.size(); }
  // number: as in StoredCells::shared, less one.
  std::string_view shared_cell_text(uint32_t number) const { return shared_[number]; }

  // The rows given, put in the order their texts lie in memory, for whoever
  // reads every one of them in no particular order (the filter): once the
  // rows are sorted by a column their texts lie all over the table's
  // memory, and reading them in row order waits on memory at nearly every
  // row. Rows outside the table come first, in the order given.
  void order_by_storage(std::vector<int>& rows) const;

  // Calls fn(row) for each of `rows` in turn, bringing the rows a few
  // places ahead into the caches meanwhile: rows read out of order (in
  // storage order after a sort) otherwise wait on memory twice a row, for
  // the row's slot and for its block, and those waits were most of a
  // filter's keystroke over a million rows.
  template <class Fn>
  void read_rows(std::span<const int> rows, Fn&& fn) const {
    constexpr size_t kSlotAhead = 16;
    constexpr size_t kBlockAhead = 8;
    for (size_t i = 0; i < rows.size(); ++i) {
      if (i + kSlotAhead < rows.size() && valid(rows[i + kSlotAhead]))
        __builtin_prefetch(&rows_[static_cast<size_t>(rows[i + kSlotAhead])]);
      if (i + kBlockAhead < rows.size()) prefetch_block(rows[i + kBlockAhead]);
      fn(rows[i]);
    }
  }

  void remove_all();
  // Removes the rows in one pass, keeping the others' order; rows as
  // for_each_listed_row takes them.
  void remove_rows(std::span<const int> rows);

  int row_count() const;

  // Reorders the rows: new row i is old row order[i]. order is a permutation.
  void reorder(std::span<const int> order);

  // A number that changes whenever the rows' cells, checks or the set of
  // rows change (not their order), and that no other table's contents
  // share: what was worked out from every row may be kept while it stays.
  uint64_t revision() const;

  // Bytes reserved for the texts (the arena's chunks whole, used or not, and
  // the shared texts), for measurements.
  size_t text_capacity() const;

  // Bytes held by the rows and the arena together, for measurements.
  size_t memory_bytes() const;

 private:
  // (private layout is result_table.cpp's own business and may change)
  //
  // A row is a small struct so that removing and reordering move 16 bytes
  // per row, never texts. Its texts are one block in a chunk of the
  // arena: a width byte (1, 2 or 4), a length of that width per column, then
  // the texts back to back. Changing a cell writes a new block; the old one
  // stays as garbage until the arena is compacted. A text that the block
  // written before holds in the same column is kept once, among the shared
  // texts, and the block holds its number instead.
  //
  // The Group cell lives beside the block, in the row's slot, and its
  // block's Group text is always empty: the duplicates' view writes it for
  // every grouped row at once and counts the groups again after each
  // removal, and a block written anew costs about 3 us a row (at 99 900
  // rows, 302 ms to mark them all).
  struct Row {
    uint32_t chunk;
    uint32_t offset;
    uint32_t slot = 0;  // 1 + its index in reports_ and group_texts_; 0: none
    uint32_t duration_ms = 0;
  };
  struct FreeBytes {
    void operator()(char* bytes) const { std::free(bytes); }
  };
  struct Chunk {
    std::unique_ptr<char[], FreeBytes> bytes;
    size_t size = 0;
    size_t capacity = 0;
  };

  // How a row's cells go into its block: which are shared texts, and the
  // lengths' width.
  struct BlockPlan {
    std::array<uint32_t, kColumnCount> lengths{};  // or the shared mark
    std::array<bool, kColumnCount> shared{};
    std::array<uint32_t, kColumnCount> ids{};      // of the shared texts
    int width = 1;
    size_t size = 0;  // of the whole block
  };

  BlockPlan plan_block(std::span<const std::string_view, kColumnCount> cells);
  static Chunk new_chunk(size_t size, bool huge);
  // Room for a block of size bytes at the end of the arena.
  Row place_block(size_t size);
  // Writes the row's block; the row is not yet in rows_.
  Row new_row(std::span<const std::string_view, kColumnCount> cells);
  uint32_t shared_text(std::string_view text);
  std::array<std::string_view, kColumnCount> cells_of(const Row& row) const;
  void note_dropped(const Row& row);
  void compact_if_wasteful();
  bool valid(int index) const {
    return index >= 0 && static_cast<size_t>(index) < rows_.size();
  }
  void prefetch_block(int index) const {
    if (!valid(index)) return;
    const Row& row = rows_[static_cast<size_t>(index)];
    const char* block = chunks_[row.chunk].bytes.get() + row.offset;
    __builtin_prefetch(block);
    __builtin_prefetch(block + 64);
  }
  // The row's slot, made when it has none; an index into the slot vectors.
  size_t slot_of(Row& row);
  void set_group_text(Row& row, std::string_view text);

  // 0 until asked after a change; a moved-from table has changed.
  struct Revision {
    uint64_t value = 0;
    Revision() = default;
    Revision(const Revision&) = default;
    Revision& operator=(const Revision&) = default;
    Revision(Revision&& other) noexcept : value(std::exchange(other.value, 0)) {}
    Revision& operator=(Revision&& other) noexcept {
      value = std::exchange(other.value, 0);
      return *this;
    }
  };
  void changed() { revision_.value = 0; }

  std::vector<Row> rows_;
  std::vector<Chunk> chunks_;
  // A slot per row that was ever given a report or a Group cell.
  std::vector<CheckRef> reports_;
  std::vector<uint32_t> group_texts_;  // 1 + the shared number of the Group cell; 0: empty
  size_t reports_held_ = 0;            // slots that hold a report
  size_t arena_used_ = 0;   // block bytes written, live or not
  size_t arena_live_ = 0;   // block bytes the rows still point at
  // Texts many rows hold, each once until the table is emptied; a deque so
  // that they never move.
  std::deque<std::string> shared_;
  std::unordered_map<std::string_view, uint32_t> shared_ids_;
  size_t shared_bytes_ = 0;
  std::array<std::string_view, kColumnCount> last_cells_{};  // of the block written last
  static constexpr uint32_t kNotShared = UINT32_MAX;
  std::array<uint32_t, kColumnCount> last_ids_ = filled_ids();  // their shared numbers
  static constexpr std::array<uint32_t, kColumnCount> filled_ids() {
    std::array<uint32_t, kColumnCount> ids{};
    ids.fill(kNotShared);
    return ids;
  }
  WidthList widths_;
  bool folder_mode_ = false;
  mutable Revision revision_;
};

// Calls fn(row) for each row of rows that the list actions act on: rows are
// indexes in ascending order, each once; an index not above the one before
// it, or not below row_count, is passed over.
template <typename Fn>
void for_each_listed_row(std::span<const int> rows, int row_count, Fn&& fn) {
  int last = -1;
  for (const int row : rows) {
    if (row <= last || row >= row_count) continue;
    last = row;
    fn(row);
  }
}

}  // namespace kav
