#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "cache/medium.h"
#include "catalogue/analyzer_api.h"
#include "catalogue/catalogue.h"

namespace kav {

// When a search asks the system for the volume label of the root's file
// system (platform/volume_label.h), which in kavelmund-list means loading
// Qt: at its start, as the window wants it whatever the search finds; when
// the first row is made, for its Label cell; or never, the Label cells left
// empty, for a caller that shows none.
enum class LabelAsk { at_start, for_first_row, never };

struct ScanRequest {
  std::string folder;  // as typed; "" searches the current folder
  bool subfolders = true;
  bool only_mp3 = true;
  bool folder_mode = false;
  // Every accepted file also checked whole (file mode only), unless the
  // cache holds its check; a cached check is shown either way.
  bool check = false;
  LabelAsk label = LabelAsk::at_start;
};

struct ScanProgress {
  uint64_t looked_at = 0;  // candidate files offered to the analyzer so far
  uint64_t listed = 0;     // files accepted so far
  // The files the cache knows below the root, for these options: what
  // looked_at will about come to. 0: unknown.
  uint64_t expected = 0;
  uint64_t checked = 0;        // files checked whole by this search so far
  uint64_t checked_bytes = 0;  // their sizes
};

// Called on the scan's thread after each candidate file; it must return quickly.
using ProgressFn = std::function<void(const ScanProgress&)>;

// What the caller hears of a running scan and how it stops it.
struct ScanControl {
  ProgressFn progress;
  // Set from any thread: the scan stops at the next file, keeping the rows
  // (and folder rows completed with their files so far) it has added.
  const std::atomic<bool>* stop = nullptr;
  // Each subfolder that cannot be read and each candidate file that cannot
  // be opened, by its full path, with the errno that refused it, in walk
  // order, as it is met (kavelmund-list tells them at once). They are also
  // gathered, with the refused files, in the catalogue's passed_over.
  std::function<void(const std::string& path, int error)> unreadable;
  // Called on the scan's thread as rows settle: the table being filled and
  // how many of its first rows will not change any more before the scan
  // ends (in folder mode a folder's row waits for its folder's sums). The
  // count only grows; the callee may read those rows then, and must return
  // quickly. What it saw is the scan's result so far, in walk order.
  std::function<void(const ResultTable& table, int settled)> rows_settled;
  // The cache of analyses to consult and fill; "" for none.
  std::string cache_file;
  // How the cache tells the medium a folder lies on (tests name media of
  // their own).
  MediumOf medium_of = medium_identity;
  // Told once, at the end, when the cache could not be used: "PATH: reason".
  // The search's outcome is the same either way.
  std::function<void(const std::string& problem)> cache_problem;
};

enum class ScanEnd { complete, stopped, root_missing, root_not_folder, root_unreadable };

inline bool root_failed(ScanEnd end) {
  return end != ScanEnd::complete && end != ScanEnd::stopped;
}

// The whole search with analyzer instances the caller created, one per
// worker thread: stores the scan state, reads the volume label (when
// request.label says), sets the
// captions, zeroes the totals, empties the table and the passed-over
// entries, walks the folder and fills
// the table in walk order, whatever the number of workers. A root that
// cannot be walked changes nothing in the catalogue.
ScanEnd scan(Catalogue& catalogue, const ScanRequest& request, const AnalyzerApi& analyzer,
             std::span<const xanalyzer_handle> workers, const ScanControl& control = {});

inline ScanEnd scan(Catalogue& catalogue, const ScanRequest& request, const AnalyzerApi& analyzer,
                    xanalyzer_handle handle, const ProgressFn& progress = {}) {
  ScanControl control;
  control.progress = progress;
  return scan(catalogue, request, analyzer, std::span(&handle, 1), control);
}

// A folder of a completed search to search again, by its path as the walk
// named it (the root joined with the names below it): its own files, or
// with `tree` everything below it that the search would enter.
struct FolderScope {
  std::string folder;
  bool tree = false;
};

// Whether a folder, by its path as the walk named it, is the scope's folder
// or, for a tree, below it.
bool scope_covers(const FolderScope& scope, std::string_view folder);

// Searches the scopes of a completed search of `request` again, through the
// cache, adding their rows to `into` (and their share to its totals), as the
// whole search would have made them: `into` holds the search's scan state
// and display options. A scope the search would not enter, or whose folder
// is no longer there, adds nothing. Returns how the last scope ended when
// the request's root itself is gone or unreadable, else complete (or
// stopped).
ScanEnd rescan_folders(Catalogue& into, const ScanRequest& request,
                       std::span<const FolderScope> scopes, const AnalyzerApi& analyzer,
                       std::span<const xanalyzer_handle> workers, const ScanControl& control = {});

// The totals for the current mode, e.g.
// "12 Mp3 files detected. Total: 1.234 bytes (0,00 Mb)  Duration: 3m05s".
std::string totals_text(const Catalogue& catalogue);
// The same for other totals (the rows a filter shows, the selection's).
std::string totals_text(const Totals& totals, bool folder_mode, const DisplayOptions& options);

// The status line of the window's status field: the totals text after a
// space, " 12 Mp3 files detected. ...".
std::string status_line(const Catalogue& catalogue);
// The same line for other totals (the rows a filter shows, the selection's).
std::string status_line(const Totals& totals, bool folder_mode, const DisplayOptions& options);

}  // namespace kav
