#pragma once
// The one store of everything a search finds: rows of fifteen texts.
//
// Texts live in a shared arena, not in a string per cell, so that a table of
// hundreds of thousands of rows costs little beyond the texts themselves.
// Row indexes are positions from 0; they change when rows are removed or
// the rows are reordered.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "common/types.h"

namespace kav {

enum class Alignment { Left, Right };

class ResultTable {
 public:
  explicit ResultTable(const WidthList& widths = kDefaultWidths);

  // Columns 0, 7 and 13 change caption and alignment with the mode.
  void set_captions(bool folder_mode);
  std::string_view caption(int column) const;
  Alignment alignment(int column) const;
  int width(int column) const;
  bool folder_captions() const;

  // Appends a row whose cells are all empty; returns its index.
  int add_row(uint32_t number);
  // Appends a row with its fifteen cells at once (the scan's fast path).
  int add_row(uint32_t number, std::span<const std::string_view, kColumnCount> cells);

  void set_cell(int index, int column, std::string_view text);
  // Valid until the table is next changed.
  std::string_view cell(int index, int column) const;

  // First row, from the top, whose cell 0 equals text ignoring ASCII case; -1 if none.
  int find_by_first_cell(std::string_view text) const;

  void remove_row(int index);
  void remove_all();
  // Removes every selected row in one pass, keeping the others' order.
  void remove_selected();

  int row_count() const;
  uint32_t row_number(int index) const;

  bool selected(int index) const;
  void set_selected(int index, bool on);
  void clear_selection();
  // First selected row below position after (-1: from the top); -1 if none.
  int next_selected(int after) const;

  // Reorders the rows: new row i is old row order[i]. order is a permutation.
  void reorder(std::span<const int> order);

  // Arena bytes held, for measurements.
  size_t text_bytes() const;

 private:
  // (private layout is result_table.cpp's own business and may change)
  std::vector<uint64_t> rows_;
  std::vector<char> arena_;
  WidthList widths_;
  bool folder_mode_ = false;
};

}  // namespace kav
