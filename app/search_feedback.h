#pragma once
// What the user sees while a search runs on its own thread: a busy cursor,
// and in the status field how many files have been looked at and listed so
// far and how fast, repainted a few times a second by the window's thread,
// which then also takes the rows found meanwhile.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>
#include <atomic>
#include <cstdint>

#include "catalogue/scan.h"

class QLineEdit;

namespace kav {

class SearchFeedback : public QObject {
 public:
  SearchFeedback(QLineEdit& status, int interval_ms = 100);
  ~SearchFeedback() override;
  SearchFeedback(const SearchFeedback&) = delete;
  SearchFeedback& operator=(const SearchFeedback&) = delete;

  // The scan's progress callback; it runs on the search's thread and only
  // stores the counts.
  ProgressFn callback();
  // How many times the status field was repainted.
  int repaints() const { return repaints_; }
  // Called at each repaint, before the status field's.
  void on_tick(std::function<void()> tick) { tick_ = std::move(tick); }

 private:
  void show_progress();

  QLineEdit& status_;
  QTimer timer_;
  QElapsedTimer clock_;
  std::function<void()> tick_;
  std::atomic<uint64_t> looked_at_{0};
  std::atomic<uint64_t> listed_{0};
  std::atomic<uint64_t> expected_{0};
  std::atomic<bool> started_{false};
  int repaints_ = 0;
};

// " Searching... 120 files looked at, 87 listed so far", and after the
// first second ", 350 files a second" (the files looked at, over the time
// since the search began). When the cache knew how many files to expect,
// the share looked at follows the count: "120 files looked at (about 40%)",
// never above 99% while the search runs.
QString progress_text(const ScanProgress& progress, int64_t elapsed_ms = 0);

}  // namespace kav
