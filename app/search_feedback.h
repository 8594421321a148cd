#pragma once
// What the user sees while a search runs on its own thread: a busy cursor,
// and in the status field how many files have been looked at and listed so
// far, repainted a few times a second by the window's thread.

#include <QObject>
#include <QTimer>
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

 private:
  void show_progress();

  QLineEdit& status_;
  QTimer timer_;
  std::atomic<uint64_t> looked_at_{0};
  std::atomic<uint64_t> listed_{0};
  std::atomic<bool> started_{false};
  int repaints_ = 0;
};

// " Searching... 120 files looked at, 87 listed so far"
QString progress_text(const ScanProgress& progress);

}  // namespace kav
