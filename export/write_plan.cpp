/*
 * Turns ListOptions into a ListPlan and writes rows by it, like the ListChoice pair but with one
 * addition. write_plan_chunks accepts as_uri and passes it only to the playlist writer; the text,
 * CSV and JSON Lines writers never see it. Playlist places are computed only for playlist formats.
 */
#include "export/formats.h"

namespace kav {

ListPlan make_plan(const Catalogue& catalogue, const ListOptions& options,
                   const std::string& target) {
  ListPlan plan;
  plan.format = options.format;
  plan.layout = make_layout(options);
  plan.csv = {options.bom, options.csv_raw};
  if (format_info(options.format).playlist)
    plan.places = playlist_places(catalogue, target, options.playlist_paths);
  return plan;
}

bool write_plan_chunks(const Catalogue& catalogue, const ListPlan& plan,
                       std::span<const int> rows, const ListSink& sink,
                       std::vector<std::string>* as_uri) {
  switch (plan.format) {
    case ListFormat::Text: return write_list_chunks(catalogue, plan.layout, rows, sink);
    case ListFormat::Csv: return write_csv_chunks(catalogue, plan.layout, plan.csv, rows, sink);
    case ListFormat::M3u8: return write_playlist_chunks(catalogue, plan.places, rows, sink, as_uri);
    case ListFormat::JsonLines: return write_json_lines_chunks(catalogue, plan.layout, rows, sink);
  }
  // A format outside the four cases writes nothing and yields false.
  return false;
}

}  // namespace kav
