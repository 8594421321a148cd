#include "export/cell_values.h"

#include <charconv>

#include "catalogue/cell_formats.h"

namespace kav {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool all_digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!is_digit(c)) return false;
  return true;
}

void append_uint(std::string& out, uint64_t value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

// "44,100" as "44.1", "12,50" as "12.5", "12,00" and "12" as "12": the same
// value, with the point a reader of numbers expects.
bool append_decimal(std::string& out, std::string_view cell) {
  const size_t comma = cell.find(',');
  const std::string_view whole = cell.substr(0, comma);
  std::string_view fraction = comma == std::string_view::npos ? std::string_view{} : cell.substr(comma + 1);
  if (!all_digits(whole) || (comma != std::string_view::npos && !all_digits(fraction))) return false;
  while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
  out.append(whole);
  if (!fraction.empty()) {
    out.push_back('.');
    out.append(fraction);
  }
  return true;
}

// Bytes are digits grouped by "." or plain digits; nothing else was written.
bool bytes_cell(std::string_view cell) {
  if (cell.empty() || !is_digit(cell.front())) return false;
  for (char c : cell)
    if (!is_digit(c) && c != '.') return false;
  return true;
}

}  // namespace

NumberForm number_form(Column column, bool folder_mode) {
  return column_face(column, folder_mode).number;
}

bool append_number(std::string& out, NumberForm form, std::string_view cell,
                   const DisplayOptions& options) {
  switch (form) {
    case NumberForm::None: return false;
    case NumberForm::Bytes:
      if (!bytes_cell(cell)) return false;
      // A folder's sum may pass 64 bits: written by the cells' own digits.
      out += bytes_text(read_bytes(cell, options), DisplayOptions{.bytes = BytesFormat::Plain});
      return true;
    case NumberForm::Seconds:
      // Every duration format has an exact inverse: these are the seconds
      // the cell was made from, which the totals added up.
      if (cell.empty() || !is_digit(cell.front())) return false;
      append_uint(out, read_duration(cell, options));
      return true;
    case NumberForm::Whole:
      if (!all_digits(cell)) return false;
      out.append(cell);
      return true;
    case NumberForm::Decimal: return append_decimal(out, cell);
  }
  return false;
}

std::string_view record_key(Column column, bool folder_mode) {
  return column_face(column, folder_mode).key;
}

}  // namespace kav
