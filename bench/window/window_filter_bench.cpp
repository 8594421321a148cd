// The filter on a large table: from a keystroke until the view has painted
// the rows it keeps, for the window's own filter (the model asks the core
// for the rows) and, side by side, for a QSortFilterProxyModel over the same
// model, which is what Qt offers for the same job.
//
//   QT_QPA_PLATFORM=offscreen window-filter-bench [ROWS] [ROUNDS]
//
// Each round types "d", "r", "e" (one keystroke each: the filter narrows)
// and then clears the text (every row back). Prints the median of ROUNDS
// per step, in ms, to standard error as name=value pairs.
#include <QApplication>
#include <QElapsedTimer>
#include <QSortFilterProxyModel>
#include <QTreeView>
#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "app/result_model.h"
#include "app/result_view.h"
#include "catalogue/cell_formats.h"
#include "common/genres.h"

namespace {

using kav::Catalogue;
using kav::Column;

std::string word(std::mt19937& rng) {
  static const char* const parts[] = {"love", "Night", "rain", "\xc3\x9c" "ber", "dance", "BLUE",
                                      "heart", "fire", "Sun", "road", "\xc3\xa9" "lan", "moon",
                                      "dream", "Zero"};
  std::string w = parts[rng() % std::size(parts)];
  w += ' ';
  w += parts[rng() % std::size(parts)];
  w += ' ' + std::to_string(rng() % 1000);
  return w;
}

// Rows as a file-mode search of a large library writes them.
Catalogue filled(int rows) {
  Catalogue c;
  std::mt19937 rng(1234);
  std::array<std::string, kav::kColumnCount> cells;
  std::array<std::string_view, kav::kColumnCount> views;
  const auto at = [&](Column column) -> std::string& {
    return cells[static_cast<size_t>(kav::index_of(column))];
  };
  for (int i = 0; i < rows; ++i) {
    const uint64_t bytes = 100000 + rng() % 20000000;
    at(Column::FileName) = word(rng) + ".mp3";
    at(Column::Bytes) = kav::bytes_text(bytes, c.options);
    at(Column::Duration) = kav::duration_text(bytes / 16000, c.options);
    at(Column::MpegLayer) = "MPEG1 layer 3";
    at(Column::Kbps) = std::to_string(32 * (1 + rng() % 10));
    at(Column::Mode) = "Joint Stereo";
    at(Column::KHz) = kav::frequency_text(44100);
    at(Column::Title) = word(rng);
    at(Column::Artist) = word(rng);
    at(Column::Album) = word(rng);
    at(Column::Year) = std::to_string(1960 + rng() % 60);
    at(Column::Comment) = "";
    at(Column::Genre) = kav::genre_name(static_cast<uint32_t>(rng() % 80));
    at(Column::Path) = "/music/" + word(rng);
    at(Column::Label) = "DISC";
    for (size_t k = 0; k < cells.size(); ++k) views[k] = cells[k];
    c.table.add_row(views);
    c.totals.files++;
  }
  return c;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Times each step of a round: the change, then a paint of the view.
std::vector<std::vector<double>> rounds(QTreeView& view, int count,
                                        const std::vector<std::function<void()>>& steps) {
  std::vector<std::vector<double>> ms(steps.size());
  for (int r = 0; r < count; ++r) {
    for (size_t s = 0; s < steps.size(); ++s) {
      QElapsedTimer clock;
      clock.start();
      steps[s]();
      view.viewport()->repaint();
      ms[s].push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
    }
  }
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
  const int count = argc > 2 ? std::atoi(argv[2]) : 9;
  const char* const typed[] = {"d", "dr", "dre", ""};

  QWidget window;
  window.resize(900, 600);
  kav::ResultModel model(filled(rows));
  QTreeView* view = kav::create_result_view(window, model);
  view->setGeometry(0, 0, 900, 600);
  window.show();
  application.processEvents();

  std::vector<std::function<void()>> own;
  for (const char* text : typed) own.push_back([&model, text] { model.set_filter({text, std::nullopt}); });
  const auto own_ms = rounds(*view, count, own);
  int kept = 0;
  model.set_filter({"dre", std::nullopt});
  kept = model.rowCount();
  model.set_filter({});

  // The same model shown through Qt's proxy, filtering any column.
  QSortFilterProxyModel proxy;
  proxy.setSourceModel(&model);
  proxy.setFilterKeyColumn(-1);
  proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
  view->setModel(&proxy);
  std::vector<std::function<void()>> qt;
  for (const char* text : typed)
    qt.push_back([&proxy, text] { proxy.setFilterFixedString(QString::fromUtf8(text)); });
  const auto qt_ms = rounds(*view, count, qt);
  proxy.setFilterFixedString(QStringLiteral("dre"));
  const int proxy_kept = proxy.rowCount();

  std::fprintf(stderr, "rows=%d rounds=%d kept_dre=%d proxy_kept_dre=%d", rows, count, kept,
               proxy_kept);
  const char* const names[] = {"d", "dr", "dre", "clear"};
  for (size_t s = 0; s < std::size(names); ++s)
    std::fprintf(stderr, " own_%s_ms=%.1f proxy_%s_ms=%.1f", names[s], median(own_ms[s]), names[s],
                 median(qt_ms[s]));
  std::fprintf(stderr, "\n");
  view->setModel(&model);
  return 0;
}
