#pragma once
// A search from the window. It runs on a thread of its own and fills a
// catalogue of its own, which replaces the window's only once the search
// ends, so the view never reads a table that another thread is writing;
// meanwhile the rows it has settled are copied out for the view to show.

#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/found_rows.h"
#include "app/search_feedback.h"
#include "app/window_controls.h"
#include "catalogue/search.h"
#include "list_actions/follow_update.h"

class QLineEdit;
class QMimeData;
class QObject;

namespace kav {

// What every search of the window is run with.
struct SearchSetup {
  const AnalyzerApi* analyzer = nullptr;
  int workers = 0;  // 0: the search's default
  int progress_interval_ms = 50;
  // The cache of analyses ("": none), asked at each search. Unset: none.
  std::function<std::string()> cache_file;
};

struct RunningSearch {
  RunningSearch(const WidthList& widths, DisplayOptions options) : catalogue(widths, options) {}
  Catalogue catalogue;
  std::string folder;          // as searched, for the status field
  std::vector<int> selection;  // the view's, given back when the search does not start
  std::atomic<bool> stop{false};
  SearchResult result;
  // What a complete search listed, for following the disk after it: made
  // on the search's thread, where at a million rows it took the window a
  // second without a repaint.
  std::optional<ListedPlaces> places;
  FoundRows found;  // its rows as they settle, for the view meanwhile
  std::unique_ptr<SearchFeedback> feedback;
  std::thread thread;
};

// The search the controls ask for; the folder box's given bytes while it
// shows them.
ScanRequest search_request(const Controls& controls, const GivenBytes& given_folder);

// Starts the search into a catalogue of those widths and options, its
// progress shown in the status field. ended is called on receiver's thread
// once the search is done. With places, a complete search also leaves the
// places it listed.
std::unique_ptr<RunningSearch> start_search(const ScanRequest& request, const SearchSetup& setup,
                                            const WidthList& widths, DisplayOptions options,
                                            QLineEdit& status, QObject& receiver,
                                            std::function<void()> ended, bool places = false);

// The local folder a drag carries, to search; "" when it carries none.
QString dragged_folder(const QMimeData* data);

// Waits for the search's thread, which has ended or been asked to stop.
void wait_for(RunningSearch& search);

// What an ended search leaves behind it.
struct SearchEnd {
  SearchResult result;
  std::string folder;
  Catalogue catalogue;
  std::vector<int> selection;
  std::optional<ListedPlaces> places;
};

// Waits for the search, and takes what it leaves; the search is gone.
SearchEnd end_search(std::unique_ptr<RunningSearch>& search);

}  // namespace kav
