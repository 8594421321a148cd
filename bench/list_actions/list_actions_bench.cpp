// Sorting, removing and saving on large tables, against the time to fill
// the table.
//   list_actions_bench --benchmark_filter=. --benchmark_min_time=0.5
// The save writes into $TMPDIR (default /tmp).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue/cell_formats.h"
#include "common/genres.h"
#include "export/export.h"
#include "list_actions/remove.h"
#include "list_actions/sort.h"

namespace {

using kav::Catalogue;
using kav::Column;

std::string word(std::mt19937& rng) {
  static const char* const parts[] = {"love", "Night", "rain", "Über", "dance", "BLUE", "heart",
                                      "fire", "Sun", "road", "élan", "moon", "dream", "Zero"};
  std::string w = parts[rng() % std::size(parts)];
  w += ' ';
  w += parts[rng() % std::size(parts)];
  w += ' ' + std::to_string(rng() % 1000);
  return w;
}

// Rows as a file-mode search of a large library writes them, in random order.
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
    c.totals.bytes += bytes;
    c.totals.seconds += bytes / 16000;
  }
  return c;
}

void BM_Fill(benchmark::State& state) {
  for (auto _ : state) {
    Catalogue c = filled(static_cast<int>(state.range(0)));
    benchmark::DoNotOptimize(c.table.row_count());
  }
  state.SetComplexityN(state.range(0));
}

// Undoes a sort that started from the order of filling (new row i was row
// sorted[i]), so that every sort starts from the same shuffled table.
void restore(Catalogue& c, const kav::RowOrder& sorted) {
  std::vector<int> order(sorted.size());
  for (size_t i = 0; i < sorted.size(); ++i) order[static_cast<size_t>(sorted[i])] = static_cast<int>(i);
  c.table.reorder(order);
}

void sort_by(benchmark::State& state, Column column) {
  Catalogue c = filled(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    kav::SortState sort;
    const kav::RowOrder sorted = kav::on_header_click(c, sort, column);
    benchmark::DoNotOptimize(c.table.cell(0, Column::FileName).data());
    state.PauseTiming();
    restore(c, sorted);
    state.ResumeTiming();
  }
  state.SetComplexityN(state.range(0));
}

void BM_SortTitle(benchmark::State& state) { sort_by(state, Column::Title); }
void BM_SortBytes(benchmark::State& state) { sort_by(state, Column::Bytes); }
void BM_SortGenre(benchmark::State& state) { sort_by(state, Column::Genre); }

// Half the rows, scattered rather than in one block.
std::vector<int> half_of_rows(const Catalogue& c) {
  std::mt19937 rng(99);
  std::vector<int> rows(static_cast<size_t>(c.table.row_count()));
  for (int i = 0; i < c.table.row_count(); ++i) rows[static_cast<size_t>(i)] = i;
  std::shuffle(rows.begin(), rows.end(), rng);
  rows.resize(rows.size() / 2);
  std::sort(rows.begin(), rows.end());
  return rows;
}

void BM_RemoveHalf(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Catalogue c = filled(static_cast<int>(state.range(0)));
    const std::vector<int> rows = half_of_rows(c);
    state.ResumeTiming();
    kav::remove_rows(c, rows);
    benchmark::DoNotOptimize(c.totals.bytes);
  }
  state.SetComplexityN(state.range(0));
}

// The whole custom list of every row, with header and totals lines, through
// the same atomic save the window uses, to a real file.
void BM_Save(benchmark::State& state) {
  const Catalogue c = filled(static_cast<int>(state.range(0)));
  const char* tmp = std::getenv("TMPDIR");
  const std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/list_actions_bench." +
                           std::to_string(getpid()) + ".txt";
  kav::ExportOptions options;
  options.columns = "1,2,3,5,6,8,9,10,11,15";
  options.separator = ";";
  options.header = true;
  options.totals = true;
  for (auto _ : state) {
    const kav::ExportResult result = kav::export_list(c, options, path);
    if (!result.saved) {
      state.SkipWithError(result.message.c_str());
      break;
    }
  }
  std::remove(path.c_str());
  state.SetComplexityN(state.range(0));
}

#define ROWS ->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Complexity()
BENCHMARK(BM_Fill) ROWS;
BENCHMARK(BM_SortTitle) ROWS;
BENCHMARK(BM_SortBytes) ROWS;
BENCHMARK(BM_SortGenre) ROWS;
BENCHMARK(BM_RemoveHalf) ROWS;
BENCHMARK(BM_Save) ROWS;

}  // namespace

BENCHMARK_MAIN();
