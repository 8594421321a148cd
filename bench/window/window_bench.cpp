// The window searching a folder until its rows are shown, timed in the
// process and fit for hyperfine, with what a user would see meanwhile: how
// often the progress in the status field was repainted, and the longest
// wait between two repaints. Also the peak memory before the search (the
// empty window) and after the rows are shown, and the bytes of the cell
// texts, so that the cost per row beyond its texts can be read off.
//
//   QT_QPA_PLATFORM=offscreen window-bench FOLDER [--folders] [--escape-after MS]
//       [--cache FILE] [--actions [--word WORD] [--remove N]]
//
// With --escape-after, Escape is pressed MS milliseconds into the search, and
// the time from that key to the search's end is reported as stop_ms.
// With --actions, what a user then does with the rows is timed too, each
// from the command until the view has painted, with this thread's CPU time
// beside it: header clicks (Title, Duration, Title again: descending),
// WORD (default "winter") typed into the filter a key at a time and taken
// back a key at a time, N rows (default 100 000) removed and the removal
// undone, once as one run of rows and once spread over the table; then the
// window closed (closeEvent, then destroyed).
// Runs with the default settings (no Kavelmund.ini is read or made). Prints
// one line of name=value pairs to standard error.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QKeyEvent>
#include <QTimer>
#include <QLineEdit>
#include <QTreeView>
#include <QItemSelectionModel>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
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

double thread_cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// One timed step: the command, then the events it posted (the view's
// layout and paint, as after a real click or key).
struct Timed {
  double wall_ms;
  double cpu_ms;
};

Timed timed(const std::function<void()>& step) {
  QElapsedTimer clock;
  clock.start();
  const double cpu = thread_cpu_ms();
  step();
  QApplication::processEvents();
  return {static_cast<double>(clock.nsecsElapsed()) / 1e6, thread_cpu_ms() - cpu};
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  // The nearest rank: of 5 keys the 95th percentile is the slowest.
  size_t rank = static_cast<size_t>(p * static_cast<double>(v.size()) + 0.999999);
  rank = std::clamp<size_t>(rank, 1, v.size());
  return v[rank - 1];
}

void print_step(const char* name, const Timed& t) {
  std::fprintf(stderr, " %s_ms=%.1f %s_cpu_ms=%.1f", name, t.wall_ms, name, t.cpu_ms);
}

void press(QWidget* target, int key, const QString& text = {}) {
  QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(target, &down);
  QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QApplication::sendEvent(target, &up);
}

