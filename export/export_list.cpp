#include <cstring>
#include <string>

#include "export/formats.h"
#include "export/save_file.h"

namespace kav {

ExportResult export_list(const Catalogue& catalogue, const ExportOptions& options,
                         const std::string& path, bool even_empty,
                         const std::atomic<bool>* stop) {
  ExportResult result;
  const ListChoice choice = make_choice(catalogue, options, path);
  result.check = check_list(catalogue, choice.layout, options.format);
  const bool wanted = result.check == ListCheck::Ready ||
                      (even_empty && result.check == ListCheck::EmptyTable &&
                       (options.format == ListFormat::M3u8 || !choice.layout.entries.empty()));
  if (!wanted) return result;

  const std::vector<int> rows = table_order(catalogue.table);
  const SaveOutcome outcome = save_file(
      path, [&](const ByteSink& sink) { return write_choice_chunks(catalogue, choice, rows, sink); },
      stop);
  switch (outcome.status) {
    case SaveStatus::saved:
      result.saved = true;
      break;
    case SaveStatus::saved_in_place:
      result.saved = true;
      result.message = " List saved in place, not atomically (its folder refused a new file: " +
                       std::string(std::strerror(outcome.error)) + "): " + path;
      break;
    case SaveStatus::stopped:
      result.stopped = true;
      result.message = " List not saved: stopped";
      break;
    case SaveStatus::failed:
      result.message = " List not saved: " + path + ": " + std::strerror(outcome.error);
      break;
  }
  return result;
}

}  // namespace kav
