// The window searching a folder until its rows are shown, timed in the
// process and fit for hyperfine, with what a user would see meanwhile: how
// often the progress in the status field was repainted, and the longest
// wait between two repaints. Also the peak memory before the search (the
// empty window) and after the rows are shown, and the bytes of the cell
// texts, so that the cost per row beyond its texts can be read off.
//
//   QT_QPA_PLATFORM=offscreen window-bench FOLDER [--folders] [--escape-after MS]
//
// With --escape-after, Escape is pressed MS milliseconds into the search, and
// the time from that key to the search's end is reported as stop_ms.
// Runs with the default settings (no Kavelmund.ini is read or made). Prints
// one line of name=value pairs to standard error.
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QKeyEvent>
#include <QTimer>
#include <QLineEdit>
#include <QTreeView>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app/main_window.h"

namespace {

// The process's peak resident memory so far, in KiB.
long peak_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// Notes the time of every paint of the status field.
class PaintClock : public QObject {
 public:
  explicit PaintClock(const QElapsedTimer& clock) : clock_(clock) {}
  std::vector<qint64> paints_ns;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) paints_ns.push_back(clock_.nsecsElapsed());
    return QObject::eventFilter(watched, event);
  }

 private:
  const QElapsedTimer& clock_;
};

size_t cell_text_bytes(const kav::ResultTable& table) {
  size_t bytes = 0;
  for (int row = 0; row < table.row_count(); ++row)
    for (kav::Column column : kav::kAllColumns) bytes += table.cell(row, column).size();
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const QStringList args = application.arguments();
  if (args.size() < 2 || args[1].startsWith("-")) {
    std::fprintf(stderr, "usage: window-bench FOLDER [--folders] [--escape-after MS] [--cache FILE]\n");
    return 2;
  }
  // With --cache FILE, the search consults and fills that cache of analyses.
  kav::WindowServices services;
  const qsizetype cache_at = args.indexOf("--cache");
  if (cache_at > 0 && cache_at + 1 < args.size()) {
    const std::string file = args[cache_at + 1].toStdString();
    services.cache_file = [file] { return file; };
  }
  kav::MainWindow window(kav::default_settings(), services);
  const kav::Controls& controls = window.controls();
  controls.folder->setText(args[1]);
  controls.folder_mode->setChecked(args.contains("--folders"));
  window.show();
  QApplication::processEvents();
  const long empty_peak = peak_kib();

  QElapsedTimer clock;
  PaintClock paints(clock);
  clock.start();
  controls.status->installEventFilter(&paints);
  const qsizetype escape_at = args.indexOf("--escape-after");
  qint64 escape_ns = -1;
  if (escape_at > 0 && escape_at + 1 < args.size()) {
    QTimer::singleShot(args[escape_at + 1].toInt(), &window, [&] {
      escape_ns = clock.nsecsElapsed();
      QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QApplication::sendEvent(&window, &escape);
    });
  }
  window.search();
  while (window.searching()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  const qint64 search_end = clock.nsecsElapsed();
  // The rows on screen: the view lays itself out for the new rows and paints.
  QTreeView* view = window.result_view();
  view->doItemsLayout();
  view->viewport()->repaint();
  QApplication::processEvents();
  const qint64 shown = clock.nsecsElapsed();
  controls.status->removeEventFilter(&paints);

  // Repaints during the search, and the longest stretch without one,
  // counted from the click to the search's end.
  std::vector<qint64> marks{0};
  for (qint64 t : paints.paints_ns)
    if (t <= search_end) marks.push_back(t);
  const size_t repaints = marks.size() - 1;
  marks.push_back(search_end);
  qint64 longest = 0;
  for (size_t i = 1; i < marks.size(); ++i) longest = std::max(longest, marks[i] - marks[i - 1]);

  const kav::Catalogue& catalogue = window.catalogue();
  const int rows = catalogue.table.row_count();
  const size_t texts = cell_text_bytes(catalogue.table);
  const long full_peak = peak_kib();
  const double beyond =
      rows ? (double(full_peak - empty_peak) * 1024.0 - double(texts)) / rows : 0.0;
  std::fprintf(stderr,
               "window-bench: rows=%d files=%llu search_ms=%.1f shown_ms=%.1f repaints=%zu "
               "longest_without_repaint_ms=%.1f peak_empty_kib=%ld peak_full_kib=%ld "
               "cell_text_bytes=%zu table_bytes=%zu bytes_per_row_beyond_texts=%.1f stop_ms=%.1f\n",
               rows, static_cast<unsigned long long>(catalogue.totals.files), search_end / 1e6,
               shown / 1e6, repaints, longest / 1e6, empty_peak, full_peak, texts,
               catalogue.table.memory_bytes(), beyond,
               escape_ns < 0 ? -1.0 : (search_end - escape_ns) / 1e6);
  return 0;
}
