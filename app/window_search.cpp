/*
 * Turns the window's controls into a scan request, runs the search on a thread of its own and
 * hands its outcome back. start_search returns a RunningSearch that the thread fills in; `ended`
 * then runs on the receiver's thread through its event queue, and end_search joins the thread
 * before moving the result, catalogue, selection and places out.
 */
#include "app/window_search.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QObject>
#include <QUrl>

#include "platform/qt_paths.h"

namespace kav {

ScanRequest search_request(const Controls& controls, const GivenBytes& given_folder) {
  ScanRequest request;
  const QString folder = controls.folder->text();
  // While the box still shows the setting's text, the setting's own bytes are searched, so a
  // folder name that is not UTF-8 survives.
  request.folder = folder == given_folder.shown ? given_folder.bytes : path_bytes(folder);
  request.subfolders = controls.subfolders->isChecked();
  request.only_mp3 = controls.only_mp3->isChecked();
  request.folder_mode = controls.folder_mode->isChecked();
  return request;
}

std::unique_ptr<RunningSearch> start_search(const ScanRequest& request, const SearchSetup& setup,
                                            const WidthList& widths, DisplayOptions options,
                                            QLineEdit& status, QObject& receiver,
                                            std::function<void()> ended, bool places) {
  auto search = std::make_unique<RunningSearch>(widths, options);
  RunningSearch& running = *search;
  running.folder = request.folder;
  running.feedback = std::make_unique<SearchFeedback>(status, setup.progress_interval_ms);
  SearchOptions search_options;
  search_options.workers = setup.workers;
  search_options.control.progress = running.feedback->callback();
  search_options.control.stop = &running.stop;
  search_options.control.rows_settled = running.found.callback();
  // A cache that cannot be used changes nothing in the list: the window
  // goes on without it in silence.
  if (setup.cache_file) search_options.control.cache_file = setup.cache_file();
  const AnalyzerApi* analyzer = setup.analyzer;
  // The thread holds `running` by reference; the heap object keeps its address, but it must not be
  // destroyed before wait_for or end_search has joined the thread.
  running.thread = std::thread([&running, &receiver, request, search_options, analyzer, places,
                                ended = std::move(ended)] {
    running.result = run_search(running.catalogue, request, *analyzer, search_options);
    // Places are made only when asked for and only after a search that succeeded and completed.
    if (places && running.result.ok && running.result.end == ScanEnd::complete)
      running.places = listed_places(running.catalogue);
    QMetaObject::invokeMethod(&receiver, ended, Qt::QueuedConnection);
  });
  return search;
}

QString dragged_folder(const QMimeData* data) {
  if (!data || !data->hasUrls()) return {};
  const QList<QUrl> urls = data->urls();
  // Only the first URL counts, and only when it is a local file.
  if (urls.isEmpty() || !urls.first().isLocalFile()) return {};
  const QString path = urls.first().toLocalFile();
  return QFileInfo(path).isDir() ? QDir::cleanPath(path) : QString();
}

void wait_for(RunningSearch& search) {
  if (search.thread.joinable()) search.thread.join();
}

SearchEnd end_search(std::unique_ptr<RunningSearch>& search) {
  wait_for(*search);
  // The join comes first so that no field is moved while the thread still writes it; afterwards
  // `search` is null.
  SearchEnd end{search->result, std::move(search->folder), std::move(search->catalogue),
                std::move(search->selection), std::move(search->places)};
  search.reset();
  return end;
}

}  // namespace kav
