// Following the disk: the cost of watching a searched tree before the
// first change can be seen (all its folders walked and watched).
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "catalogue/folder_watch.h"

namespace {

// 100 artists of N/100 albums each, under a fresh temporary folder.
std::string make_tree(int folders) {
  char root[] = "/tmp/kav-follow-bench-XXXXXX";
  if (!mkdtemp(root)) return {};
  const int artists = 100;
  for (int a = 0; a < artists; ++a) {
    const std::string artist = std::string(root) + "/artist" + std::to_string(a);
    mkdir(artist.c_str(), 0755);
    for (int b = 0; b < folders / artists - 1; ++b)
      mkdir((artist + "/album" + std::to_string(b)).c_str(), 0755);
  }
  return root;
}

void BM_WatchTree(benchmark::State& state) {
  const std::string root = make_tree(static_cast<int>(state.range(0)));
  size_t watched = 0;
  for (auto _ : state) {
    kav::FolderWatch watch;
    const kav::WatchReport report = watch.add_tree(root, {{true, true}, 0, {}});
    watched = report.watched;
    benchmark::DoNotOptimize(watched);
  }
  state.counters["watched"] = static_cast<double>(watched);
  std::system(("rm -rf '" + root + "'").c_str());
}
BENCHMARK(BM_WatchTree)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
