/*
 * Writes one JSON object per row into a ChunkBuffer. record_columns first drops blank entries and
 * repeated columns from the layout. Each row's cells are then appended under their record keys:
 * Check and Group are handled apart, and the column's number form decides between a number, null
 * and a string. After each row the buffer may hand a full chunk to the sink, and finish hands on
 * the rest; a refused chunk ends the writing with false.
 */
#include <algorithm>
#include <array>

#include "export/cell_values.h"
#include "export/check_values.h"
#include "export/formats.h"
#include "export/json_text.h"

namespace kav {
namespace {

// The layout's columns, each once, in their first place: a key appears at
// most once in an object.
std::vector<Column> record_columns(const ListLayout& layout) {
  std::array<bool, kColumnCount> taken{};
  std::vector<Column> columns;
  for (const ListEntry entry : layout.entries) {
    // A blank entry has no key and is left out, and a column met again keeps only its first place,
    // so entries A, blank, A, B give A, B.
    if (!entry || taken[static_cast<size_t>(index_of(*entry))]) continue;
    taken[static_cast<size_t>(index_of(*entry))] = true;
    columns.push_back(*entry);
  }
  return columns;
}

void append_key(std::string& out, std::string_view key, std::string_view suffix = {}) {
  out.push_back('"');
  out.append(key);
  out.append(suffix);
  out += "\":";
}

}  // namespace

bool write_json_lines_chunks(const Catalogue& catalogue, const ListLayout& layout,
                             std::span<const int> rows, const ListSink& sink) {
  const ResultTable& table = catalogue.table;
  const bool folder_mode = catalogue.scan.folder_mode;
  const std::vector<Column> columns = record_columns(layout);
  ChunkBuffer out(sink);
  for (const int r : rows) {
    out.text.push_back('{');
    for (size_t i = 0; i < columns.size(); ++i) {
      const Column column = columns[i];
      if (i > 0) out.text.push_back(',');
      // The check is its status as a word and its problems, not the
      // shown text.
      if (column == Column::Check) {
        append_check_members(out.text, table.report(r).get());
        continue;
      }
      // The group's number alone ("3 (2)" shows its size too); null outside one.
      if (column == Column::Group) {
        const std::string_view cell = table.cell(r, column);
        // When the cell holds no space, find gives npos and substr keeps the whole cell.
        const std::string_view number = cell.substr(0, cell.find(' '));
        out.text += "\"group\":";
        if (!append_number(out.text, NumberForm::Whole, number, catalogue.options)) out.text += "null";
        continue;
      }
      const std::string_view key = record_key(column, folder_mode);
      const std::string_view cell = table.cell(r, column);
      append_key(out.text, key);
      const NumberForm form = number_form(column, folder_mode);
      // An empty number cell becomes null rather than an empty string.
      if (form != NumberForm::None && cell.empty()) {
        out.text += "null";
      } else if (!append_number(out.text, form, cell, catalogue.options) &&
                 !append_json_string(out.text, cell)) {
        // Reached when append_number declines the cell and append_json_string reports bytes that
        // are not UTF-8. The readable string stays under key, and the exact bytes follow as a
        // second member named key_b64.
        out.text.push_back(',');
        append_key(out.text, key, "_b64");
        out.text.push_back('"');
        append_base64(out.text, cell);
        out.text.push_back('"');
      }
    }
    out.text += "}\n";
    // Checked once per row, so a chunk always ends at a line end, at kListChunkBytes or a little
    // more.
    if (!out.pass_on_if_full()) return false;
  }
  return out.finish();
}

}  // namespace kav
