#include "catalogue/scan_pipeline.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <concepts>
#include <thread>

#include "catalogue/check_call.h"
#include "catalogue/default_workers.h"
#include "common/paths.h"

namespace kav {
namespace {

// Steps held between the walk and the caller: enough to keep every worker
// busy while the caller waits on a slow file, few enough to hold little memory.
constexpr size_t kQueueSteps = 512;

// Files the walk hands over at once, at most.
constexpr size_t kFilesPerHandOver = 32;

// How often a caller waiting for a slow file looks at the stop flag.
constexpr auto kStopPoll = std::chrono::milliseconds(10);

// A worker out of descriptors waits kDescriptorWait before it tries again,
// as long as other files or folders may give one back; it stops waiting
// after this many tries (10 s): then the limit is
// too small for one folder and one file, and the file is told as unopened.
constexpr int kDescriptorTries = 10000;

template <std::integral N>
void keep(N& field, N number) {
  field = number;
}

// The texts belong to the instance until its next call: copied here, once.
void keep(std::optional<std::string>& field, const char* text) {
  if (text)
    field.emplace(text);
  else
    field.reset();
}

// The one copy from the analyzer's facts. Facts past the size the library
// filled stay as the caller cleared them: 0, unknown.
Analysis analysis_of(const xanalyze_facts& facts) {
  Analysis a;
  for_each_analysis_field([&](auto member, auto source) { keep(a.*member, source(facts)); });
  return a;
}

// Whether the analyzer's answer describes the file for good, so that it may
// be kept: an accepted stream, or a refusal of what it read. A file it could
// not open (no descriptor left, a passing I/O error) is asked again next time.
bool lasting(int32_t status) { return status == XANALYZE_OK || status == XANALYZE_ERR_NOT_MPEG; }

// The check of an accepted file, when one is wanted; true when it may be kept.
bool check_accepted(const AnalyzerApi& analyzer, xanalyzer_handle handle, const WalkStep& step,
                    FileResult& out) {
  const CheckAnswer answer = check_file(analyzer, handle, step.folder->fd, step.name.c_str());
  out.check = answer.report;
  out.checked_now = answer.report != nullptr;
  return answer.lasting;
}

void analyse(const AnalyzerApi& analyzer, xanalyzer_handle handle, ScanItem& item,
             CacheSession* cache, const std::atomic<bool>* stop, bool check) {
  const WalkStep& step = item.step;
  FileResult& out = item.result;
  const int dirfd = step.folder->fd;
  struct stat st;
  // Only regular files: a pipe or a device could block the analyzer.
  if (fstatat(dirfd, step.name.c_str(), &st, 0) != 0 || !S_ISREG(st.st_mode)) return;
  out.regular = true;
  out.size = static_cast<uint64_t>(st.st_size);
  // Taken before the file is read: a change while it is read shows in the
  // next search's check.
  const FileCheck file_check = check_of(st, item.cached ? item.cached->medium_of(st.st_dev) : 0);
  if (item.cached) {
    const CacheEntry* entry = item.cached->meet(step.name);
    if (entry && believed(*entry, file_check, cache->result_version())) {
      out.analysis = entry->analysis;
      out.check = entry->checked;
      if (!check || out.check || !out.analysis) return;
      // Known, but never checked: the check goes with the kept analysis.
      if (check_accepted(analyzer, handle, step, out))
        cache->store(item.cached->path(), step.name, file_check, out.analysis, out.check);
      return;
    }
  }
  xanalyze_facts facts{};
  int32_t status = XANALYZE_OK;
  for (int tries = 1;; ++tries) {
    facts = xanalyze_facts{};
    facts.size = sizeof facts;
    status = analyzer.describe_file_at(handle, dirfd, step.name.c_str(), &facts);
    if (status != XANALYZE_ERR_OPEN) break;
    const int error = open_error(dirfd, step.name.c_str());
    const bool out_of_descriptors = error == EMFILE || error == ENFILE || error == 0;
    if (!out_of_descriptors || tries == kDescriptorTries || (stop && stop->load())) {
      // A file gone since the walk saw it is passed over in silence.
      if (error != ENOENT) out.error = error != 0 ? error : EMFILE;
      break;
    }
    std::this_thread::sleep_for(kDescriptorWait);
  }
  const xanalyze_record& r = facts.record;
  if (status == XANALYZE_OK && r.valid != 0 && r.duration_ms > 1000) out.analysis = analysis_of(facts);
  const bool check_lasts = check && out.analysis && !(stop && stop->load()) &&
                           check_accepted(analyzer, handle, step, out);
  if (item.cached && file_check.medium != 0 && lasting(status))
    cache->store(item.cached->path(), step.name, file_check, out.analysis,
                 check_lasts ? out.check : nullptr);
}

// A file whose kept entry is believed, and which needs no check made now,
// is done on the walk's thread: only the files to read go to the workers.
// Waking a worker for a kept analysis cost more than the lookup itself
// (at 99 900 files through the cache: 75 000 context switches, most of the
// search's 3.4 s of CPU going to the kernel).
bool known_from_cache(ScanItem& item, const CacheSession& cache, bool check) {
  if (!item.cached) return false;
  const WalkStep& step = item.step;
  // No entry, no stat: a first search pays nothing here.
  const CacheEntry* entry = item.cached->meet(step.name);
  if (!entry || (check && !entry->checked && entry->analysis)) return false;
  struct stat st;
  if (fstatat(step.folder->fd, step.name.c_str(), &st, 0) != 0 || !S_ISREG(st.st_mode)) return false;
  if (!believed(*entry, check_of(st, item.cached->medium_of(st.st_dev)), cache.result_version())) return false;
  FileResult& out = item.result;
  out.regular = true;
  out.size = static_cast<uint64_t>(st.st_size);
  out.analysis = entry->analysis;
  out.check = entry->checked;
  return true;
}

}  // namespace

class ScanPipeline::Walker final : public WalkSink {
 public:
  explicit Walker(ScanPipeline& pipeline) : pipeline_(pipeline) {}
  bool take(WalkStep step) override { return pipeline_.push(std::move(step)); }
  bool go_on() override { return !pipeline_.halted(); }
  void may_wait_on_disk() override { pipeline_.hand_over(); }

