#include <string>

#include "export/formats.h"
#include "export/save_file.h"

namespace kav {

ListOutcome export_list(const Catalogue& catalogue, const ListOptions& options,
                        const std::string& path, bool even_empty,
                        const std::atomic<bool>* stop) {
  ListOutcome result;
  const ListPlan plan = make_plan(catalogue, options, path);
  result.check = check_list(catalogue, plan.layout, options.format);
  // An empty table still gets its list when the list could be made of rows.
  const bool wanted = result.check == ListCheck::Ready ||
                      (even_empty && result.check == ListCheck::EmptyTable &&
                       check_list(options.format, plan.layout, catalogue.scan.folder_mode) ==
                           ListCheck::Ready);
  if (!wanted) return result;

  const std::vector<int> rows = table_order(catalogue.table);
  const SaveOutcome outcome = save_file(
      path,
      [&](const ByteSink& sink) {
        result.as_uri.clear();  // a save that starts again writes every entry again
        return write_plan_chunks(catalogue, plan, rows, sink, &result.as_uri);
      },
      stop);
  result.saved = outcome.status == SaveStatus::saved || outcome.status == SaveStatus::saved_in_place;
  result.in_place = outcome.status == SaveStatus::saved_in_place;
  result.stopped = outcome.status == SaveStatus::stopped;
  result.error = outcome.error;
  return result;
}

}  // namespace kav