// What a user does with the rows shown; prints name=value pairs.
void run_actions(std::unique_ptr<kav::MainWindow>& window, const QString& word, int remove) {
  QTreeView* view = window->result_view();
  QAbstractItemModel* model = view->model();
  const auto click = [&](kav::Column column) {
    return timed([&] { window->on_table_event({kav::TableEvent::Kind::HeaderClick, kav::index_of(column)}); });
  };
  print_step("sort_title", click(kav::Column::Title));
  print_step("sort_duration", click(kav::Column::Duration));
  print_step("sort_title_again", click(kav::Column::Title));

  // The filter: a key at a time, as typed.
  window->open_filter();
  QApplication::processEvents();
  QWidget* field = window->filter_bar().text;
  std::vector<double> typing, typing_cpu, erasing, erasing_cpu;
  std::vector<int> kept;
  for (const QChar letter : word) {
    const Timed t = timed([&] { press(field, letter.toUpper().unicode(), QString(letter)); });
    typing.push_back(t.wall_ms);
    typing_cpu.push_back(t.cpu_ms);
    kept.push_back(model->rowCount());
  }
  for (qsizetype i = 0; i < word.size(); ++i) {
    const Timed t = timed([&] { press(field, Qt::Key_Backspace); });
    erasing.push_back(t.wall_ms);
    erasing_cpu.push_back(t.cpu_ms);
  }
  std::fprintf(stderr, " filter_word=%s filter_keys=%zu", word.toUtf8().constData(), typing.size());
  for (size_t i = 0; i < typing.size(); ++i)
    std::fprintf(stderr, " filter_key%zu_ms=%.1f filter_key%zu_rows=%d", i + 1, typing[i], i + 1, kept[i]);
  std::fprintf(stderr,
               " filter_typing_p95_ms=%.1f filter_typing_cpu_p95_ms=%.1f filter_erasing_p95_ms=%.1f "
               "filter_erasing_cpu_p95_ms=%.1f rows_after_filter=%d",
               percentile(typing, 0.95), percentile(typing_cpu, 0.95), percentile(erasing, 0.95),
               percentile(erasing_cpu, 0.95), model->rowCount());

  // Removing rows and the undo, through the window's commands.
  auto* remove_command = window->findChild<QAction*>(QStringLiteral("command remove"));
  auto* undo_command = window->findChild<QAction*>(QStringLiteral("command undo"));
  const int rows = model->rowCount();
  const int count = std::min(remove, rows / 2);
  const int last_column = model->columnCount() - 1;
  QItemSelectionModel* selection = view->selectionModel();
  // One run from the table's middle.
  QItemSelection run;
  run.select(model->index(rows / 2 - count / 2, 0), model->index(rows / 2 - count / 2 + count - 1, last_column));
  selection->select(run, QItemSelectionModel::ClearAndSelect);
  QApplication::processEvents();
  print_step("remove_run", timed([&] { remove_command->trigger(); }));
  const int after_run = model->rowCount();
  print_step("undo_run", timed([&] { undo_command->trigger(); }));
  std::fprintf(stderr, " removed_run_rows=%d rows_after_undo_run=%d", rows - after_run, model->rowCount());
  // Rows spread over the whole table (every ninth of a million): as many
  // runs as rows.
  const int stride = std::max(1, rows / std::max(count, 1));
  QItemSelection spread;
  for (int i = 0; i < count; ++i)
    spread.select(model->index(i * stride, 0), model->index(i * stride, last_column));
  selection->select(spread, QItemSelectionModel::ClearAndSelect);
  QApplication::processEvents();
  print_step("remove_spread", timed([&] { remove_command->trigger(); }));
  const int after_spread = model->rowCount();
  print_step("undo_spread", timed([&] { undo_command->trigger(); }));
  std::fprintf(stderr, " removed_spread_rows=%d rows_after_undo_spread=%d", rows - after_spread,
               model->rowCount());

  // Closing: what the user waits for until the window is gone, then the
  // rest of its teardown.
  print_step("close", timed([&] { window->close(); }));
  print_step("destroy", timed([&] { window.reset(); }));
}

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
    std::fprintf(stderr,
                 "usage: window-bench FOLDER [--folders] [--escape-after MS] [--cache FILE] "
                 "[--actions [--word WORD] [--remove N]]\n");
    return 2;
  }
  // With --cache FILE, the search consults and fills that cache of analyses.
  kav::WindowServices services;
  const qsizetype cache_at = args.indexOf("--cache");
  if (cache_at > 0 && cache_at + 1 < args.size()) {
    const std::string file = args[cache_at + 1].toStdString();
    services.cache_file = [file] { return file; };
  }
  auto owned = std::make_unique<kav::MainWindow>(kav::default_settings(), services);
  kav::MainWindow& window = *owned;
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
  size_t over_100ms = 0;
  std::vector<std::pair<qint64, qint64>> gaps;  // length, start
  for (size_t i = 1; i < marks.size(); ++i) {
    longest = std::max(longest, marks[i] - marks[i - 1]);
    over_100ms += marks[i] - marks[i - 1] > 100'000'000;
    gaps.emplace_back(marks[i] - marks[i - 1], marks[i - 1]);
  }
  // Where the longest waits were: a stall in the middle of the search or
  // at its end (putting the rows in place) tell different stories.
  std::sort(gaps.rbegin(), gaps.rend());
  gaps.resize(std::min<size_t>(gaps.size(), 3));
  std::string longest_at;
  for (const auto& [length, start] : gaps) {
    if (!longest_at.empty()) longest_at += ',';
    longest_at.append(std::to_string(length / 1'000'000)).append("@").append(std::to_string(start / 1'000'000));
  }

  const kav::Catalogue& catalogue = window.catalogue();
  const int rows = catalogue.table.row_count();
  const size_t texts = cell_text_bytes(catalogue.table);
  const long full_peak = peak_kib();
  const double beyond =
      rows ? (double(full_peak - empty_peak) * 1024.0 - double(texts)) / rows : 0.0;
  std::fprintf(stderr,
               "window-bench: rows=%d files=%llu search_ms=%.1f shown_ms=%.1f repaints=%zu "
               "longest_without_repaint_ms=%.1f waits_over_100ms=%zu longest_waits_ms_at_ms=%s "
               "peak_empty_kib=%ld peak_full_kib=%ld "
               "cell_text_bytes=%zu table_bytes=%zu bytes_per_row_beyond_texts=%.1f stop_ms=%.1f\n",
               rows, static_cast<unsigned long long>(catalogue.totals.files), search_end / 1e6,
               shown / 1e6, repaints, longest / 1e6, over_100ms, longest_at.c_str(), empty_peak, full_peak, texts,
               catalogue.table.memory_bytes(), beyond,
               escape_ns < 0 ? -1.0 : (search_end - escape_ns) / 1e6);
  if (args.contains("--actions")) {
    const qsizetype word_at = args.indexOf("--word");
    const QString word = word_at > 0 && word_at + 1 < args.size() ? args[word_at + 1] : QStringLiteral("winter");
    const qsizetype remove_at = args.indexOf("--remove");
    const int remove = remove_at > 0 && remove_at + 1 < args.size() ? args[remove_at + 1].toInt() : 100000;
    std::fprintf(stderr, "window-bench:");
    run_actions(owned, word, remove);
    std::fprintf(stderr, "\n");
  }
  return 0;
}
