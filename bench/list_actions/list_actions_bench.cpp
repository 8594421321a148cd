// Sorting, removing and saving on large tables, against the time to fill
// the table; and each list format, written into memory and saved to a file,
// beside the custom list.
//   list_actions_bench --benchmark_filter=. --benchmark_min_time=0.5
// The save writes into $TMPDIR (default /tmp).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue/cell_formats.h"
#include "bench/support/synthetic_catalogue.h"
#include "export/cell_values.h"
#include "export/export.h"
#include "export/formats.h"
#include "export/json_text.h"
#include "list_actions/filter.h"
#include "list_actions/follow_update.h"
#include "list_actions/remove.h"
#include "list_actions/row_totals.h"
#include "list_actions/sort.h"

#ifdef KAV_BENCH_NLOHMANN
#include <charconv>
#include <nlohmann/json.hpp>
#endif

namespace {

using kav::Catalogue;
using kav::Column;

using kav::bench::synthetic_catalogue;

void BM_Fill(benchmark::State& state) {
  for (auto _ : state) {
    Catalogue c = synthetic_catalogue(static_cast<int>(state.range(0)));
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
  Catalogue c = synthetic_catalogue(static_cast<int>(state.range(0)));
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

// The rows in albums of ten files, as a library's are.
Catalogue in_albums(Catalogue c) {
  for (int row = 0; row < c.table.row_count(); ++row)
    c.table.set_cell(row, Column::Path, "/music/album " + std::to_string(row / 10));
  return c;
}

// A keystroke of the filter in the core: the rows kept, then the totals of
// those shown, as the window's status field sums them. The table is sorted
// by Title first, so that its rows' texts lie all over memory, and its
// folders are albums of ten (their paths shared texts), as a library's are.
void BM_FilterKey(benchmark::State& state) {
  Catalogue c = in_albums(synthetic_catalogue(static_cast<int>(state.range(0))));
  kav::sort_rows(c, Column::Title, true);
  const char* const needle = state.range(1) == 0 ? "a" : "da";
  size_t kept = 0;
  for (auto _ : state) {
    const std::vector<int> rows = kav::matching_rows(c.table, {needle, std::nullopt});
    benchmark::DoNotOptimize(kav::totals_of_rows(c, rows));
    kept = rows.size();
  }
  state.counters["kept"] = static_cast<double>(kept);
}

// Times the update of a table made by `listed` and sorted by Title with the
// fresh rows of the scopes. The table and its places are made and dropped
// outside the timed part; with `places_made`, the fresh rows' places too,
// as on the update's own thread in the window.
void time_follow(benchmark::State& state, const std::function<Catalogue()>& listed_rows, const Catalogue& fresh,
                 const std::vector<kav::FolderScope>& scopes, bool places_made) {
  kav::SortState sort;
  sort.ordered_by = Column::Title;
  std::unique_ptr<Catalogue> cat;
  std::unique_ptr<kav::ListedPlaces> listed;
  for (auto _ : state) {
    state.PauseTiming();
    cat.reset();
    listed.reset();
    cat = std::make_unique<Catalogue>(listed_rows());
    kav::sort_rows(*cat, Column::Title, true);
    listed = std::make_unique<kav::ListedPlaces>(kav::listed_places(*cat));
    kav::FreshPlaces places;
    if (places_made) places = kav::FreshPlaces(fresh, scopes);
    state.ResumeTiming();
    const kav::FollowUpdate update = places_made
                                         ? kav::apply_rescan(*cat, sort, fresh, std::move(places), scopes, *listed)
                                         : kav::apply_rescan(*cat, sort, fresh, scopes, *listed);
    benchmark::DoNotOptimize(update.counts.changed);
  }
}

// One folder of a large sorted table searched again while following the
// disk: its rows found again, one of them changed, one new.
void BM_FollowOneFolder(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  Catalogue base = synthetic_catalogue(rows);
  kav::sort_rows(base, Column::Title, true);
  const std::string folder(base.table.cell(0, Column::Path));
  Catalogue fresh;
  std::array<std::string_view, kav::kColumnCount> cells;
  for (int row = 0; row < base.table.row_count(); ++row) {
    if (base.table.cell(row, Column::Path) != folder) continue;
    for (const Column column : kav::kAllColumns) cells[static_cast<size_t>(kav::index_of(column))] = base.table.cell(row, column);
    fresh.table.add_row(cells);
  }
  fresh.table.set_cell(0, Column::Title, "retagged");
  cells[static_cast<size_t>(kav::index_of(Column::FileName))] = "new file.mp3";
  fresh.table.add_row(cells);
  time_follow(state, [rows] { return synthetic_catalogue(rows); }, fresh, {{folder, false}}, false);
}
BENCHMARK(BM_FollowOneFolder)->Arg(100000)->Iterations(5)->Unit(benchmark::kMillisecond);

// The whole tree searched again (after the kernel lost events), every row
// found again as it was but one retagged. With the second argument 1, what
// the window's thread does (the fresh rows' places made beforehand); with
// 0, the whole update.
void BM_FollowWholeTree(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  Catalogue fresh = in_albums(synthetic_catalogue(rows));
  fresh.table.set_cell(0, Column::Title, "retagged");
  time_follow(state, [rows] { return in_albums(synthetic_catalogue(rows)); }, fresh, {{fresh.scan.root, true}},
              state.range(1) != 0);
}
BENCHMARK(BM_FollowWholeTree)->Args({100000, 0})->Args({100000, 1})->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_RemoveHalf(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Catalogue c = synthetic_catalogue(static_cast<int>(state.range(0)));
    const std::vector<int> rows = half_of_rows(c);
    state.ResumeTiming();
    kav::remove_rows(c, rows);
    benchmark::DoNotOptimize(c.totals.bytes);
  }
  state.SetComplexityN(state.range(0));
}

// Saves the list of every row to a real file in $TMPDIR (default /tmp) at
// each iteration, through the same save the window uses.
void save_repeatedly(benchmark::State& state, const kav::ListOptions& options) {
  const Catalogue c = synthetic_catalogue(static_cast<int>(state.range(0)));
  const char* tmp = std::getenv("TMPDIR");
  const std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/list_actions_bench." +
                           std::to_string(getpid()) + std::string(kav::format_info(options.format).extension);
  for (auto _ : state) {
    const kav::ListOutcome result = kav::export_list(c, options, path);
    if (!result.saved) {
      state.SkipWithError(std::strerror(result.error));
      break;
    }
  }
  std::remove(path.c_str());
  state.SetComplexityN(state.range(0));
}

// The whole custom list of every row, with header and totals lines.
void BM_Save(benchmark::State& state) {
  kav::ListOptions options;
  options.columns = "1,2,3,5,6,8,9,10,11,15";
  options.separator = ";";
  options.header = true;
  options.totals = true;
  save_repeatedly(state, options);
}

// The bytes of each format over every row, into memory: what the formats
// cost beyond the writing to disk, which is the same for all of them.
const kav::ListLayout& bench_layout() {
  static const kav::ListLayout layout = kav::make_layout({"1,2,3,5,6,8,9,10,11,14,15", ";", true, false});
  return layout;
}

template <class Write>
void write_format(benchmark::State& state, Write write) {
  const Catalogue c = synthetic_catalogue(static_cast<int>(state.range(0)));
  const std::vector<int> rows = kav::table_order(c.table);
  size_t bytes = 0;
  const kav::ListSink sink = [&](std::string_view chunk) {
    bytes += chunk.size();
    benchmark::DoNotOptimize(chunk.data());
    return true;
  };
  for (auto _ : state) {
    bytes = 0;
    write(c, rows, sink);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.SetComplexityN(state.range(0));
}

void BM_WriteText(benchmark::State& state) {
  write_format(state, [](const Catalogue& c, const std::vector<int>&, const kav::ListSink& sink) {
    kav::write_list_chunks(c, bench_layout(), sink);
  });
}
void BM_WriteCsv(benchmark::State& state) {
  write_format(state, [](const Catalogue& c, const std::vector<int>& rows, const kav::ListSink& sink) {
    kav::write_csv_chunks(c, bench_layout(), {}, rows, sink);
  });
}
void BM_WriteJsonLines(benchmark::State& state) {
  write_format(state, [](const Catalogue& c, const std::vector<int>& rows, const kav::ListSink& sink) {
    kav::write_json_lines_chunks(c, bench_layout(), rows, sink);
  });
}
void BM_WritePlaylist(benchmark::State& state) {
  const kav::PlaylistPlaces places{"/music", "/music", "/", kav::PlaylistPaths::Relative};
  write_format(state, [&](const Catalogue& c, const std::vector<int>& rows, const kav::ListSink& sink) {
    kav::write_playlist_chunks(c, places, rows, sink);
  });
}

#ifdef KAV_BENCH_NLOHMANN
// The same records built as nlohmann::ordered_json objects and dumped: the
// library's cost against the hand-written writer above.
void BM_WriteJsonLinesNlohmann(benchmark::State& state) {
  write_format(state, [](const Catalogue& c, const std::vector<int>& rows, const kav::ListSink& sink) {
    std::vector<Column> columns;
    for (const kav::ListEntry entry : bench_layout().entries)
      if (entry) columns.push_back(*entry);
    kav::ChunkBuffer out(sink);
    std::string number;
    for (const int r : rows) {
      nlohmann::ordered_json record = nlohmann::ordered_json::object();
      for (const Column column : columns) {
        const std::string key(kav::record_key(column, false));
        const std::string_view cell = c.table.cell(r, column);
        const kav::NumberForm form = kav::number_form(column, false);
        number.clear();
        if (form != kav::NumberForm::None && cell.empty()) {
          record[key] = nullptr;
        } else if (kav::append_number(number, form, cell, c.options)) {
          if (form == kav::NumberForm::Decimal) {
            double value = 0;
            std::from_chars(number.data(), number.data() + number.size(), value);
            record[key] = value;
          } else {
            uint64_t value = 0;
            std::from_chars(number.data(), number.data() + number.size(), value);
            record[key] = value;
          }
        } else {
          bool valid = true;
          for (size_t i = 0; i < cell.size() && valid;) {
            const size_t n = kav::utf8_char_length(cell.substr(i));
            valid = n > 0;
            i += n;
          }
          record[key] = std::string(cell);
          if (!valid) {
            std::string b64;
            kav::append_base64(b64, cell);
            record[key + "_b64"] = b64;
          }
        }
      }
      out.text += record.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
      out.text.push_back('\n');
      out.pass_on_if_full();
    }
    out.finish();
  });
}
#endif

// Each format through the same save the window uses, to a real file.
void save_format(benchmark::State& state, kav::ListFormat format) {
  kav::ListOptions options;
  options.columns = "1,2,3,5,6,8,9,10,11,14,15";
  options.separator = ";";
  options.header = true;
  options.format = format;
  save_repeatedly(state, options);
}
void BM_SaveText(benchmark::State& state) { save_format(state, kav::ListFormat::Text); }
void BM_SaveCsv(benchmark::State& state) { save_format(state, kav::ListFormat::Csv); }
void BM_SaveJsonLines(benchmark::State& state) { save_format(state, kav::ListFormat::JsonLines); }
void BM_SavePlaylist(benchmark::State& state) { save_format(state, kav::ListFormat::M3u8); }

#define FORMAT_ROWS ->Arg(100000)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_WriteText) FORMAT_ROWS;
BENCHMARK(BM_WriteCsv) FORMAT_ROWS;
BENCHMARK(BM_WriteJsonLines) FORMAT_ROWS;
BENCHMARK(BM_WritePlaylist) FORMAT_ROWS;
#ifdef KAV_BENCH_NLOHMANN
BENCHMARK(BM_WriteJsonLinesNlohmann) FORMAT_ROWS;
#endif
BENCHMARK(BM_SaveText) FORMAT_ROWS;
BENCHMARK(BM_SaveCsv) FORMAT_ROWS;
BENCHMARK(BM_SaveJsonLines) FORMAT_ROWS;
BENCHMARK(BM_SavePlaylist) FORMAT_ROWS;

#define ROWS ->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Complexity()
BENCHMARK(BM_Fill) ROWS;
BENCHMARK(BM_SortTitle) ROWS;
BENCHMARK(BM_SortBytes) ROWS;
BENCHMARK(BM_SortGenre) ROWS;
BENCHMARK(BM_RemoveHalf) ROWS;
BENCHMARK(BM_FilterKey)->Args({1000000, 0})->Args({1000000, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save) ROWS;

}  // namespace

BENCHMARK_MAIN();
