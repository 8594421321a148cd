// The fuzz targets' checks, run on their seeds and on every input that once
// found a fault (tests/fixtures/fuzz-regressions/<target>/). A failed check
// aborts with the target's message; the input's name is printed first.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/analyzer_seeds.h"

extern "C" int analyzer_fuzz_one(const uint8_t* data, size_t size);
extern "C" int settings_fuzz_one(const uint8_t* data, size_t size);
extern "C" int cells_fuzz_one(const uint8_t* data, size_t size);

namespace kav {
namespace {

namespace fs = std::filesystem;

struct Target {
  const char* name;
  int (*one)(const uint8_t*, size_t);
};

void PrintTo(const Target& t, std::ostream* os) { *os << t.name; }

class FuzzReplay : public testing::TestWithParam<Target> {};

TEST_P(FuzzReplay, SeedsAndFoundFaultsPassEveryCheck) {
  const Target t = GetParam();
  const std::string dirs[] = {std::string(KAV_SOURCE_DIR) + "/fuzz/seeds/" + t.name,
                              std::string(KAV_FIXTURES) + "/fuzz-regressions/" + t.name};
  int replayed = 0;
  for (const std::string& dir : dirs) {
    if (!fs::is_directory(dir)) continue;
    for (const auto& entry : fs::directory_iterator(dir)) {
      std::ifstream in(entry.path(), std::ios::binary);
      const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
      std::fprintf(stderr, "%s\n", entry.path().c_str());
      t.one(bytes.data(), bytes.size());
      ++replayed;
    }
  }
  EXPECT_GT(replayed, 0);
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay,
                         testing::Values(Target{"analyzer", analyzer_fuzz_one},
                                         Target{"settings", settings_fuzz_one},
                                         Target{"cells", cells_fuzz_one}),
                         [](const auto& info) { return std::string(info.param.name); });

// The analyzer's generated seeds: each kind of input, and files long enough
// that the tail is a read of its own.
TEST(FuzzReplay, GeneratedAnalyzerSeedsPassEveryCheck) {
  size_t beyond_head_and_tail = 0;
  for (const auto& [name, bytes] : fuzz::analyzer_seeds()) {
    std::fprintf(stderr, "%s\n", name.c_str());
    analyzer_fuzz_one(bytes.data(), bytes.size());
    if (bytes.size() > (64 + 8) * 1024) ++beyond_head_and_tail;
  }
  EXPECT_GE(beyond_head_and_tail, 2u);
}

}  // namespace
}  // namespace kav
