#include "catalogue/scan_pipeline.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace kav {
namespace {

// Steps held between the walk and the caller: enough to keep every worker
// busy while the caller waits on a slow file, few enough to hold little memory.
constexpr size_t kQueueSteps = 512;

// How often a caller waiting for a slow file looks at the stop flag.
constexpr auto kStopPoll = std::chrono::milliseconds(10);

// A worker out of descriptors waits this long before it tries again, as
// long as other files or folders may give one back.
constexpr auto kDescriptorWait = std::chrono::milliseconds(1);
// Waits for a descriptor end after this many tries (10 s): then the limit is
// too small for one folder and one file, and the file is told as unopened.
constexpr int kDescriptorTries = 10000;

// Why the analyzer could not open the file: EMFILE or ENFILE when the
// process or the system was out of descriptors at that moment (it may try
// again), 0 when the file opens now.
int open_error(int dirfd, const char* name) {
  const int fd = openat(dirfd, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return errno;
  close(fd);
  return 0;
}

void analyse(const AnalyzerApi& analyzer, xanalyzer_handle handle, const WalkStep& step,
             FileResult& out, const std::atomic<bool>* stop) {
  const int dirfd = step.folder->fd;
  struct stat st;
  // Only regular files: a pipe or a device could block the analyzer.
  if (fstatat(dirfd, step.name.c_str(), &st, 0) != 0 || !S_ISREG(st.st_mode)) return;
  out.regular = true;
  out.size = static_cast<uint64_t>(st.st_size);
  xanalyze_record r{};
  int32_t status = XANALYZE_OK;
  for (int tries = 1;; ++tries) {
    r = {};
    status = analyzer.process_file_at(handle, dirfd, step.name.c_str(), &r);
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
  if (status != XANALYZE_OK || r.valid == 0 || r.duration_ms <= 1000) return;
  out.seconds = r.duration_ms / 1000;
  out.record = r;
  auto keep = [](const char* text) {
    return text ? std::optional<std::string>(text) : std::nullopt;
  };
  out.title = keep(r.title);
  out.artist = keep(r.artist);
  out.album = keep(r.album);
  out.year = keep(r.year);
  out.comment = keep(r.comment);
  out.genre_text = keep(r.genre_text);
}

}  // namespace

xanalyze_record FileResult::with_texts() const {
  xanalyze_record r = record;
  auto at = [](const std::optional<std::string>& s) { return s ? s->c_str() : nullptr; };
  r.title = at(title);
  r.artist = at(artist);
  r.album = at(album);
  r.year = at(year);
  r.comment = at(comment);
  r.genre_text = at(genre_text);
  return r;
}

class ScanPipeline::Walker final : public WalkSink {
 public:
  explicit Walker(ScanPipeline& pipeline) : pipeline_(pipeline) {}
  bool take(WalkStep step) override { return pipeline_.push(std::move(step)); }
  bool go_on() override { return !pipeline_.halted(); }

 private:
  ScanPipeline& pipeline_;
};

ScanPipeline::ScanPipeline(FolderWalk& walk, const AnalyzerApi& analyzer,
                           std::span<const xanalyzer_handle> workers,
                           const std::atomic<bool>* stop)
    : analyzer_(analyzer), stop_(stop) {
  threads_.reserve(workers.size() + 1);
  threads_.emplace_back([this, &walk] { walk_thread(walk); });
  for (xanalyzer_handle h : workers) threads_.emplace_back([this, h] { work_thread(h); });
}

ScanPipeline::~ScanPipeline() {
  halt();
  for (std::thread& t : threads_) t.join();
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
  {
    std::lock_guard<std::mutex> guard(lock_);
    walk_over_ = true;
  }
  work_.notify_all();
  ready_.notify_all();
}

bool ScanPipeline::push(WalkStep step) {
  if (stop_asked()) return false;
  const bool is_file = step.kind == WalkStep::Kind::file;
  {
    std::unique_lock<std::mutex> guard(lock_);
    if (!halted_ && items_.size() >= kQueueSteps) {
      ++walk_waits_;
      room_.wait(guard, [&] { return halted_ || items_.size() < kQueueSteps; });
    }
    if (halted_) return false;
    items_.push_back(ScanItem{std::move(step), {}, !is_file});
  }
  if (is_file) {
    work_.notify_one();
  } else {
    ready_.notify_one();
  }
  return true;
}

void ScanPipeline::work_thread(xanalyzer_handle handle) {
  std::unique_lock<std::mutex> guard(lock_);
  for (;;) {
    // The next file no worker has taken; steps that are not files are done.
    ScanItem* item = nullptr;
    work_.wait(guard, [&] {
      if (halted_) return true;
      while (claimed_ < first_ + items_.size()) {
        ScanItem& candidate = items_[claimed_ - first_];
        ++claimed_;
        if (!candidate.done) {
          item = &candidate;
          return true;
        }
      }
      return walk_over_;
    });
    if (!item) return;  // halted, or the walk is over and every file taken
    if (claimed_ < first_ + items_.size()) work_.notify_one();
    guard.unlock();
    // The caller does not take an item before it is done, so it stays put.
    if (!stop_asked()) analyse(analyzer_, handle, item->step, item->result, stop_);
    guard.lock();
    item->done = true;
    if (item == &items_.front()) ready_.notify_one();
  }
}

bool ScanPipeline::next(ScanItem& out) {
  std::unique_lock<std::mutex> guard(lock_);
  for (;;) {
    if (stop_asked() || halted_) return false;
    if (!items_.empty() && items_.front().done) break;
    if (items_.empty() && walk_over_) return false;
    ready_.wait_for(guard, kStopPoll);
  }
  out = std::move(items_.front());
  items_.pop_front();
  ++first_;
  if (claimed_ < first_) claimed_ = first_;
  // A full queue has the walk waiting: wake it once half has drained, not
  // at every step, so that it does not switch in and out once per file.
  const bool wake_walk = items_.size() == kQueueSteps / 2;
  guard.unlock();
  if (wake_walk) room_.notify_one();
  return true;
}

uint64_t ScanPipeline::walk_waits() const {
  std::lock_guard<std::mutex> guard(lock_);
  return walk_waits_;
}

int default_worker_count() { return 4; }

}  // namespace kav
