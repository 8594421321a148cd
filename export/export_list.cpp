#include <cstring>
#include <string>

#include "export/list_writer.h"
#include "export/save_file.h"

namespace kav {

ExportResult export_list(const Catalogue& catalogue, const ExportOptions& options,
                         const std::string& path, bool even_empty,
                         const std::atomic<bool>* stop) {
  ExportResult result;
  const ListLayout layout = make_layout(options);
  result.check = check_list(catalogue, layout);
  const bool wanted = result.check == ListCheck::Ready ||
                      (even_empty && result.check == ListCheck::EmptyTable &&
                       !layout.entries.empty());
  if (!wanted) return result;

  const SaveOutcome outcome = save_file(
      path, [&](const ByteSink& sink) { return write_list_chunks(catalogue, layout, sink); }, stop);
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
