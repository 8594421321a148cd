#pragma once
// The words the help texts give the columns, made from kColumns, so that
// --help, the man pages and the help file cannot fall behind the table.

#include <string>

#include "common/columns.h"

namespace kav {

// How a column that changes in folder mode says so.
enum class FolderNote {
  Full,   // "8 Title (Files in folder mode)"
  Short,  // "8 Title (Files)", once a full note has been read
};

// The column's caption, with its folder-mode caption when that differs:
// "Bytes", "Path (MBytes in folder mode)".
std::string column_captions(Column column, FolderNote note);
// The same after the column's number: "2 Bytes".
std::string column_legend(Column column, FolderNote note);

// The record keys of every column in order, then those that differ in
// folder mode: "file_name, bytes, ..., label (path, files, mbytes in folder
// mode)".
std::string record_keys_text();

}  // namespace kav
