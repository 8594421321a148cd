// The filter on a large table: from a keystroke until the view has painted
// the rows it keeps, for the window's own filter (the model asks the core
// for the rows) and, side by side, for a QSortFilterProxyModel over the same
// model, which is what Qt offers for the same job.
//
//   QT_QPA_PLATFORM=offscreen window-filter-bench [ROWS] [ROUNDS] [own]
//
// With "own" the proxy is left out (at a million rows it takes minutes).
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
#include "bench/support/synthetic_catalogue.h"

namespace {

using kav::Catalogue;
using kav::Column;

using kav::bench::synthetic_catalogue;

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
  kav::ResultModel model(synthetic_catalogue(rows));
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

  const bool own_only = argc > 3 && std::string(argv[3]) == "own";
  if (own_only) {
    std::fprintf(stderr, "rows=%d rounds=%d kept_dre=%d", rows, count, kept);
    const char* const names[] = {"d", "dr", "dre", "clear"};
    for (size_t s = 0; s < std::size(names); ++s) std::fprintf(stderr, " own_%s_ms=%.1f", names[s], median(own_ms[s]));
    std::fprintf(stderr, "\n");
    return 0;
  }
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
