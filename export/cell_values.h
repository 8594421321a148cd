#pragma once
// What a cell means outside the table: the number some columns hold, read
// back from the cell exactly, and the key a column has in a record.

#include <string>
#include <string_view>

#include "common/types.h"

namespace kav {

// The number form of a column's cells (kColumns).
NumberForm number_form(Column column, bool folder_mode);

// Appends the cell as a plain number of its form. False, with nothing
// appended, when the form is None or the cell is not a number of its form
// (an empty cell included).
bool append_number(std::string& out, NumberForm form, std::string_view cell,
                   const DisplayOptions& options);

// The key of a column in a record (kColumns): file_name, bytes, ...
std::string_view record_key(Column column, bool folder_mode);

}  // namespace kav
