// The cache file itself: an entry as the bytes of its one column, and a
// file of an older layout, which is rebuilt rather than misread.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "cache/cache_db.h"
#include "cache/entry_bytes.h"
#include "tests/support/temp_tree.h"

namespace kav {
namespace {

CacheEntry accepted_entry() {
  CacheEntry e;
  e.name = "a.mp3";
  e.check = {UINT64_MAX, 12345678901234ull, 1ull << 40, -5, INT64_MAX};
  e.result_version = 3;
  e.written_ns = INT64_MIN;
  Analysis& a = e.analysis.emplace();
  a.mpeg_version = 25;
  a.layer = 3;
  a.bitrate = 320000;
  a.sample_rate = 44100;
  a.channel_mode = 1;
  a.mono = 0;
  a.genre = UINT32_MAX;
  a.duration_ms = 1234567;
  a.title = std::string("t\0i\xfft", 5);
  a.artist = "";
  a.year = "1999";
  a.genre_text = "Synthwave";
  return e;
}

CacheEntry refused_entry() {
  CacheEntry e;
  e.name = "refused.mp3";
  e.check = {1, 2, 3, 4, 5};
  e.result_version = 3;
  e.written_ns = 6;
  return e;
}

TEST(EntryBytes, RoundTrip) {
  for (const CacheEntry& entry : {accepted_entry(), refused_entry()}) {
    CacheEntry back;
    back.name = entry.name;
    ASSERT_TRUE(read_entry_bytes(entry_bytes(entry), back)) << entry.name;
    EXPECT_EQ(back.check, entry.check);
    EXPECT_EQ(back.result_version, entry.result_version);
    EXPECT_EQ(back.written_ns, entry.written_ns);
    EXPECT_EQ(back.analysis, entry.analysis) << entry.name;
  }
}

// A cut or lengthened entry (a broken page, a text length past the end) is
// refused whole, never half read.
TEST(EntryBytes, AnythingButAWholeEntryIsRefused) {
  const std::string whole = entry_bytes(accepted_entry());
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    CacheEntry e;
    EXPECT_FALSE(read_entry_bytes(whole.substr(0, cut), e)) << cut;
  }
  CacheEntry e;
  EXPECT_FALSE(read_entry_bytes(whole + '\0', e));
  std::string long_text = entry_bytes(refused_entry());
  long_text.back() = 1;  // accepted, yet nothing follows
  EXPECT_FALSE(read_entry_bytes(long_text, e));
}

// The bytes that files of this layout hold, written down when the fields
// became one list: an entry must still come out as they do, or the layout
// number must be raised (cache/cache_db.cpp) and these bytes with it.
TEST(EntryBytes, AreThoseOfTheCurrentLayout) {
  CacheEntry e;
  e.check = {2049, 77, 374749, -5, 1700000000123456789};
  e.result_version = 3;
  e.written_ns = 1700000005000000000;
  Analysis& a = e.analysis.emplace();
  a.mpeg_version = 25;
  a.layer = 3;
  a.bitrate = 320000;
  a.sample_rate = 44100;
  a.channel_mode = 1;
  a.genre = 17;
  a.duration_ms = 1234567;
  a.title = "T";
  a.artist = "";
  a.year = "1999";
  a.genre_text = "Synthwave";
  std::string hex;
  for (unsigned char c : entry_bytes(e)) {
    static constexpr char kDigits[] = "0123456789abcdef";
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  EXPECT_EQ(hex,
            "81104dddef1609aab4aed8c7bfce972f0380c8ff82ecbfce972f01190380c413c4d80201001187ad4b"
            "025401000531393939000a53796e746877617665");
}

TEST(CacheDb, AnOlderLayoutIsRebuilt) {
  test::TempTree tree;
  const std::string file = tree.path("cache.sqlite");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  // The first layout (every field a column of its own) under our mark.
  const char* old =
      "PRAGMA application_id=1264678477; PRAGMA user_version=1;"
      "CREATE TABLE analyses (folder BLOB NOT NULL, name BLOB NOT NULL, device INTEGER NOT NULL,"
      " title BLOB, PRIMARY KEY (folder, name)) WITHOUT ROWID;"
      "INSERT INTO analyses VALUES (x'2f6d', x'612e6d7033', 1, x'74');";
  ASSERT_EQ(sqlite3_exec(db, old, nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);

  CacheFault fault = CacheFault::none;
  std::string problem;
  auto cache = CacheDb::open(file, fault, problem);
  ASSERT_TRUE(cache) << problem;
  std::vector<CacheEntry> entries;
  ASSERT_TRUE(cache->read_folder("/m", entries));
  EXPECT_TRUE(entries.empty());
  ASSERT_TRUE(cache->begin());
  ASSERT_TRUE(cache->put("/m", accepted_entry()));
  ASSERT_TRUE(cache->commit());
  ASSERT_TRUE(cache->read_folder("/m", entries));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].analysis, accepted_entry().analysis);
}

}  // namespace
}  // namespace kav
