#pragma once
// Entries are believed only for files whose times are 2 s older than the
// search that wrote them. A file's status-change time cannot be set back, so
// rather than wait, every entry of the cache is dated 3 s later: as if the
// search that wrote it had run 3 s after the files were last changed.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cache/cache_db.h"

namespace kav::test {

inline void age_entries(const std::string& cache) {
  CacheFault fault;
  std::string problem;
  auto db = CacheDb::open(cache, fault, problem);
  ASSERT_TRUE(db) << problem;
  std::vector<std::string> folders;
  ASSERT_TRUE(db->folders_under("/", folders));
  ASSERT_TRUE(db->begin());
  for (const std::string& folder : folders) {
    std::vector<CacheEntry> entries;
    ASSERT_TRUE(db->read_folder(folder, entries));
    for (CacheEntry& e : entries) {
      e.written_ns += kRacyNs + 1'000'000'000;
      ASSERT_TRUE(db->put(folder, e));
    }
  }
  ASSERT_TRUE(db->commit());
}

}  // namespace kav::test
