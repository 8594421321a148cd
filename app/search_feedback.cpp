/*
 * Carries a search's progress from the search's thread to the status field. The callback only
 * stores the latest counts in atomics, and a timer on the window's thread reads them each
 * interval, formats them with progress_text and repaints the field. The busy cursor is set when a
 * SearchFeedback is built and restored when it is destroyed, so the cursor stays busy for exactly
 * the object's lifetime.
 */
#include "app/search_feedback.h"

#include <QApplication>
#include <QLineEdit>
#include <algorithm>

namespace kav {

QString progress_text(const ScanProgress& progress, int64_t elapsed_ms) {
  QString share;
  if (progress.expected > 0)
    share = QStringLiteral(" (about %1%)").arg(std::min<uint64_t>(99, progress.looked_at * 100 / progress.expected));
  QString text = QStringLiteral(" Searching... %1 files looked at%2, %3 listed so far")
                     .arg(progress.looked_at)
                     .arg(share)
                     .arg(progress.listed);
  // A rate over a few moments says little.
  if (elapsed_ms >= 1000)
    text += QStringLiteral(", %1 files a second")
                .arg(progress.looked_at * 1000 / static_cast<uint64_t>(elapsed_ms));
  return text;
}

SearchFeedback::SearchFeedback(QLineEdit& status, int interval_ms) : status_(status) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  timer_.setInterval(interval_ms);
  connect(&timer_, &QTimer::timeout, this, &SearchFeedback::show_progress);
  timer_.start();
  clock_.start();
}

SearchFeedback::~SearchFeedback() { QApplication::restoreOverrideCursor(); }

ProgressFn SearchFeedback::callback() {
  return [this](const ScanProgress& progress) {
    // Relaxed order is enough here, since each count is read on its own and a display mixing
    // counts from slightly different moments does no harm.
    looked_at_.store(progress.looked_at, std::memory_order_relaxed);
    listed_.store(progress.listed, std::memory_order_relaxed);
    expected_.store(progress.expected, std::memory_order_relaxed);
    started_.store(true, std::memory_order_relaxed);
  };
}

void SearchFeedback::show_progress() {
  if (tick_) tick_();
  // Until the first file is looked at, the status field keeps what it said.
  if (!started_.load(std::memory_order_relaxed)) return;
  ScanProgress progress;
  progress.looked_at = looked_at_.load(std::memory_order_relaxed);
  progress.listed = listed_.load(std::memory_order_relaxed);
  progress.expected = expected_.load(std::memory_order_relaxed);
  status_.setText(progress_text(progress, clock_.elapsed()));
  // repaint() paints at once instead of scheduling an update, so the new count shows even if the
  // event loop stays busy after this tick.
  status_.repaint();
  ++repaints_;
}

}  // namespace kav
