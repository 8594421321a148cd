// Find Duplicates in the window on a large checked library: the time from
// the command to the view painted, each way, and what the view adds to the
// heap, beside the core's grouping alone.
//
//   QT_QPA_PLATFORM=offscreen window-duplicates-bench FOLDER --cache FILE [ROUNDS]
//
// The cache should hold every file's check already (kavelmund-list FOLDER
// --cache FILE --check, run twice some seconds apart so that the entries are
// believed), so that the same audio reads no file. Prints one line of
// name=value pairs (medians of ROUNDS, in ms) to standard error.
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTreeView>
#include <algorithm>
#include <array>
#include <cstdio>
#include <malloc.h>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/result_model.h"
#include "list_actions/duplicates.h"

namespace {

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2];
}

size_t heap_bytes() { return mallinfo2().uordblks; }

// The rows, their checks and durations: what grouping reads and writes.
kav::Catalogue copy_of(const kav::Catalogue& from) {
  kav::Catalogue copy;
  copy.options = from.options;
  std::array<std::string_view, kav::kColumnCount> cells;
  for (int row = 0; row < from.table.row_count(); ++row) {
    for (kav::Column column : kav::kAllColumns) cells[kav::index_of(column)] = from.table.cell(row, column);
    const int added = copy.table.add_row(cells);
    copy.table.set_duration_ms(added, from.table.duration_ms(row));
    copy.table.set_report(added, from.table.report(row));
  }
  return copy;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const QStringList args = application.arguments();
  const qsizetype cache_at = args.indexOf("--cache");
  if (args.size() < 4 || args[1].startsWith("-") || cache_at < 0 || cache_at + 1 >= args.size()) {
    std::fprintf(stderr, "usage: window-duplicates-bench FOLDER --cache FILE [ROUNDS]\n");
    return 2;
  }
  const int rounds = args.size() > 4 ? std::max(1, args[4].toInt()) : 5;
  kav::WindowServices services;
  const std::string file = args[cache_at + 1].toStdString();
  services.cache_file = [file] { return file; };
  kav::Settings settings = kav::default_settings();
  settings.follow_changes = false;
  kav::MainWindow window(settings, services);
  window.controls().folder->setText(args[1]);
  window.show();
  window.search();
  while (window.searching()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  QTreeView* view = window.result_view();
  const auto* model = qobject_cast<const kav::ResultModel*>(view->model());
  const kav::Catalogue& catalogue = window.catalogue();
  const int rows = catalogue.table.row_count();
  const size_t unchecked = kav::rows_to_check(catalogue).size();
  std::vector<int> all(static_cast<size_t>(rows));
  for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);

  QElapsedTimer clock;
  std::vector<double> find_audio, find_song, view_audio, view_song, leave, mark, reorder, count;
  size_t groups_audio = 0, groups_song = 0, files_audio = 0, files_song = 0;
  long heap_growth = 0;
  for (int round = 0; round < rounds; ++round) {
    clock.start();
    const kav::DuplicateGroups audio = kav::find_duplicates(catalogue, all, kav::DuplicateWay::audio);
    find_audio.push_back(clock.nsecsElapsed() / 1e6);
    clock.start();
    const kav::DuplicateGroups song = kav::find_duplicates(catalogue, all, kav::DuplicateWay::song);
    find_song.push_back(clock.nsecsElapsed() / 1e6);
    {
      // The view's own steps on a copy of the rows.
      kav::Catalogue copy = copy_of(catalogue);
      clock.start();
      kav::mark_groups(copy, audio);
      mark.push_back(clock.nsecsElapsed() / 1e6);
      clock.start();
      copy.table.reorder(kav::groups_first_order(rows, audio));
      reorder.push_back(clock.nsecsElapsed() / 1e6);
      clock.start();
      const kav::GroupedRows counted = kav::grouped_rows(copy);
      count.push_back(clock.nsecsElapsed() / 1e6);
      if (counted.rows.size() != audio.rows.size()) std::fprintf(stderr, "window-duplicates-bench: counts differ\n");
    }
    groups_audio = audio.sizes.size();
    files_audio = audio.rows.size();
    groups_song = song.sizes.size();
    files_song = song.rows.size();

    for (const char* way : {"audio", "song"}) {
      const size_t heap_before = heap_bytes();
      clock.start();
      window.findChild<QAction*>(QString("command duplicates ") + way)->trigger();
      // Shown, or none found: the command is done once nothing runs.
      QAction* search = window.findChild<QAction*>("command search");
      while (!model->duplicates_way() && !search->isEnabled())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
      QApplication::processEvents();
      if (!model->duplicates_way()) {
        std::fprintf(stderr, "window-duplicates-bench: no duplicates the %s way\n", way);
        return 1;
      }
      view->doItemsLayout();
      view->viewport()->repaint();
      QApplication::processEvents();
      (way[0] == 'a' ? view_audio : view_song).push_back(clock.nsecsElapsed() / 1e6);
      if (way[0] == 'a') heap_growth = std::max(heap_growth, static_cast<long>(heap_bytes() - heap_before));
      clock.start();
      window.findChild<QAction*>("command leave duplicates")->trigger();
      view->doItemsLayout();
      view->viewport()->repaint();
      QApplication::processEvents();
      leave.push_back(clock.nsecsElapsed() / 1e6);
    }
  }
  std::fprintf(stderr,
               "window-duplicates-bench: rows=%d unchecked=%zu groups_audio=%zu files_audio=%zu "
               "groups_song=%zu files_song=%zu find_audio_ms=%.1f find_song_ms=%.1f view_audio_ms=%.1f "
               "view_song_ms=%.1f leave_ms=%.1f heap_growth_audio_kib=%ld mark_ms=%.1f reorder_ms=%.1f count_ms=%.1f\n",
               rows, unchecked, groups_audio, files_audio, groups_song, files_song, median(find_audio),
               median(find_song), median(view_audio), median(view_song), median(leave), heap_growth / 1024, median(mark), median(reorder), median(count));
  return 0;
}
