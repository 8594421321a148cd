#pragma once
// The Check Files command: the files of some rows checked on a thread of
// its own while the window stays live. Each report reaches the window's
// thread in batches, a few times a second, with the progress; the rows are
// not reordered or removed meanwhile (those commands wait), so a row's
// index stays its own until the check ends.

#include <QObject>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "app/window_search.h"
#include "catalogue/check_files.h"

class QLineEdit;

namespace kav {

// Reports and progress as the check's thread leaves them for the window.
struct CheckNews {
  std::vector<std::pair<int, CheckRef>> reports;  // table rows
  CheckFilesProgress progress;
  double seconds = 0;  // since the check began
};

class RunningCheck : public QObject {
 public:
  // Starts at once, with the analyzer, workers, progress interval and cache
  // of the window's searches; root: of the search that listed the rows.
  // take is called on the window's thread with what came since; ended once
  // after the last take.
  RunningCheck(std::vector<int> rows, std::vector<CheckTarget> targets, const SearchSetup& setup,
               std::string root,
               std::function<void(CheckNews)> take, std::function<void(const CheckFilesResult&)> ended);
  ~RunningCheck() override;  // stops and waits
  RunningCheck(const RunningCheck&) = delete;
  RunningCheck& operator=(const RunningCheck&) = delete;

  void stop() { stop_ = true; }

 private:
  void pass_on();

  const std::vector<int> rows_;
  const std::vector<CheckTarget> targets_;
  std::function<void(CheckNews)> take_;
  std::function<void(const CheckFilesResult&)> ended_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> done_{false};
  std::mutex lock_;
  CheckNews news_;
  CheckFilesResult result_;
  QTimer timer_;
  const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::thread thread_;
};

// " Checking: 120 of 5000 files, 1234 of 16000 MB, 250 MB/s, 1m05s left"
std::string check_progress_text(const CheckFilesProgress& progress, double seconds);

}  // namespace kav
