#include <cstdio>

#include "catalogue/cell_formats.h"
#include "common/control_chars.h"
#include "export/formats.h"

namespace kav {
namespace {

// Fields of the totals line, by column; "" for every other column.
// In folder mode the Files and MBytes fields carry the same totals that the
// folder rows carry in those columns, so the line adds up like the rows.
std::array<std::string, kColumnCount> totals_fields(const Catalogue& catalogue) {
  std::array<std::string, kColumnCount> fields;
  const auto field = [&](Column column) -> std::string& {
    return fields[static_cast<size_t>(index_of(column))];
  };
  field(Column::Bytes) = bytes_text(catalogue.totals.bytes, catalogue.options);
  field(Column::Duration) = duration_text(catalogue.totals.seconds, catalogue.options);
  field(Column::Label) = catalogue.scan.label;
  if (catalogue.scan.folder_mode) {
    char files[32];
    std::snprintf(files, sizeof files, "%llu",
                  static_cast<unsigned long long>(catalogue.totals.files));
    field(kFolderFilesColumn) = files;
    field(kFolderMBytesColumn) = megabytes_text(catalogue.totals.bytes, catalogue.options);
  }
  return fields;
}

// Appends one line: each field followed by the separator, the last by CR LF.
template <typename FieldOf>
void append_line(std::string& buf, const ListLayout& layout, FieldOf field_of) {
  for (size_t i = 0; i < layout.entries.size(); ++i) {
    // Names and paths keep their bytes in the table, control characters
    // included; in the list each row must stay one line.
    if (const ListEntry column = layout.entries[i]) append_without_controls(buf, field_of(*column));
    if (i + 1 < layout.entries.size()) {
      buf += layout.separator;
    } else {
      buf += "\r\n";
    }
  }
}

}  // namespace

bool write_list_chunks(const Catalogue& catalogue, const ListLayout& layout,
                       std::span<const int> rows, const ListSink& sink) {
  const ResultTable& table = catalogue.table;
  ChunkBuffer out(sink);
  if (layout.header) {
    append_line(out.text, layout, [&](Column column) { return table.caption(column); });
  }
  for (const int r : rows) {
    append_line(out.text, layout, [&](Column column) { return table.cell(r, column); });
    if (!out.pass_on_if_full()) return false;
  }
  if (layout.totals) {
    const auto fields = totals_fields(catalogue);
    append_line(out.text, layout, [&](Column column) { return std::string_view(fields[static_cast<size_t>(index_of(column))]); });
  }
  return out.finish();
}

bool write_list_chunks(const Catalogue& catalogue, const ListLayout& layout, const ListSink& sink) {
  return write_list_chunks(catalogue, layout, table_order(catalogue.table), sink);
}

std::vector<int> table_order(const ResultTable& table) {
  std::vector<int> rows(static_cast<size_t>(table.row_count()));
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<int>(i);
  return rows;
}

void write_list(const Catalogue& catalogue, const ListLayout& layout, std::string& out) {
  write_list_chunks(catalogue, layout, [&](std::string_view chunk) {
    out.append(chunk);
    return true;
  });
}

bool write_list(const Catalogue& catalogue, const ListLayout& layout, std::ostream& out) {
  return write_list_chunks(catalogue, layout, [&](std::string_view chunk) {
    out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    return static_cast<bool>(out);
  }) && static_cast<bool>(out.flush());
}

}  // namespace kav
