/*
 * Builds help texts from kColumns: a column's captions, its numbered legend, and the list of
 * record keys, with folder-mode wording only where the folder face differs.
 */
#include "common/column_texts.h"

namespace kav {

std::string column_captions(Column column, FolderNote note) {
  const ColumnInfo& info = column_info(column);
  std::string text(info.file.caption);
  // For the Path column with Full this gives "Path (MBytes in folder mode)"; with Short, "Path
  // (MBytes)".
  if (info.folder.caption != info.file.caption) {
    text += " (" + std::string(info.folder.caption);
    if (note == FolderNote::Full) text += " in folder mode";
    text += ')';
  }
  return text;
}

std::string column_legend(Column column, FolderNote note) {
  return std::to_string(column_number(column)) + ' ' + column_captions(column, note);
}

std::string record_keys_text() {
  std::string keys;
  std::string folder_keys;
  for (const ColumnInfo& info : kColumns) {
    if (!keys.empty()) keys += ", ";
    keys += info.file.key;
    // A key the same in both modes joins only the main list; differing ones gather in the
    // parenthesis after it.
    if (info.folder.key == info.file.key) continue;
    if (!folder_keys.empty()) folder_keys += ", ";
    folder_keys += info.folder.key;
  }
  if (!folder_keys.empty()) keys += " (" + folder_keys + " in folder mode)";
  return keys;
}

}  // namespace kav
