// The pipeline's bounded queue: a walk that finds it full waits for room,
// is woken as the caller drains, and ends there when the search stops.
#include "catalogue/scan_pipeline.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <thread>

#include "tests/support/fake_analyzer.h"
#include "tests/support/temp_tree.h"

namespace kav {
namespace {

using namespace std::chrono_literals;

constexpr int kFiles = 1500;  // the queue holds a third of them

// Runs `step` on a thread of its own. A stop that does not stop would hang
// the test; after a minute it ends the process with a clear message, as a
// thread still inside the pipeline cannot be left behind.
void finishes(const char* what, const std::function<void()>& step) {
  auto done = std::async(std::launch::async, step);
  if (done.wait_for(60s) == std::future_status::ready) return done.get();
  std::fprintf(stderr, "hung: %s\n", what);
  std::fflush(stderr);
  std::_Exit(1);
}

// Waits for a condition another thread makes true; the limit only ends a
// hung test.
bool becomes_true(const std::function<bool()>& condition) {
  const auto limit = std::chrono::steady_clock::now() + 60s;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::yield();
  }
  return true;
}

std::string file_name(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "f%04d.mp3", i);
  return name;
}

// kFiles files, then the folder "zzz" that the walk reaches last; an
// inotify watch on it tells whether the walk ever got there.
struct WatchedTree {
  WatchedTree() {
    for (int i = 0; i < kFiles; ++i) tree.file(file_name(i), "ms=2000");
    tree.file("zzz/last.mp3", "ms=2000");
    watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    inotify_add_watch(watch, tree.path("zzz").c_str(), IN_OPEN);
  }
  ~WatchedTree() { close(watch); }
  bool last_folder_opened() const {
    pollfd p{watch, POLLIN, 0};
    return poll(&p, 1, 0) == 1;
  }
  test::TempTree tree;
  int watch = -1;
};

// The first file waits in the analyzer, so the caller cannot drain the
// queue and the walk fills it; the test goes on once the walk waits.
struct HeldPipeline {
  explicit HeldPipeline(const WatchedTree& watched)
      : analyzer(test::fake_analyzer()), walk(watched.tree.root(), {}) {
    test::close_gate(0);
    pipeline = std::make_unique<ScanPipeline>(walk, analyzer, std::span(&worker, 1), &stop);
  }
  ~HeldPipeline() { test::open_gate(); }
  bool walk_waits_for_room() {
    return test::wait_until_held(1) && becomes_true([&] { return pipeline->walk_waits() == 1; });
  }
  const AnalyzerApi& analyzer;
  FolderWalk walk;
  const xanalyzer_handle worker = 7;
  std::atomic<bool> stop{false};
  std::unique_ptr<ScanPipeline> pipeline;
};

TEST(ScanPipeline, WalkWaitingForRoomInAFullQueueEndsAtAStop) {
  WatchedTree watched;
  HeldPipeline held(watched);
  ASSERT_TRUE(held.walk_waits_for_room());
  held.stop = true;
  test::open_gate();
  finishes("the stopped search", [&] {
    ScanItem item;
    EXPECT_FALSE(held.pipeline->next(item));
    held.pipeline.reset();
  });
  EXPECT_EQ(test::offered_count(), 1u);  // only the file held when the stop came
  EXPECT_FALSE(watched.last_folder_opened());
  EXPECT_FALSE(test::gate_timed_out());
}

TEST(ScanPipeline, WalkWaitingForRoomGoesOnAsTheQueueDrains) {
  WatchedTree watched;
  HeldPipeline held(watched);
  ASSERT_TRUE(held.walk_waits_for_room());
  EXPECT_EQ(test::offered_count(), 1u);
  test::open_gate();
  std::vector<std::string> files;
  finishes("the search after the queue was full", [&] {
    for (ScanItem item; held.pipeline->next(item);)
      if (item.step.kind == WalkStep::Kind::file) files.push_back(item.step.name);
  });
  ASSERT_EQ(files.size(), size_t(kFiles) + 1);
  EXPECT_EQ(files[kFiles - 1], file_name(kFiles - 1));
  EXPECT_EQ(files.back(), "last.mp3");
  EXPECT_TRUE(watched.last_folder_opened());
  EXPECT_GE(held.pipeline->walk_waits(), 1u);
}

}  // namespace
}  // namespace kav
