#pragma once
// The window following the disk after a complete search: the searched
// folders are watched, and once a changed folder has been quiet it is
// searched again through the cache, on a thread of its own, and its rows
// take the place of the ones listed. Nothing wakes the window while nothing
// changes on a local disk; folders that cannot be watched are looked at
// again every few seconds, and what cannot be followed is said once.

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/folder_watch.h"
#include "catalogue/quiet_time.h"
#include "catalogue/search.h"
#include "list_actions/follow_update.h"

namespace kav {

class ResultModel;

struct FollowSetup {
  const AnalyzerApi* analyzer = nullptr;
  int workers = 0;
  std::function<std::string()> cache_file;  // unset: none
  int recheck_seconds = 60;                 // folders that cannot be watched
  std::chrono::milliseconds quiet = kQuietTime;
  uint64_t max_watches = 0;                 // 0: the system's limit
  std::function<bool(const std::string& folder)> remote;  // unset: by statfs
};

class DiskFollower : public QObject {
  Q_OBJECT
 public:
  // tell(text, brief) puts text in the status field; a brief one gives way
  // to the totals again after a few seconds.
  DiskFollower(ResultModel& model, FollowSetup setup,
               std::function<void(const std::string& text, bool brief)> tell);
  ~DiskFollower() override;

  // Follows the folders of the search the model lists now, which started
  // at since_ns (the real-time clock's nanoseconds; 0: unknown): folders
  // changed since then are searched again once watched.
  // listed: the places the model's rows were listed at, when already made
  // (else they are made here from the model's rows).
  void start(int64_t since_ns = 0, std::optional<ListedPlaces> listed = std::nullopt);
  // Stops watching; an update under way is dropped.
  void stop();
  bool following() const { return watch_ != nullptr || setup_thread_.joinable(); }
  // The watch is set up: changes from now on are seen.
  bool watching() const { return watch_ != nullptr; }
  // Whether an update is being searched or waits for its quiet time.
  bool busy() const { return rescan_.joinable() || !quiet_.empty() || !waiting_.empty(); }

 signals:
  // After each update that changed rows.
  void updated();

 private:
  void finish_setup();
  void take_events();
  void arm_quiet_timer();
  void take_due();
  void recheck();
  void start_rescan();
  void finish_rescan();
  void add_waiting(const FolderScope& scope);
  WatchOptions watch_options(const std::atomic<bool>* stop = nullptr) const;
  // Folders a new watch left out are looked at on the recheck timer.
  void note_unwatched(const WatchReport& report);

  ResultModel& model_;
  FollowSetup setup_;
  std::function<void(const std::string&, bool)> tell_;
  ScanRequest request_;
  std::unique_ptr<FolderWatch> watch_;
  // The watch being set up, off the window's thread: a large tree takes a
  // noticeable moment.
  std::thread setup_thread_;
  std::unique_ptr<FolderWatch> new_watch_;
  WatchReport new_report_;
  std::unique_ptr<QSocketNotifier> notifier_;
  QTimer quiet_timer_;
  QTimer recheck_timer_;
  QuietTime quiet_;
  ListedPlaces listed_;
  std::vector<FolderScope> polled_;   // looked at on the recheck timer
  // Due while an update is searched: folder → whether its whole tree.
  std::map<std::string, bool> waiting_;
  // The update being searched.
  std::thread rescan_;
  std::atomic<bool> stop_{false};
  std::vector<FolderScope> scopes_;
  std::unique_ptr<Catalogue> fresh_;
  FreshPlaces fresh_places_;  // of fresh_, made beside it
  SearchResult result_;
  // What watching the update's trees left out, told once it is done.
  std::vector<WatchReport> tree_reports_;
  bool root_gone_told_ = false;
  std::set<std::string> unreadable_told_;  // folders said to be unreadable
};

}  // namespace kav
