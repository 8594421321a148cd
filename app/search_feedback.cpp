#include "app/search_feedback.h"

#include <QApplication>
#include <QLineEdit>

namespace kav {

QString progress_text(const ScanProgress& progress) {
  return QStringLiteral(" Searching... %1 files looked at, %2 listed so far")
      .arg(progress.looked_at)
      .arg(progress.listed);
}

SearchFeedback::SearchFeedback(QLineEdit& status, std::function<void()> before_first_repaint,
                               int interval_ms)
    : status_(status),
      before_first_repaint_(std::move(before_first_repaint)),
      interval_ms_(interval_ms) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  since_repaint_.start();
}

SearchFeedback::~SearchFeedback() { QApplication::restoreOverrideCursor(); }

ProgressFn SearchFeedback::callback() {
  return [this](const ScanProgress& progress) { on_progress(progress); };
}

void SearchFeedback::on_progress(const ScanProgress& progress) {
  if (since_repaint_.elapsed() < interval_ms_) return;
  if (before_first_repaint_) {
    before_first_repaint_();
    before_first_repaint_ = nullptr;
  }
  status_.setText(progress_text(progress));
  status_.repaint();
  ++repaints_;
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  since_repaint_.restart();
}

}  // namespace kav
