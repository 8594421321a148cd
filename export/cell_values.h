#pragma once
// What a cell means outside the table: the number some columns hold, read
// back from the cell exactly, and the key a column has in a record.

#include <string>
#include <string_view>

#include "common/types.h"

namespace kav {

// How a column's cells are written as plain numbers.
enum class NumberForm {
  None,     // a text
  Bytes,    // "13.595.822.109" -> 13595822109
  Seconds,  // "3m05s" -> 185, the seconds the totals count
  Whole,    // "128" -> 128
  Decimal,  // "44,100" -> 44.1, "12,50" -> 12.5
};

NumberForm number_form(Column column, bool folder_mode);

// Appends the cell as a plain number of its form. False, with nothing
// appended, when the form is None or the cell is not a number of its form
// (an empty cell included).
bool append_number(std::string& out, NumberForm form, std::string_view cell,
                   const DisplayOptions& options);

// The key of a column in a record: file_name, bytes, duration_s, ...; in
// folder mode path, files and mbytes for the three columns that change.
std::string_view record_key(Column column, bool folder_mode);

}  // namespace kav
