#pragma once
// What each column shows of a row: of a file in file mode, of a folder in
// folder mode. One line per column of kColumns, in catalogue/column_cells.cpp.

#include <cstdint>
#include <optional>
#include <string>

#include "catalogue/catalogue.h"
#include "common/analysis.h"
#include "common/check_report.h"

namespace kav {

// What one listed file gives the row it makes.
struct FileFacts {
  const Catalogue& catalogue;  // its options, the search's root and label
  const Analysis& analysis;
  const std::string& folder;   // the path of the file's folder, as walked
  const std::string& name;
  uint64_t size;
  uint64_t seconds;
  const CheckReport* check = nullptr;  // none: not checked
};

// A folder's accepted files, counted while it is walked (folder mode).
struct FolderSums {
  ByteCount bytes = 0;  // refused files count here too
  uint64_t seconds = 0;
  uint64_t files = 0;
};

std::string file_cell(Column column, const FileFacts& file);
// A folder row's cell as the folder's first accepted file makes it; "" for
// a cell of the sums.
std::string folder_cell(Column column, const FileFacts& first);
// A folder row's cell once the folder is walked; none for a cell its first
// file made.
std::optional<std::string> folder_sum_cell(Column column, const FolderSums& sums,
                                           const DisplayOptions& options);

}  // namespace kav
