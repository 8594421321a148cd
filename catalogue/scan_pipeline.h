#pragma once
// The three stages of a search: the walk on a thread of its own, the
// analysis of files by a pool of workers (one analyzer instance each), and
// the caller, which takes the results strictly in walk order. The queue
// between them is bounded, so memory does not grow with the library. With a
// cache, the walk fetches each folder's entries as it enters it, and a worker
// reads only the files whose entries are not believed.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "cache/cache_session.h"
#include "catalogue/analyzer_api.h"
#include "catalogue/folder_walk.h"
#include "common/analysis.h"

namespace kav {

// One file as a worker left it: its size and, when the analyzer accepted it
// (now or when the cache's entry was made), its analysis.
struct FileResult {
  bool regular = false;  // false: not a regular file, or gone; it counts nowhere
  int error = 0;         // the errno that kept a regular file from being opened
  uint64_t size = 0;
  std::optional<Analysis> analysis;  // none: refused
  CheckRef check;        // the check of its frames: made now, or kept with the cache's entry
  bool checked_now = false;  // the check was made by this search (it read the whole file)

  uint64_t seconds() const { return analysis ? analysis->seconds() : 0; }
};

struct ScanItem {
  WalkStep step;
  std::shared_ptr<const CachedFolder> cached;  // file steps, with a cache: the folder's entries
  FileResult result;  // file steps only
  bool done = false;
};

class ScanPipeline {
 public:
  // Starts the walk, and one worker per handle once the walk meets a file to
  // read; cache may be null.
  // With check, every accepted file is also checked whole, unless the
  // cache holds a check of it.
  // cache_top: the walk's root as the cache names it; "" for the cache's
  // own root.
  ScanPipeline(FolderWalk& walk, const AnalyzerApi& analyzer,
               std::span<const xanalyzer_handle> workers, const std::atomic<bool>* stop,
               CacheSession* cache = nullptr, bool check = false, std::string cache_top = {});
  // Stops and joins every thread.
  ~ScanPipeline();
  ScanPipeline(const ScanPipeline&) = delete;
  ScanPipeline& operator=(const ScanPipeline&) = delete;

  // The next step in walk order, with its result once a worker is done.
  // False at the end of the walk, or once stop is set.
  bool next(ScanItem& out);

  // Times the walk found the queue full and waited for room: how a test
  // knows the walk is waiting, and how a benchmark counts its wake-ups.
  uint64_t walk_waits() const;

 private:
  class Walker;
  void walk_thread(FolderWalk& walk);
  void start_workers();  // the walk's thread
  void work_thread(xanalyzer_handle handle);
  bool push(WalkStep step);  // false once halted
  // Puts the steps the walk gathered into the queue; false once halted.
  bool hand_over();
  // The next file no worker has taken, marking the steps before it taken;
  // null when there is none yet. With the lock held.
  ScanItem* claim();
  // Whether the files no worker has taken outnumber the workers awake.
  // With the lock held.
  bool more_than_awake_workers_take() const;
  // Moves the steps done at the front into given_; false at the end of the
  // walk or at a stop. The caller's thread.
  bool take_done_steps();
  void follow_folders(const WalkStep& step);  // the walk's thread
  void halt();
  bool stop_asked() const { return stop_ && stop_->load(std::memory_order_relaxed); }
  bool halted();

  const AnalyzerApi& analyzer_;
  const std::atomic<bool>* stop_;
  const bool check_;
  CacheSession* cache_;
  const std::string cache_top_;
  // The cache's entries of the folders the walk is in, innermost last;
  // the walk's thread only.
  std::vector<std::shared_ptr<const CachedFolder>> cached_folders_;
  std::vector<ScanItem> walked_;  // steps the walk gathered for the queue; its thread only
  mutable std::mutex lock_;
  std::condition_variable room_;   // the walk waits for room
  std::condition_variable work_;   // workers wait for a file
  std::condition_variable ready_;  // the caller waits for the front step
  std::deque<ScanItem> items_;     // in walk order; the front is the next to give
  std::deque<ScanItem> given_;     // taken from items_, not yet given; the caller's thread
  const int workers_;
  int sleeping_workers_ = 0;
  uint64_t first_ = 0;             // walk number of items_.front()
  uint64_t claimed_ = 0;           // walk number of the next step no worker has looked at
  bool walk_over_ = false;
  bool halted_ = false;
  uint64_t walk_waits_ = 0;
  const std::vector<xanalyzer_handle> handles_;
  std::thread walk_thread_;
  std::vector<std::thread> work_threads_;  // started by the walk's thread
};

// Workers to run when the caller names none: the number chosen from the
// measurements on warm and cold page caches.
int default_worker_count();

}  // namespace kav
