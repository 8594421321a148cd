// The table filled with 100 000 formatted rows, and whole searches of a
// library against the analyzer alone over the same files.
//
//   catalogue-bench [--corpus DIR] [benchmark options]
// DIR defaults to $KAV_CORPUS; bench/make-library makes one.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "catalogue/cell_formats.h"
#include "catalogue/record_cells.h"
#include "catalogue/result_table.h"
#include "catalogue/search.h"

namespace {

// The library searched by every benchmark but BM_FillTable; main sets it from --corpus, or else
// $KAV_CORPUS, and stops with usage when both leave it empty.
std::string g_corpus;

// Each row is one reused Analysis with only the title changed, formatted as the table's cells. The
// byte count of all cell texts is zeroed first and then summed, so BM_FillTable can tell the
// table's own overhead from the text it holds.
void fill_table(kav::ResultTable& table, int rows, size_t* text_total) {
  const kav::DisplayOptions options;
  kav::Analysis r;
  r.mpeg_version = 1;
  r.layer = 3;
  r.bitrate = 192000;
  r.sample_rate = 44100;
  r.channel_mode = XANALYZE_JOINT_STEREO;
  r.genre = 17;
  *text_total = 0;
  for (int i = 0; i < rows; ++i) {
    const std::string title = "Song number " + std::to_string(i);
    r.title = title;
    r.artist = "Some Artist Name";
    r.album = "An Album of Moderate Length";
    r.year = "1999";
    r.comment = "";
    // For i = 25 the name is "05 - Song number 25.mp3", the size 3000925 bytes and the length 145
    // seconds.
    const std::array<std::string, kav::kColumnCount> texts = {
        "0" + std::to_string(i % 20) + " - " + title + ".mp3",
        kav::bytes_text(3000000 + static_cast<uint64_t>(i) * 37, options),
        kav::duration_text(120 + static_cast<uint64_t>(i % 300), options),
        kav::mpeg_text(r),
        kav::kbps_text(r),
        kav::channel_text(r),
        kav::frequency_text(r.sample_rate),
        kav::tag_cell(r.title),
        kav::tag_cell(r.artist),
        kav::tag_cell(r.album),
        kav::tag_cell(r.year),
        kav::tag_cell(r.comment),
        kav::genre_cell(r),
        "/home/someone/Music/Some Artist Name/An Album of Moderate Length",
        "MUSIC",
    };
    // Views into texts, which lasts only for this pass of the loop.
    std::array<std::string_view, kav::kColumnCount> cells;
    for (int c = 0; c < kav::kColumnCount; ++c) {
      cells[c] = texts[c];
      *text_total += texts[c].size();
    }
    table.add_row(cells);
  }
}

// Each iteration fills a fresh table. The counters come from the last one: the text bytes per row,
// and what memory_bytes reports beyond those texts, per row.
void BM_FillTable(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  size_t texts = 0;
  size_t held = 0;
  for (auto _ : state) {
    kav::ResultTable table;
    fill_table(table, rows, &texts);
    held = table.memory_bytes();
    benchmark::DoNotOptimize(table.row_count());
  }
  state.SetItemsProcessed(state.iterations() * rows);
  state.counters["text_bytes_per_row"] = static_cast<double>(texts) / rows;
  state.counters["bytes_per_row_beyond_texts"] =
      (static_cast<double>(held) - static_cast<double>(texts)) / rows;
}
BENCHMARK(BM_FillTable)->Arg(100000)->Unit(benchmark::kMillisecond);

#ifdef KAV_HAVE_XANALYZE

// range(0) picks folder mode, the request's fourth field: main registers Arg 0 as file mode and
// Arg 1 as folder mode. Items per second are set by main's wrappers, which know the candidate
// count.
void BM_Search(benchmark::State& state) {
  kav::ScanRequest request{g_corpus, true, true, state.range(0) != 0};
  uint64_t files = 0;
  for (auto _ : state) {
    kav::Catalogue catalogue;
    const kav::SearchResult result =
        kav::run_search(catalogue, request, kav::real_analyzer());
    if (!result.ok) {
      state.SkipWithError("the search did not run");
      return;
    }
    files = catalogue.totals.files;
    benchmark::DoNotOptimize(catalogue.table.row_count());
  }
  state.counters["files_listed"] = static_cast<double>(files);
}

// A function-local list, because note_path is handed over as a plain function pointer and has
// nowhere else to put what it finds.
std::vector<std::string>& candidates() {
  static std::vector<std::string> paths;
  return paths;
}

// The candidate's full path, from its open folder.
int32_t note_path(xanalyzer_handle, int dirfd, const char* name, xanalyze_facts*) {
  char folder[4096];
  // Under Linux this link names the folder that the descriptor has open. readlink writes no
  // terminating NUL, so n is the length.
  const std::string link = "/proc/self/fd/" + std::to_string(dirfd);
  const ssize_t n = readlink(link.c_str(), folder, sizeof folder);
  if (n > 0) candidates().push_back(std::string(folder, static_cast<size_t>(n)) + "/" + name);
  // Every file is answered as not MPEG: only its path is wanted, and no analysis is done.
  return XANALYZE_ERR_NOT_MPEG;
}

// Reports success with the nonzero handle 1 and creates no analyzer, so no_release has nothing to
// free.
int32_t no_instance(xanalyzer_handle* handle) {
  *handle = 1;
  return 0;
}
int32_t no_release(xanalyzer_handle) { return 0; }

// The same files the search offers, found by a search whose analyzer only
// notes them.
const std::vector<std::string>& corpus_files() {
  // The walk runs once; later calls reuse the list that note_path filled.
  if (candidates().empty()) {
    static constexpr kav::AnalyzerApi noter{no_instance, note_path, no_release, nullptr};
    kav::Catalogue catalogue;
    kav::scan(catalogue, {g_corpus, true, true, false}, noter, 1);
  }
  return candidates();
}

// Times the analyzer alone on the found paths, with no walk and no catalogue. A file counts as
// accepted when the call succeeds, the record is valid and it lasts more than one second.
void BM_AnalyzerAlone(benchmark::State& state) {
  const std::vector<std::string>& files = corpus_files();
  for (auto _ : state) {
    xanalyzer_handle handle = 0;
    xanalyzer_new(&handle);
    xanalyze_record record;
    uint64_t accepted = 0;
    for (const std::string& path : files)
      if (xanalyzer_process_file(handle, path.c_str(), &record, 0, 0, 4) == 0 && record.valid &&
          record.duration_ms > 1000)
        ++accepted;
    xanalyzer_delete(handle);
    benchmark::DoNotOptimize(accepted);
  }
  state.counters["files"] = static_cast<double>(files.size());
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(files.size()));
}

