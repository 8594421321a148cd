#include "catalogue/result_table.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include <sys/mman.h>

namespace kav {
namespace {

constexpr size_t kChunkSize = 256 * 1024;
// Chunks after this many are huge-page chunks (below).
constexpr size_t kSmallChunks = 8;
constexpr size_t kHugeChunkSize = 2 * 1024 * 1024;
// Garbage below this is not worth a compaction.
constexpr size_t kCompactFloor = 1024 * 1024;

// Lengths are stored in the narrowest width that holds the longest cell.
uint32_t length_at(const char* lengths, int width, int column) {
  switch (width) {
    case 1: return static_cast<unsigned char>(lengths[column]);
    case 2: {
      uint16_t v;
      std::memcpy(&v, lengths + 2 * column, 2);
      return v;
    }
    default: {
      uint32_t v;
      std::memcpy(&v, lengths + 4 * column, 4);
      return v;
    }
  }
}

// The length slot's value for a cell held in the shared texts; such a cell
// keeps the 4-byte number of its text where an inline text would be.
uint32_t shared_mark(int width) {
  return width == 1 ? UINT8_MAX : width == 2 ? UINT16_MAX : UINT32_MAX;
}

uint32_t shared_index(const char* at) {
  uint32_t id;
  std::memcpy(&id, at, sizeof id);
  return id;
}

size_t block_size(const char* block) {
  const int width = block[0];
  size_t size = 1 + static_cast<size_t>(width) * kColumnCount;
  for (int c = 0; c < kColumnCount; ++c) {
    const uint32_t n = length_at(block + 1, width, c);
    size += n == shared_mark(width) ? sizeof(uint32_t) : n;
  }
  return size;
}

// One cell: only the lengths before it are read.
std::string_view block_cell(const char* block, int column, const std::deque<std::string>& shared) {
  const int width = block[0];
  const uint32_t mark = shared_mark(width);
  const char* text = block + 1 + width * kColumnCount;
  for (int c = 0; c < column; ++c) {
    const uint32_t n = length_at(block + 1, width, c);
    text += n == mark ? sizeof(uint32_t) : n;
  }
  const uint32_t n = length_at(block + 1, width, column);
  if (n == mark) return shared[shared_index(text)];
  return std::string_view(text, n);
}

std::array<std::string_view, kColumnCount> block_cells(const char* block,
                                                       const std::deque<std::string>& shared) {
  const int width = block[0];
  const char* text = block + 1 + width * kColumnCount;
  std::array<std::string_view, kColumnCount> cells;
  for (int c = 0; c < kColumnCount; ++c) {
    const uint32_t n = length_at(block + 1, width, c);
    if (n == shared_mark(width)) {
      cells[c] = shared[shared_index(text)];
      text += sizeof(uint32_t);
    } else {
      cells[c] = std::string_view(text, n);
      text += n;
    }
  }
  return cells;
}

}  // namespace

ResultTable::ResultTable(const WidthList& widths) : widths_(widths) {}

void ResultTable::set_folder_mode(bool folder_mode) { folder_mode_ = folder_mode; }

std::string_view ResultTable::caption(Column column) const {
  return column_caption(column, folder_mode_);
}

Alignment ResultTable::alignment(Column column) const {
  return column_alignment(column, folder_mode_);
}

int ResultTable::width(Column column) const {
  return widths_[static_cast<size_t>(index_of(column))];
}


uint32_t ResultTable::shared_text(std::string_view text) {
  const auto found = shared_ids_.find(text);
  if (found != shared_ids_.end()) return found->second;
  const auto id = static_cast<uint32_t>(shared_.size());
  shared_.emplace_back(text);
  shared_bytes_ += text.size();
  shared_ids_.emplace(shared_.back(), id);
  return id;
}

ResultTable::BlockPlan ResultTable::plan_block(std::span<const std::string_view, kColumnCount> cells) {
  // A cell that holds what the same column of the block written just before
  // holds (the folder, the label, the album, the format of files of one
  // folder) is kept once among the shared texts; the block keeps its number.
  // Only texts longer than that number are worth it.
  BlockPlan plan;
  uint32_t longest = 0;
  size_t texts = 0;
  for (int c = 0; c < kColumnCount; ++c) {
    if (cells[c].size() > sizeof(uint32_t) && cells[c] == last_cells_[c] &&
        shared_.size() < UINT32_MAX) {
      plan.shared[c] = true;
      plan.ids[c] = last_ids_[c] != kNotShared ? last_ids_[c] : shared_text(cells[c]);
      texts += sizeof(uint32_t);
      continue;
    }
    const size_t n = std::min<size_t>(cells[c].size(), UINT32_MAX - 1);
    plan.lengths[c] = static_cast<uint32_t>(n);
    longest = std::max(longest, plan.lengths[c]);
    texts += n;
  }
  plan.width = longest < UINT8_MAX ? 1 : longest < UINT16_MAX ? 2 : 4;
  for (int c = 0; c < kColumnCount; ++c)
    if (plan.shared[c]) plan.lengths[c] = shared_mark(plan.width);
  plan.size = 1 + static_cast<size_t>(plan.width) * kColumnCount + texts;
  return plan;
}

// A large table's chunks are 2 MiB each, aligned, and asked of the kernel
// as huge pages: a filter, the totals or a sort over a million rows read
// their blocks out of order, and with 4 KiB pages nearly every row missed
// the TLB as well as the caches (a filter's keystroke with the totals of a
// million sorted rows, BM_FilterKey/1000000/1: 303 ms, 231 ms with them).
// A small table keeps small chunks: a huge page is all taken at the first
// byte written.
ResultTable::Chunk ResultTable::new_chunk(size_t size, bool huge) {
  Chunk chunk;
  const size_t unit = huge ? kHugeChunkSize : kChunkSize;
  chunk.capacity = huge ? (size + unit - 1) / unit * unit : std::max(size, unit);
  void* bytes = huge ? std::aligned_alloc(unit, chunk.capacity) : std::malloc(chunk.capacity);
  if (bytes == nullptr) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
  if (huge) madvise(bytes, chunk.capacity, MADV_HUGEPAGE);  // a hint: may be refused
#endif
  chunk.bytes.reset(static_cast<char*>(bytes));
  return chunk;
}

ResultTable::Row ResultTable::place_block(size_t size) {
  if (chunks_.empty() || chunks_.back().capacity - chunks_.back().size < size) {
    chunks_.push_back(new_chunk(size, chunks_.size() >= kSmallChunks));
  }
  Chunk& chunk = chunks_.back();
  const Row row{static_cast<uint32_t>(chunks_.size() - 1), static_cast<uint32_t>(chunk.size)};
  chunk.size += size;
  arena_used_ += size;
  arena_live_ += size;
  return row;
}

ResultTable::Row ResultTable::new_row(std::span<const std::string_view, kColumnCount> cells) {
  const BlockPlan plan = plan_block(cells);
  // The texts may live in this very arena (a cell copied to another);
  // chunks never move their bytes, so writing after them is safe.
  const Row row = place_block(plan.size);
  char* out = chunks_[row.chunk].bytes.get() + row.offset;
  out[0] = static_cast<char>(plan.width);
  char* p = out + 1;
  for (int c = 0; c < kColumnCount; ++c) {
    if (plan.width == 1) {
      *p = static_cast<char>(plan.lengths[c]);
    } else if (plan.width == 2) {
      const auto v = static_cast<uint16_t>(plan.lengths[c]);
      std::memcpy(p, &v, 2);
    } else {
      std::memcpy(p, &plan.lengths[c], 4);
    }
    p += plan.width;
  }
  // The texts, and what the next block compares its cells with.
  for (int c = 0; c < kColumnCount; ++c) {
    if (plan.shared[c]) {
      std::memcpy(p, &plan.ids[c], sizeof(uint32_t));
      p += sizeof(uint32_t);
      if (last_ids_[c] != plan.ids[c]) last_cells_[c] = shared_[plan.ids[c]];
      last_ids_[c] = plan.ids[c];
    } else {
      if (plan.lengths[c] != 0) std::memcpy(p, cells[c].data(), plan.lengths[c]);
      last_cells_[c] = std::string_view(p, plan.lengths[c]);
      last_ids_[c] = kNotShared;
      p += plan.lengths[c];
    }
  }
  return row;
}

std::array<std::string_view, kColumnCount> ResultTable::cells_of(const Row& row) const {
  return block_cells(chunks_[row.chunk].bytes.get() + row.offset, shared_);
}

void ResultTable::note_dropped(const Row& row) {
  arena_live_ -= block_size(chunks_[row.chunk].bytes.get() + row.offset);
}

// Rewrites the live blocks in row order into fresh chunks once the garbage
// outweighs them, so that many removals or edits cannot grow the arena
// without bound.
void ResultTable::compact_if_wasteful() {
  const size_t garbage = arena_used_ - arena_live_;
  if (garbage < kCompactFloor || garbage < arena_live_) return;
  std::vector<Chunk> old = std::move(chunks_);
  chunks_.clear();
  arena_used_ = 0;
  arena_live_ = 0;
  last_cells_ = {};  // they may point into the old chunks
  last_ids_.fill(kNotShared);
  for (Row& row : rows_) {
    const Row moved = new_row(block_cells(old[row.chunk].bytes.get() + row.offset, shared_));
    row.chunk = moved.chunk;
    row.offset = moved.offset;
  }
}

int ResultTable::add_row(std::span<const std::string_view, kColumnCount> cells) {
  changed();
  const size_t group = static_cast<size_t>(index_of(Column::Group));
  if (cells[group].empty()) {
    rows_.push_back(new_row(cells));
  } else {
    std::array<std::string_view, kColumnCount> in_block;
    std::copy(cells.begin(), cells.end(), in_block.begin());
    in_block[group] = {};
    rows_.push_back(new_row(in_block));
    set_group_text(rows_.back(), cells[group]);
  }
  return static_cast<int>(rows_.size() - 1);
}

size_t ResultTable::slot_of(Row& row) {
  if (row.slot == 0) {
    reports_.push_back(nullptr);
    group_texts_.push_back(0);
    row.slot = static_cast<uint32_t>(reports_.size());
  }
  return row.slot - 1;
}

void ResultTable::set_group_text(Row& row, std::string_view text) {
  if (text.empty() && row.slot == 0) return;
  const size_t slot = slot_of(row);
  group_texts_[slot] = text.empty() ? 0 : shared_text(text) + 1;
}

void ResultTable::set_cell(int index, Column column, std::string_view text) {
  changed();
  if (!valid(index)) return;
  Row& row = rows_[static_cast<size_t>(index)];
  if (column == Column::Group) {
    set_group_text(row, text);
    return;
  }
  std::array<std::string_view, kColumnCount> cells = cells_of(row);
  cells[static_cast<size_t>(index_of(column))] = text;
  note_dropped(row);
  const Row written = new_row(cells);
  row.chunk = written.chunk;
  row.offset = written.offset;
  compact_if_wasteful();
}

void ResultTable::set_report(int index, CheckRef report) {
  changed();
  if (!valid(index)) return;
  Row& row = rows_[static_cast<size_t>(index)];
  if (row.slot == 0 && !report) return;
  CheckRef& slot = reports_[slot_of(row)];
  reports_held_ += (report != nullptr) - (slot != nullptr);
  slot = std::move(report);
}

const CheckRef& ResultTable::report(int index) const {
  static const CheckRef none;
  if (!valid(index)) return none;
  const uint32_t slot = rows_[static_cast<size_t>(index)].slot;
  return slot == 0 ? none : reports_[slot - 1];
}

void ResultTable::set_duration_ms(int index, uint32_t ms) {
  changed();
  if (valid(index)) rows_[static_cast<size_t>(index)].duration_ms = ms;
}

uint32_t ResultTable::duration_ms(int index) const {
  return valid(index) ? rows_[static_cast<size_t>(index)].duration_ms : 0;
}

std::string_view ResultTable::cell(int index, Column column) const {
  if (!valid(index)) return {};
  const Row& row = rows_[static_cast<size_t>(index)];
  if (column == Column::Group) {
    const uint32_t text = row.slot == 0 ? 0 : group_texts_[row.slot - 1];
    return text == 0 ? std::string_view() : std::string_view(shared_[text - 1]);
  }
  return block_cell(chunks_[row.chunk].bytes.get() + row.offset, index_of(column), shared_);
}

std::array<std::string_view, kColumnCount> ResultTable::cells(int index) const {
  if (!valid(index)) return {};
  const Row& row = rows_[static_cast<size_t>(index)];
  std::array<std::string_view, kColumnCount> texts = cells_of(row);
  const uint32_t group = row.slot == 0 ? 0 : group_texts_[row.slot - 1];
  texts[static_cast<size_t>(index_of(Column::Group))] =
      group == 0 ? std::string_view() : std::string_view(shared_[group - 1]);
  return texts;
}

// The lengths alone come before a block's texts: readers of a run of texts
// may read the sixteen bytes before its end.
static_assert(1 + kColumnCount >= 16);

ResultTable::StoredCells ResultTable::stored_cells(int index) const {
  StoredCells stored;
  if (!valid(index)) return stored;
  const Row& row = rows_[static_cast<size_t>(index)];
  const char* block = chunks_[row.chunk].bytes.get() + row.offset;
  const int width = block[0];
  const uint32_t mark = shared_mark(width);
  const char* text = block + 1 + width * kColumnCount;
  for (int c = 0; c < kColumnCount; ++c) {
    const uint32_t n = length_at(block + 1, width, c);
    if (n == mark) {
      stored.shared[c] = shared_index(text) + 1;
      stored.own[c] = std::string_view(text, 0);
      text += sizeof(uint32_t);
    } else {
      stored.own[c] = std::string_view(text, n);
      text += n;
    }
  }
  // The Group cell's text is the slot's, never the block's (empty there).
  const uint32_t group = row.slot == 0 ? 0 : group_texts_[row.slot - 1];
  stored.shared[static_cast<size_t>(index_of(Column::Group))] = group;
  return stored;
}

void ResultTable::order_by_storage(std::vector<int>& rows) const {
  // By each block's place in the arena, so that the blocks are read one
  // after the other as they lie and the processor's own prefetching reads
  // ahead: by chunk alone, the blocks inside a 2 MiB chunk came in a sorted
  // table's order, and a filter's look at a million rows waited on memory
  // at nearly every one. Rows outside the table first, where they were.
  std::vector<uint64_t> chunk_start(chunks_.size());
  uint64_t arena = 1;  // place 0: a row outside the table
  for (size_t c = 0; c < chunks_.size(); ++c) {
    chunk_start[c] = arena;
    arena += chunks_[c].capacity;
  }
  std::vector<uint64_t> places(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    if (!valid(rows[i])) continue;
    const Row& row = rows_[static_cast<size_t>(rows[i])];
    places[i] = chunk_start[row.chunk] + row.offset;
  }
  // A radix sort of 32-bit places, two passes of 16 bits, for many rows;
  // a comparison sort for fewer rows than its buckets, or past four
  // gigabytes of texts.
  if (rows.size() < 65536 || arena > UINT32_MAX) {
    std::vector<std::pair<uint64_t, int>> placed(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) placed[i] = {places[i], rows[i]};
    std::stable_sort(placed.begin(), placed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = placed[i].second;
    return;
  }
  std::vector<uint64_t> sorted_places(rows.size());
  std::vector<int> sorted_rows(rows.size());
  for (const int shift : {0, 16}) {
    std::vector<size_t> start(65537, 0);
    for (const uint64_t place : places) ++start[((place >> shift) & 0xFFFF) + 1];
    for (size_t b = 1; b < start.size(); ++b) start[b] += start[b - 1];
    for (size_t i = 0; i < rows.size(); ++i) {
      const size_t to = start[(places[i] >> shift) & 0xFFFF]++;
      sorted_places[to] = places[i];
      sorted_rows[to] = rows[i];
    }
    places.swap(sorted_places);
    rows.swap(sorted_rows);
  }
}

void ResultTable::remove_all() {
  changed();
  rows_.clear();
  rows_.shrink_to_fit();
  chunks_.clear();
  arena_used_ = 0;
  arena_live_ = 0;
  last_cells_ = {};
  last_ids_.fill(kNotShared);
  shared_ids_.clear();
  shared_.clear();
  shared_bytes_ = 0;
  reports_.clear();
  reports_.shrink_to_fit();
  group_texts_.clear();
  group_texts_.shrink_to_fit();
  reports_held_ = 0;
}

void ResultTable::remove_rows(std::span<const int> rows) {
  changed();
  // Each kept row moves down once, past the removed ones before it.
  size_t kept = 0;
  size_t next = 0;
  for_each_listed_row(rows, row_count(), [&](int removed) {
    for (; next < static_cast<size_t>(removed); ++next) rows_[kept++] = rows_[next];
    // A removed row's report and Group cell go with it (an undo gives them
    // back); its slot stays empty.
    if (const uint32_t slot = rows_[next].slot; slot != 0) {
      if (reports_[slot - 1]) {
        reports_[slot - 1].reset();
        --reports_held_;
      }
      group_texts_[slot - 1] = 0;
    }
    note_dropped(rows_[next++]);
  });
  if (next == 0) return;
  for (; next < rows_.size(); ++next) rows_[kept++] = rows_[next];
  rows_.resize(kept);
  compact_if_wasteful();
}

uint64_t ResultTable::revision() const {
  static std::atomic<uint64_t> last{0};
  if (revision_.value == 0) revision_.value = ++last;
  return revision_.value;
}

int ResultTable::row_count() const { return static_cast<int>(rows_.size()); }

void ResultTable::reorder(std::span<const int> order) {
  if (order.size() != rows_.size()) return;
  // Anything but a permutation would lose or double rows: refuse it whole.
  std::vector<bool> seen(rows_.size(), false);
  for (int i : order) {
    if (i < 0 || static_cast<size_t>(i) >= rows_.size() || seen[static_cast<size_t>(i)]) return;
    seen[static_cast<size_t>(i)] = true;
  }
  std::vector<Row> reordered;
  reordered.reserve(rows_.size());
  for (int i : order) reordered.push_back(rows_[static_cast<size_t>(i)]);
  rows_ = std::move(reordered);
}

size_t ResultTable::text_capacity() const {
  size_t held = 0;
  for (const Chunk& chunk : chunks_) held += chunk.capacity;
  return held + shared_bytes_;
}

size_t ResultTable::memory_bytes() const {
  // A shared text costs its string, and a node and a bucket of the index
  // (counted as three pointers beside the key).
  const size_t shared = shared_.size() * (sizeof(std::string) + sizeof(std::string_view) +
                                          sizeof(uint32_t) + 3 * sizeof(void*));
  return sizeof(*this) + text_capacity() + rows_.capacity() * sizeof(Row) +
         chunks_.capacity() * sizeof(Chunk) + shared + reports_.capacity() * sizeof(CheckRef) +
         group_texts_.capacity() * sizeof(uint32_t);
}

}  // namespace kav
