/*
 * RunningCheck runs check_files on a thread of its own and hands its output to the window on a
 * QTimer. The worker's callbacks append reports and overwrite the progress under lock_. On the
 * window's thread, pass_on swaps these out and calls take. Once it has seen done_, it stops the
 * timer, joins the thread and calls ended. check_progress_text turns a progress snapshot into the
 * status line.
 */
#include "app/window_check.h"

#include <cinttypes>
#include <cstdio>

namespace kav {

RunningCheck::RunningCheck(std::vector<int> rows, std::vector<CheckTarget> targets,
                           const SearchSetup& setup, std::string root, std::function<void(CheckNews)> take,
                           std::function<void(const CheckFilesResult&)> ended)
    : rows_(std::move(rows)), targets_(std::move(targets)), take_(std::move(take)), ended_(std::move(ended)) {
  // The window takes what came on its own thread, on a timer: one repaint
  // for many reports, however fast they come.
  timer_.setInterval(setup.progress_interval_ms);
  connect(&timer_, &QTimer::timeout, this, &RunningCheck::pass_on);
  timer_.start();
  CheckFilesControl control;
  control.stop = &stop_;
  if (setup.cache_file) control.cache_file = setup.cache_file();
  control.root = std::move(root);
  control.checked = [this](size_t target, CheckRef report) {
    std::lock_guard<std::mutex> guard(lock_);
    // target indexes targets_, and rows_ at the same position gives its table row.
    news_.reports.emplace_back(rows_[target], std::move(report));
  };
  control.progress = [this](const CheckFilesProgress& p) {
    std::lock_guard<std::mutex> guard(lock_);
    news_.progress = p;
  };
  const AnalyzerApi* analyzer = setup.analyzer;
  const int workers = setup.workers;
  thread_ = std::thread([this, analyzer, workers, control] {
    result_ = check_files(targets_, *analyzer, workers, control);
    // Set only after result_ is written, so pass_on reads result_ only after joining.
    done_ = true;
  });
}

RunningCheck::~RunningCheck() {
  // check_files sees stop_ through control.stop; the join then waits for it to return.
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

void RunningCheck::pass_on() {
  // Read before the news is taken: once done_ is true every report is already in news_. Read after
  // the swap instead, it could lose reports that came between.
  const bool done = done_.load();
  CheckNews news;
  {
    std::lock_guard<std::mutex> guard(lock_);
    news.reports.swap(news_.reports);
    news.progress = news_.progress;
  }
  news.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  take_(std::move(news));
  if (!done) return;
  timer_.stop();
  thread_.join();
  // Nothing may touch members after this call.
  ended_(result_);  // may delete this
}

std::string check_progress_text(const CheckFilesProgress& p, double seconds) {
  const double mb_done = static_cast<double>(p.bytes_done) / 1e6;
  const double rate = seconds > 0 ? mb_done / seconds : 0;
  char line[200];
  int n = std::snprintf(line, sizeof line, " Checking: %" PRIu64 " of %" PRIu64 " files, %.0f of %.0f MB",
                        p.files_done, p.files, mb_done, static_cast<double>(p.bytes) / 1e6);
  // The rate and time left are added only when some bytes are done and the first part fit in line.
  if (rate > 0 && n > 0 && static_cast<size_t>(n) < sizeof line) {
    // 1000 MB done in 4 s is 250 MB/s; of 17250 MB, 16250 MB are left, which takes 65 s and prints
    // as "1m05s". The min keeps the subtraction from wrapping when bytes_done passes bytes.
    const double left = (static_cast<double>(p.bytes - std::min(p.bytes, p.bytes_done)) / 1e6) / rate;
    const auto s = static_cast<uint64_t>(left + 0.5);
    std::snprintf(line + n, sizeof line - static_cast<size_t>(n), ", %.0f MB/s, %" PRIu64 "m%02" PRIu64 "s left",
                  rate, s / 60, s % 60);
  }
  return line;
}

}  // namespace kav