 private:
  ScanPipeline& pipeline_;
};

ScanPipeline::ScanPipeline(FolderWalk& walk, const AnalyzerApi& analyzer,
                           std::span<const xanalyzer_handle> workers,
                           const std::atomic<bool>* stop, CacheSession* cache, bool check,
                           std::string cache_top)
    : analyzer_(analyzer),
      stop_(stop),
      check_(check),
      cache_(cache),
      cache_top_(cache && cache_top.empty() ? cache->root() : std::move(cache_top)),
      workers_(static_cast<int>(workers.size())),
      handles_(workers.begin(), workers.end()) {
  walk_thread_ = std::thread([this, &walk] { walk_thread(walk); });
}

ScanPipeline::~ScanPipeline() {
  halt();
  // The walk first: it is what starts the workers.
  walk_thread_.join();
  for (std::thread& t : work_threads_) t.join();
}

void ScanPipeline::start_workers() {
  if (!work_threads_.empty()) return;
  work_threads_.reserve(handles_.size());
  for (xanalyzer_handle h : handles_) work_threads_.emplace_back([this, h] { work_thread(h); });
}

bool ScanPipeline::halted() {
  if (stop_asked()) return true;
  std::lock_guard<std::mutex> guard(lock_);
  return halted_;
}

void ScanPipeline::halt() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    halted_ = true;
  }
  room_.notify_all();
  work_.notify_all();
  ready_.notify_all();
}

void ScanPipeline::walk_thread(FolderWalk& walk) {
  Walker sink(*this);
  walk.run(sink);
  if (!stop_asked()) hand_over();
  {
    std::lock_guard<std::mutex> guard(lock_);
    walk_over_ = true;
  }
  work_.notify_all();
  ready_.notify_all();
}

void ScanPipeline::follow_folders(const WalkStep& step) {
  if (step.kind == WalkStep::Kind::enter) {
    const std::string path = cached_folders_.empty()
                                 ? cache_top_
                                 : path_join(cached_folders_.back()->path(), step.name);
    cached_folders_.push_back(cache_->enter(path));
  } else if (step.kind == WalkStep::Kind::leave && !cached_folders_.empty()) {
    cached_folders_.pop_back();
  }
}

bool ScanPipeline::push(WalkStep step) {
  if (stop_asked()) return false;
  const bool is_file = step.kind == WalkStep::Kind::file;
  // Files go over in runs: the walk hands a folder's plain files one after
  // the other with nothing to wait for in between, and one turn at the lock
  // for a run keeps the walk and the workers from queuing at it once per
  // file. Anything else goes at once, with the files before it; and so do
  // the files gathered whenever the walk may wait on the disk.
  if (!is_file && !hand_over()) return false;
  std::shared_ptr<const CachedFolder> cached;
  if (cache_) {
    follow_folders(step);
    if (is_file) cached = cached_folders_.back();
  }
  walked_.push_back(ScanItem{std::move(step), std::move(cached), {}, !is_file});
  if (is_file && cache_) walked_.back().done = known_from_cache(walked_.back(), *cache_, check_);
  return (is_file && walked_.size() < kFilesPerHandOver) || hand_over();
}