// Every file is refused, so the time is the walk plus one analyzer call per candidate.
void BM_WalkOnly(benchmark::State& state) {
  static constexpr kav::AnalyzerApi refuse_all{
      no_instance,
      [](xanalyzer_handle, int, const char*, xanalyze_facts*) -> int32_t {
        return XANALYZE_ERR_NOT_MPEG;
      },
      no_release, nullptr};
  for (auto _ : state) {
    kav::Catalogue catalogue;
    kav::scan(catalogue, {g_corpus, true, true, state.range(0) != 0}, refuse_all, 1);
  }
}

#endif

}  // namespace

int main(int argc, char** argv) {
  const char* env = std::getenv("KAV_CORPUS");
  g_corpus = env ? env : "";
  std::vector<char*> args;
  // --corpus and its folder are taken out of args so that benchmark::Initialize never sees them.
  // argv[0] stays first. A trailing --corpus with no folder is passed on.
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--corpus") == 0 && i + 1 < argc) {
      g_corpus = argv[++i];
      continue;
    }
    args.push_back(argv[i]);
  }
  if (g_corpus.empty()) {
    std::fprintf(stderr, "usage: catalogue-bench --corpus DIR [benchmark options] (or KAV_CORPUS=DIR)\n");
    return 2;
  }
#ifdef KAV_HAVE_XANALYZE
  // Items are candidate files: the library's size is known only after a walk.
  const auto files = static_cast<int64_t>(corpus_files().size());
  // The walk in corpus_files runs here, before timing starts, so files is known and the cached
  // list is ready for BM_AnalyzerAlone.
  benchmark::RegisterBenchmark("BM_Search/file_mode", [files](benchmark::State& s) {
    BM_Search(s);
    s.SetItemsProcessed(s.iterations() * files);
  })->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("BM_Search/folder_mode", [files](benchmark::State& s) {
    BM_Search(s);
    s.SetItemsProcessed(s.iterations() * files);
  })->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("BM_AnalyzerAlone", BM_AnalyzerAlone)
      ->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("BM_WalkOnly", BM_WalkOnly)->Arg(0)->Unit(benchmark::kMillisecond)
      ->UseRealTime();
#endif
  // Initialize gets the count by pointer, because it removes the flags it recognises.
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
