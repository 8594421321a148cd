#pragma once
// What the user sees while a search runs: a busy cursor, and in the status
// field how many files have been looked at and listed so far, repainted a few
// times a second. Input stays blocked until the search ends.

#include <QElapsedTimer>
#include <functional>

#include "catalogue/scan.h"

class QLineEdit;

namespace kav {

class SearchFeedback {
 public:
  // before_first_repaint runs once, before the first time events are let
  // through, so the caller can stop views from reading a half-built table.
  SearchFeedback(QLineEdit& status, std::function<void()> before_first_repaint,
                 int interval_ms = 200);
  ~SearchFeedback();
  SearchFeedback(const SearchFeedback&) = delete;
  SearchFeedback& operator=(const SearchFeedback&) = delete;

  // The scan's progress callback.
  ProgressFn callback();
  // How many times the status field was repainted.
  int repaints() const { return repaints_; }

 private:
  void on_progress(const ScanProgress& progress);

  QLineEdit& status_;
  std::function<void()> before_first_repaint_;
  int interval_ms_;
  QElapsedTimer since_repaint_;
  int repaints_ = 0;
};

// " Searching... 120 files looked at, 87 listed so far"
QString progress_text(const ScanProgress& progress);

}  // namespace kav
