/*
 * Turns ListOptions into a ListLayout and decides whether a list can be made. read_column_list and
 * cut_separator bound what the options may hold. make_layout keeps header and totals only for
 * formats whose FormatInfo writes them. check_list answers from the format, the layout, folder
 * mode and an optional row count, and the catalogue overload supplies the last two.
 */
#include <cstdint>

#include "common/number_reader.h"
#include "export/export.h"

namespace kav {

std::vector<ListEntry> read_column_list(std::string_view text) {
  std::vector<ListEntry> entries;
  // Each number stands for one entry: 0 is a blank entry, 1 to kColumnCount name columns by
  // position with 1 as the first, and a larger number is dropped. The callback asks to stop once
  // kMaxListEntries entries are there.
  for_each_digit_run(text, kColumnCount, [&](uint64_t number) {
    if (number == 0) {
      entries.push_back(std::nullopt);
    } else if (number <= kColumnCount) {
      entries.push_back(column_at(static_cast<int>(number) - 1));
    }
    return entries.size() < kMaxListEntries;
  });
  return entries;
}

std::string cut_separator(std::string_view text) {
  if (text.size() <= kMaxSeparatorBytes) return std::string(text);
  size_t n = kMaxSeparatorBytes;
  // text[n] is the first byte left out; when it continues a character, that
  // character began inside the cut and goes out whole.
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return std::string(text.substr(0, n));
}

ListLayout make_layout(const ListOptions& options) {
  ListLayout layout;
  layout.entries = read_column_list(options.columns);
  layout.separator = cut_separator(options.separator);
  layout.header = options.header && format_info(options.format).header;
  layout.totals = options.totals && format_info(options.format).totals;
  return layout;
}

ListCheck check_list(ListFormat format, const ListLayout& layout, bool folder_mode,
                     std::optional<size_t> rows) {
  const FormatInfo& info = format_info(format);
  // The order sets which reason is reported: folder mode comes before an empty table, and an empty
  // table before a missing column list. When rows is not given, the empty-table step is skipped.
  if (info.files_only && folder_mode) return ListCheck::FolderRows;
  if (rows && *rows == 0) return ListCheck::EmptyTable;
  if (info.columns && layout.entries.empty()) return ListCheck::NoEntries;
  return ListCheck::Ready;
}

ListCheck check_list(const Catalogue& catalogue, const ListLayout& layout, ListFormat format) {
  return check_list(format, layout, catalogue.scan.folder_mode,
                    static_cast<size_t>(catalogue.table.row_count()));
}

}  // namespace kav
