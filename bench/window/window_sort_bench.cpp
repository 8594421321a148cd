// Header clicks in the window on a large table, from the click until the
// view has laid out and painted the sorted rows, with a selection of many
// runs of rows and a current row that must follow their rows.
//
//   QT_QPA_PLATFORM=offscreen window-sort-bench [ROWS] [ROUNDS] [SELECTION]
//
// SELECTION: "thirds" (every third row, each a run of its own: the worst
// case; the default), "all" (one run), or "few" (ten runs of ten rows).
//
// The rows come from empty files in a temporary folder and a stand-in
// analyzer that gives each file a title, a length and a size of its own, so
// the sort has real work to do. Prints one line of name=value pairs (the
// median of ROUNDS clicks, in ms) to standard error.
#include <QApplication>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTreeView>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <time.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/main_window.h"
#include "common/columns.h"

namespace {

// One per worker: the search runs several at once.
thread_local std::string g_title;

uint32_t hash_of(const char* text) {
  uint32_t h = 2166136261u;
  for (const char* p = text; *p; ++p) h = (h ^ static_cast<unsigned char>(*p)) * 16777619u;
  return h;
}

int32_t stub_create(xanalyzer_handle* handle) {
  *handle = 1;
  return 0;
}

int32_t stub_process(xanalyzer_handle, int, const char* name, xanalyze_facts* facts) {
  const uint32_t h = hash_of(name);
  g_title = "Title " + std::to_string(h % 100000);
  xanalyze_record* record = &facts->record;
  *record = xanalyze_record{};
  record->mpeg_version = 1;
  record->layer = 3;
  record->bitrate = 128000;
  record->sample_rate = 44100;
  record->channel_mode = XANALYZE_JOINT_STEREO;
  record->title = g_title.c_str();
  record->artist = "Artist";
  record->valid = 1;
  record->duration_ms = 2000 + h % 600000;
  return 0;
}

int32_t stub_delete(xanalyzer_handle) { return 0; }

const kav::AnalyzerApi kStub{stub_create, stub_process, stub_delete, nullptr};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  QTemporaryDir dir;
  if (!dir.isValid()) return 1;
  const std::string folder = QFile::encodeName(dir.path()).toStdString();
  for (int i = 0; i < rows; ++i) {
    const std::string name = folder + "/f" + std::to_string(i) + ".mp3";
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return 1;
    ::close(fd);
  }

  kav::Settings settings = kav::default_settings();
  settings.subdirectories = false;
  kav::WindowServices services;
  services.analyzer = &kStub;
  kav::MainWindow window(settings, services);
  window.controls().folder->setText(dir.path());
  window.show();
  window.search();
  // The search runs on a thread of its own; its rows arrive when it ends.
  while (window.searching()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  QTreeView* view = window.result_view();
  QAbstractItemModel* model = view->model();

  // The selection as asked; the current row mid-table.
  const std::string pattern = argc > 3 ? argv[3] : "thirds";
  const int last_column = model->columnCount() - 1;
  QItemSelection selection;
  if (pattern == "all") {
    selection.select(model->index(0, 0), model->index(model->rowCount() - 1, last_column));
  } else if (pattern == "few") {
    for (int run = 0; run < 10; ++run) {
      const int top = run * model->rowCount() / 10;
      selection.select(model->index(top, 0), model->index(top + 9, last_column));
    }
  } else {
    for (int row = 0; row < model->rowCount(); row += 3)
      selection.select(model->index(row, 0), model->index(row, last_column));
  }
  view->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
  view->selectionModel()->setCurrentIndex(model->index(model->rowCount() / 2, 0),
                                          QItemSelectionModel::NoUpdate);
  QApplication::processEvents();

  // CPU time of this thread too: on a shared machine it varies less than
  // the time on the clock.
  const auto cpu_ms = [] {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
  };
  const auto click = [&](int column, std::vector<double>& wall, std::vector<double>& cpu) {
    QElapsedTimer clock;
    clock.start();
    const double cpu_start = cpu_ms();
    window.on_table_event({kav::TableEvent::Kind::HeaderClick, column});
    // The paint comes as the view's posted update, as after a real click:
    // forcing one here would paint twice when the view also asks.
    QApplication::processEvents();
    cpu.push_back(cpu_ms() - cpu_start);
    wall.push_back(clock.nsecsElapsed() / 1e6);
  };
  const int kTitle = kav::index_of(kav::Column::Title);
  const int kDuration = kav::index_of(kav::Column::Duration);
  std::vector<double> title_ms, duration_ms, title_cpu_ms, duration_cpu_ms;
  for (int round = 0; round < rounds; ++round) {
    click(kTitle, title_ms, title_cpu_ms);
    click(kDuration, duration_ms, duration_cpu_ms);
  }
  // Counted by runs: asking for the selected rows one by one is quadratic.
  long long selected = 0;
  for (const QItemSelectionRange& range : view->selectionModel()->selection()) selected += range.height();
  std::fprintf(stderr,
               "window-sort-bench: rows=%d selected=%lld current=%d sort_title_ms=%.1f "
               "sort_duration_ms=%.1f sort_title_cpu_ms=%.1f sort_duration_cpu_ms=%.1f\n",
               model->rowCount(), selected, view->currentIndex().row(), median(title_ms),
               median(duration_ms), median(title_cpu_ms), median(duration_cpu_ms));
  return 0;
}
