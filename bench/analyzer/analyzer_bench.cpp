// analyzer-bench [LIBRARY] [benchmark options]
//
// Times, over every candidate file of a music library (name ending in .mp3
// in any case, no dot-folder on the way; LIBRARY or else $KAV_CORPUS, as
// bench/make-library makes one), in one run and with a warm cache:
//   read_floor  open, read the first 64 KiB and the last 128 bytes, close
//   xanalyze    xanalyzer_process_file
//   taglib      TagLib::FileRef with average audio properties, tag and length read
// and prints files per second and each one's cost relative to the floor.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <taglib/fileref.h>
#include <taglib/tag.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "xanalyze/xanalyze.h"

namespace {

std::vector<std::string> g_files;

bool is_candidate(const std::filesystem::path& rel) {
  std::string ext = rel.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
  if (ext != ".mp3") return false;
  for (const auto& part : rel.parent_path())
    if (!part.empty() && part.string()[0] == '.') return false;
  return true;
}

void collect(const std::string& root) {
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    if (it->is_regular_file(ec) && is_candidate(std::filesystem::relative(it->path(), root)))
      g_files.push_back(it->path().string());
  }
  std::sort(g_files.begin(), g_files.end());
}

void floor_one(const std::string& f) {
  static char head[65536];
  char tail[128];
  const int fd = open(f.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st;
  if (fstat(fd, &st) == 0) {
    benchmark::DoNotOptimize(pread(fd, head, sizeof head, 0));
    if (st.st_size > static_cast<off_t>(sizeof tail))
      benchmark::DoNotOptimize(pread(fd, tail, sizeof tail, st.st_size - sizeof tail));
  }
  close(fd);
}

uint32_t analyze_one(xanalyzer_handle h, const std::string& f) {
  xanalyze_record r;
  return xanalyzer_process_file(h, f.c_str(), &r, 0, 0, 4) == XANALYZE_OK ? r.duration_ms : 0;
}

int taglib_one(const std::string& f) {
  TagLib::FileRef ref(f.c_str(), true, TagLib::AudioProperties::Average);
  if (ref.isNull()) return 0;
  if (ref.tag()) benchmark::DoNotOptimize(ref.tag()->title());
  return ref.audioProperties() ? ref.audioProperties()->lengthInMilliseconds() : 0;
}

void read_floor(benchmark::State& state) {
  for (auto _ : state)
    for (const std::string& f : g_files) floor_one(f);
  state.SetItemsProcessed(state.iterations() * g_files.size());
}

void analyzer(benchmark::State& state) {
  xanalyzer_handle h = 0;
  if (xanalyzer_new(&h) != XANALYZE_OK) {
    state.SkipWithError("no analyzer instance");
    return;
  }
  uint64_t total_ms = 0;
  for (auto _ : state)
    for (const std::string& f : g_files) total_ms += analyze_one(h, f);
  benchmark::DoNotOptimize(total_ms);
  xanalyzer_delete(h);
  state.SetItemsProcessed(state.iterations() * g_files.size());
}

void taglib(benchmark::State& state) {
  uint64_t total_ms = 0;
  for (auto _ : state)
    for (const std::string& f : g_files) total_ms += taglib_one(f);
  benchmark::DoNotOptimize(total_ms);
  state.SetItemsProcessed(state.iterations() * g_files.size());
}

// Keeps each benchmark's files per second for the ratios printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> rates;       // files per CPU second
  std::map<std::string, double> wall_rates;  // files per elapsed second
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      // With repetitions, the median stands for the benchmark.
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median") continue;
      auto it = r.counters.find("items_per_second");
      if (it != r.counters.end()) rates[r.run_name.function_name] = it->second;
      const double seconds_per_pass = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
      if (seconds_per_pass > 0) wall_rates[r.run_name.function_name] = double(g_files.size()) / seconds_per_pass;
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  std::string root = std::getenv("KAV_CORPUS") ? std::getenv("KAV_CORPUS") : "";
  if (argc > 1 && argv[1][0] != '-') {
    root = argv[1];
    for (int i = 1; i + 1 < argc; ++i) argv[i] = argv[i + 1];
    --argc;
  }
  if (root.empty()) {
    std::fprintf(stderr, "usage: analyzer-bench LIBRARY [benchmark options] (or KAV_CORPUS=LIBRARY)\n");
    return 2;
  }
  collect(root);
  if (g_files.empty()) {
    std::fprintf(stderr, "analyzer-bench: no .mp3 files under %s\n", root.c_str());
    return 1;
  }
  std::printf("%zu candidate files under %s\n", g_files.size(), root.c_str());

  // Warm the cache: one untimed pass of each reader.
  xanalyzer_handle h = 0;
  if (xanalyzer_new(&h) != XANALYZE_OK) return 1;
  for (const std::string& f : g_files) {
    floor_one(f);
    analyze_one(h, f);
    taglib_one(f);
  }
  xanalyzer_delete(h);
  // Repetitions in random order, so that a burst of load elsewhere on the
  // machine does not fall on one reader only; the median counts.
  struct Reader {
    const char* name;
    void (*fn)(benchmark::State&);
  };
  for (const Reader& reader : {Reader{"read_floor", read_floor}, Reader{"xanalyze", analyzer},
                               Reader{"taglib", taglib}})
    benchmark::RegisterBenchmark(reader.name, reader.fn)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
  std::vector<char*> args(argv, argv + argc);
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave);
  int args_count = static_cast<int>(args.size());
  benchmark::Initialize(&args_count, args.data());
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  // CPU time is the fairer measure on a busy machine; elapsed time is shown too.
  const double floor = reporter.rates["read_floor"];
  const double wall_floor = reporter.wall_rates["read_floor"];
  std::printf("\n%-12s %14s %10s %14s %10s\n", "reader", "files/cpu-s", "x floor", "files/s",
              "x floor");
  for (const char* name : {"read_floor", "xanalyze", "taglib"}) {
    const double rate = reporter.rates[name];
    const double wall = reporter.wall_rates[name];
    std::printf("%-12s %14.0f %10.2f %14.0f %10.2f\n", name, rate, rate > 0 ? floor / rate : 0.0,
                wall, wall > 0 ? wall_floor / wall : 0.0);
  }
  return 0;
}
