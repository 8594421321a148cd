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
  // An empty table still gets its list when the list could be made of rows.
  const bool wanted = result.check == ListCheck::Ready ||
                      (even_empty && result.check == ListCheck::EmptyTable &&
                       check_list(options.format, choice.layout, catalogue.scan.folder_mode) ==
                           ListCheck::Ready);
  if (!wanted) return result;

  const std::vector<int> rows = table_order(catalogue.table);
  const SaveOutcome outcome = save_file(
      path, [&](const ByteSink& sink) { return write_choice_chunks(catalogue, choice, rows, sink); },
      stop);
  result.saved = outcome.status == SaveStatus::saved || outcome.status == SaveStatus::saved_in_place;
  result.in_place = outcome.status == SaveStatus::saved_in_place;
  result.stopped = outcome.status == SaveStatus::stopped;
  result.error = outcome.error;
  return result;
}

}  // namespace kav
