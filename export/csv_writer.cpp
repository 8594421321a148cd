#include <algorithm>
#include <array>

#include "common/control_chars.h"
#include "export/cell_values.h"
#include "export/check_values.h"
#include "export/formats.h"

namespace kav {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Bytes that make a text cell more than a plain copy: those that call for
// quotes, and those that may be or begin a control character.
constexpr std::array<bool, 256> kAttention = [] {
  std::array<bool, 256> table = kMayStartControl;
  for (const unsigned char c : {',', '"'}) table[c] = true;
  return table;
}();

bool plain_text(std::string_view text) {
  for (const char c : text)
    if (kAttention[static_cast<unsigned char>(c)]) return false;
  return true;
}

// RFC 4180's one rule: a field with a comma, a quote or a line break is
// quoted, and its quotes doubled.
void append_field(std::string& out, std::string_view field) {
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
    out.append(field);
    return;
  }
  out.push_back('"');
  for (char c : field) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

// A leading = + - @ tab or CR makes spreadsheets run the cell as a formula.
bool formula_like(std::string_view text) {
  return !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
}

}  // namespace

bool write_csv_chunks(const Catalogue& catalogue, const ListLayout& layout,
                      const CsvOptions& options, std::span<const int> rows, const ListSink& sink) {
  const ResultTable& table = catalogue.table;
  const bool folder_mode = catalogue.scan.folder_mode;
  ChunkBuffer out(sink);
  std::string text;  // one text cell as written, before quoting
  const auto end_line = [&](size_t i) {
    out.text += i + 1 < layout.entries.size() ? std::string_view(",") : std::string_view("\r\n");
  };

  if (options.bom) out.text += kBom;
  if (layout.header) {
    for (size_t i = 0; i < layout.entries.size(); ++i) {
      if (const ListEntry column = layout.entries[i]) {
        append_field(out.text, table.caption(*column));
        if (*column == Column::Check) {
          out.text.push_back(',');
          out.text += kProblemsCaption;
        }
      }
      end_line(i);
    }
  }
  for (const int r : rows) {
    for (size_t i = 0; i < layout.entries.size(); ++i) {
      if (const ListEntry column = layout.entries[i]; column == Column::Check) {
        // The status as a word, then its problems in a field of their own.
        const CheckReport* report = table.report(r).get();
        if (report) out.text += check_status_name(report->status);
        out.text.push_back(',');
        append_field(out.text, problems_field(report));
      } else if (column) {
        const std::string_view cell = table.cell(r, *column);
        const NumberForm form = number_form(*column, folder_mode);
        if (!append_number(out.text, form, cell, catalogue.options)) {
          const bool guard = !options.raw && formula_like(cell);
          if (plain_text(cell)) {
            // Most cells: copied as they are.
            if (guard) out.text.push_back('\'');
            out.text.append(cell);
          } else {
            text.clear();
            if (guard) text.push_back('\'');
            append_without_controls(text, cell);
            append_field(out.text, text);
          }
        }
      }
      end_line(i);
    }
    if (!out.pass_on_if_full()) return false;
  }
  return out.finish();
}

}  // namespace kav
