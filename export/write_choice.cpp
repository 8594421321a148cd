/*
 * Builds a ListChoice from export options, then writes rows in its format. make_choice copies the
 * format, the layout and the two CSV flags, and works out playlist places only when format_info
 * marks the format as a playlist. write_choice_chunks hands the rows to the one writer for that
 * format.
 */
#include "export/formats.h"

namespace kav {

ListChoice make_choice(const Catalogue& catalogue, const ExportOptions& options,
                       const std::string& target) {
  ListChoice choice;
  choice.format = options.format;
  choice.layout = make_layout(options);
  choice.csv = {options.bom, options.csv_raw};
  if (format_info(options.format).playlist)
    choice.places = playlist_places(catalogue, target, options.playlist_paths);
  return choice;
}

bool write_choice_chunks(const Catalogue& catalogue, const ListChoice& choice,
                         std::span<const int> rows, const ListSink& sink) {
  switch (choice.format) {
    case ListFormat::Text: return write_list_chunks(catalogue, choice.layout, rows, sink);
    case ListFormat::Csv: return write_csv_chunks(catalogue, choice.layout, choice.csv, rows, sink);
    case ListFormat::M3u8: return write_playlist_chunks(catalogue, choice.places, rows, sink);
    case ListFormat::JsonLines: return write_json_lines_chunks(catalogue, choice.layout, rows, sink);
  }
  // Reached only for a format value outside the four cases above; it writes nothing and reports
  // failure.
  return false;
}

}  // namespace kav