bool ScanPipeline::hand_over() {
  if (walked_.empty()) return true;
  // Steps that are not files come done, and so do files known from the
  // cache; only files to read are a worker's.
  const bool ends_in_file = !walked_.back().done;
  const bool has_files =
      std::any_of(walked_.begin(), walked_.end(), [](const ScanItem& item) { return !item.done; });
  bool wake_worker = false;
  {
    std::unique_lock<std::mutex> guard(lock_);
    if (!halted_ && items_.size() >= kQueueSteps) {
      ++walk_waits_;
      room_.wait(guard, [&] { return halted_ || items_.size() < kQueueSteps; });
    }
    if (halted_) return false;
    for (ScanItem& item : walked_) items_.push_back(std::move(item));
    wake_worker = has_files && more_than_awake_workers_take();
  }
  walked_.clear();
  // The workers start with the first file to read: a folder without one (an
  // empty one, or one the cache knows whole) starts no thread for them.
  if (has_files) start_workers();
  if (wake_worker) work_.notify_one();
  if (!ends_in_file) ready_.notify_one();
  return true;
}

bool ScanPipeline::more_than_awake_workers_take() const {
  // Each worker that is not asleep comes back for a file before it sleeps.
  // Waking one more only when the files waiting outnumber them keeps the
  // workers from taking turns at the lock, one wake-up per file, when each
  // file takes a moment (a kept analysis); when files take long, they wait
  // in numbers and every worker is woken.
  const uint64_t waiting_files = first_ + items_.size() - claimed_;
  return waiting_files > static_cast<uint64_t>(workers_ - sleeping_workers_);
}

ScanItem* ScanPipeline::claim() {
  // items_[i] is walk step first_ + i; claimed_ never falls behind first_.
  while (claimed_ < first_ + items_.size()) {
    ScanItem& candidate = items_[claimed_++ - first_];
    if (!candidate.done) return &candidate;  // steps that are not files are done
  }
  return nullptr;
}

void ScanPipeline::work_thread(xanalyzer_handle handle) {
  std::unique_lock<std::mutex> guard(lock_);
  for (;;) {
    ScanItem* item = nullptr;
    while (!halted_ && (item = claim()) == nullptr && !walk_over_) {
      ++sleeping_workers_;
      work_.wait(guard);
      --sleeping_workers_;
    }
    if (halted_ || !item) return;  // halted, or the walk is over and every file taken
    if (more_than_awake_workers_take()) work_.notify_one();
    guard.unlock();
    // The caller does not take an item before it is done, so it stays put.
    if (!stop_asked()) analyse(analyzer_, handle, *item, cache_, stop_, check_);
    guard.lock();
    item->done = true;
    if (item == &items_.front()) ready_.notify_one();
  }
}

bool ScanPipeline::next(ScanItem& out) {
  if (stop_asked()) return false;
  if (given_.empty() && !take_done_steps()) return false;
  out = std::move(given_.front());
  given_.pop_front();
  return true;
}

bool ScanPipeline::take_done_steps() {
  std::unique_lock<std::mutex> guard(lock_);
  for (;;) {
    if (stop_asked() || halted_) return false;
    if (!items_.empty() && items_.front().done) break;
    if (items_.empty() && walk_over_) return false;
    ready_.wait_for(guard, kStopPoll);
  }
  // Every step done at the front at once: one turn at the lock, and one
  // wait, for a run of files the workers finished meanwhile.
  const size_t before = items_.size();
  while (!items_.empty() && items_.front().done) {
    given_.push_back(std::move(items_.front()));
    items_.pop_front();
    ++first_;
  }
  if (claimed_ < first_) claimed_ = first_;
  // A full queue has the walk waiting: wake it once half has drained, not
  // at every step, so that it does not switch in and out once per file.
  const bool wake_walk = before > kQueueSteps / 2 && items_.size() <= kQueueSteps / 2;
  guard.unlock();
  if (wake_walk) room_.notify_one();
  return true;
}

uint64_t ScanPipeline::walk_waits() const {
  std::lock_guard<std::mutex> guard(lock_);
  return walk_waits_;
}

int default_worker_count() { return kDefaultWorkers; }

}  // namespace kav
