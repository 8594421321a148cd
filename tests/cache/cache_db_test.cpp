// The cache file itself: an entry as the bytes of its one column, and a
// file of an older layout, which is rebuilt rather than misread.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cache/cache_db.h"
#include "cache/cache_location.h"
#include "cache/cache_session.h"
#include "cache/entry_bytes.h"
#include "tests/support/temp_tree.h"

namespace kav {
namespace {

CacheEntry accepted_entry() {
  CacheEntry e;
  e.name = "a.mp3";
  e.check = {UINT64_MAX, 12345678901234ull, 1ull << 40, -5, INT64_MAX, UINT64_MAX - 1};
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
  auto check = std::make_shared<CheckReport>();
  check->status = CheckStatus::damaged;
  check->frames = 9000;
  check->problem_count = 70;  // more than are kept
  check->fingerprint.fill(0xAB);
  check->problems.push_back({"lost_sync", true, 1 << 20, 400, 10448, 16384, ""});
  check->problems.push_back({"tag", false, 0, 0, 0, 0, std::string("v\0\xff", 3)});
  e.checked = check;
  return e;
}

CacheEntry refused_entry() {
  CacheEntry e;
  e.name = "refused.mp3";
  e.check = {1, 2, 3, 4, 5, 6};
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
    ASSERT_EQ(!back.checked, !entry.checked) << entry.name;
    if (entry.checked) { EXPECT_EQ(*back.checked, *entry.checked); }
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
  e.check = {2049, 77, 374749, -5, 1700000000123456789, 0x8f3a6c1d2b4e5f60};
  e.result_version = 3;
  e.written_ns = 1700000005000000000;
  // Made apart and then given: GCC 12 at -O1 under the sanitizers takes
  // an optional emplaced in place for uninitialized (-Wmaybe-uninitialized).
  Analysis a;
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
  e.analysis = std::move(a);
  auto check = std::make_shared<CheckReport>();
  check->status = CheckStatus::note;
  check->frames = 1500;
  check->audio_bytes = 600000;
  check->problem_count = 1;
  check->fingerprint = {0xF0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0x80};
  check->problems.push_back({"count_mismatch", false, 417, 0, 0, 0, "1200 frames instead of 1500"});
  e.checked = check;
  std::string hex;
  for (unsigned char c : entry_bytes(e)) {
    static constexpr char kDigits[] = "0123456789abcdef";
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  EXPECT_EQ(hex,
            "81104dddef1609aab4aed8c7bfce972fe0beb9dad2839b9d8f010380c8ff82ecbfce972f01190380c413c4d8"
            "0201001187ad4b"
            "025401000531393939000a53796e746877617665"
            // the check: status, counts, fingerprint, one problem
            "0102dc0bc0cf240001f00102030405060708090a0b0c0d0e80010f636f756e745f6d69736d617463680"
            "0a1030000001c31323030206672616d657320696e7374656164206f662031353030");
}

// The one flag of an entry, whether the analyzer accepted the file, comes back
// as it went; a value this program never writes refuses the entry rather than
// being read as one of them.
TEST(EntryBytes, TheAcceptedFlagRoundTripsAndNoOtherValueIsRead) {
  for (const CacheEntry& entry : {accepted_entry(), refused_entry()}) {
    CacheEntry back;
    ASSERT_TRUE(read_entry_bytes(entry_bytes(entry), back)) << entry.name;
    EXPECT_EQ(back.analysis.has_value(), entry.analysis.has_value()) << entry.name;
  }
  // The flag follows the check (six numbers), the version and the moment.
  const std::string refused = entry_bytes(refused_entry());
  ASSERT_EQ(refused, std::string("\x01\x02\x03\x08\x0a\x06\x03\x0c\x00", 9));
  const struct {
    const char* name;
    std::string flag;
  } unknown[] = {
      {"two", std::string(1, '\x02')},
      {"three", std::string(1, '\x03')},
      {"highest single byte", std::string(1, '\x7f')},
      {"two bytes", std::string("\x80\x01", 2)},
      {"one written in two bytes", std::string("\x81\x00", 2)},
  };
  const std::string accepted = entry_bytes(accepted_entry());
  const size_t flag_at = refused.size() - 1;
  for (const auto& u : unknown) {
    SCOPED_TRACE(u.name);
    CacheEntry e;
    EXPECT_FALSE(read_entry_bytes(refused.substr(0, flag_at) + u.flag, e));
  }
  // The same flag values before an accepted entry's fields.
  const std::string head = entry_bytes(CacheEntry{"", accepted_entry().check, 3, INT64_MIN, {}, nullptr});
  const std::string fields = accepted.substr(head.size());
  for (const auto& u : unknown) {
    SCOPED_TRACE(u.name);
    CacheEntry e;
    EXPECT_FALSE(read_entry_bytes(head.substr(0, head.size() - 1) + u.flag + fields, e));
  }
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

// The files known below a folder, for a search's options: never those of a
// folder whose name only starts like it; "/" holds every folder.
TEST(CacheDb, CountsTheEntriesBelowAFolder) {
  test::TempTree tree;
  CacheFault fault = CacheFault::none;
  std::string problem;
  auto cache = CacheDb::open(tree.path("cache.sqlite"), fault, problem);
  ASSERT_TRUE(cache) << problem;
  const std::pair<const char*, const char*> stored[] = {
      {"/x/lib", "a.mp3"},      {"/x/lib", "b.ogg"},  {"/x/lib", "z.MP3"},   {"/x/lib/sub", "c.mp3"},
      {"/x/lib/sub", "d.wav"},  {"/x/lib0", "e.mp3"}, {"/x/lib 1", "f.mp3"}, {"/x/lib-2/s", "g.mp3"},
      {"/", "h.mp3"}};
  ASSERT_TRUE(cache->begin());
  for (const auto& [folder, name] : stored) {
    CacheEntry entry = refused_entry();
    entry.name = name;
    ASSERT_TRUE(cache->put(folder, entry));
  }
  ASSERT_TRUE(cache->commit());
  const struct {
    const char* root;
    bool subfolders, only_mp3;
    uint64_t expected;
  } cases[] = {{"/x/lib", true, false, 5}, {"/x/lib", true, true, 3}, {"/x/lib", false, false, 3},
               {"/x/lib", false, true, 2}, {"/x", true, true, 6},     {"/", true, false, 9},
               {"/", false, false, 1},     {"/y", true, false, 0}};
  for (const auto& c : cases) {
    uint64_t count = 99;
    ASSERT_TRUE(cache->count_under(c.root, c.subfolders, c.only_mp3, count));
    EXPECT_EQ(count, c.expected) << c.root << " " << c.subfolders << c.only_mp3;
  }
}

void write_bytes(const std::string& file, const std::string& bytes) {
  FILE* f = std::fopen(file.c_str(), "wb");
  ASSERT_TRUE(f);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

void make_database(const std::string& file, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

struct Foreign {
  const char* name;
  std::function<void(const std::string& file)> make;
  const char* reason;  // as the search tells it, after "PATH: "
};

const Foreign kForeign[] = {
    {"AnotherProgramsDatabase",
     [](const std::string& f) {
       make_database(f, "CREATE TABLE notes (id INTEGER PRIMARY KEY, text TEXT);"
                        "INSERT INTO notes (text) VALUES ('keep me'), ('and me');");
     },
     "not a cache of analyses"},
    {"AnotherProgramsMarkedDatabase",
     [](const std::string& f) {
       make_database(f, "PRAGMA application_id=1; PRAGMA user_version=2;"
                        "CREATE TABLE analyses (folder BLOB, name BLOB, entry BLOB);");
     },
     "not a cache of analyses"},
    {"EmptyDatabaseWithAVersion",
     [](const std::string& f) { make_database(f, "PRAGMA user_version=7"); },
     "not a cache of analyses"},
    {"OneByte", [](const std::string& f) { write_bytes(f, "x"); }, "file is not a database"},
    {"Text", [](const std::string& f) { write_bytes(f, std::string(5000, 'x')); },
     "file is not a database"},
};

std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

int64_t mtime_ns(const std::string& file) {
  struct stat st{};
  stat(file.c_str(), &st);
  return int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec;
}

// A file named as the cache that is not ours is never used, changed or
// renamed: the search goes without the cache and says why.
TEST(CacheDb, AFileThatIsNotOursIsLeftAsItIs) {
  for (const Foreign& f : kForeign) {
    SCOPED_TRACE(f.name);
    test::TempTree tree;
    const std::string file = tree.path("given.db");
    f.make(file);
    const timespec long_ago[2] = {{1'000'000'000, 5}, {1'000'000'000, 7}};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), long_ago, 0), 0);
    const std::string bytes = test::read_file(file);

    CacheFault fault = CacheFault::none;
    std::string why;
    EXPECT_FALSE(CacheDb::open(file, fault, why));
    EXPECT_EQ(why, f.reason);
    std::string problem;
    EXPECT_FALSE(CacheSession::start(file, "/", 1, problem));
    EXPECT_EQ(problem, file + ": " + f.reason);

    EXPECT_TRUE(test::read_file(file) == bytes) << "the file was changed";
    EXPECT_EQ(mtime_ns(file), 1'000'000'000'000'000'007);
    EXPECT_EQ(names_in(tree.root()), std::vector<std::string>{"given.db"});
  }
}

// The program's own file, at the default place, is set aside when it is not
// a cache of analyses (renamed, its bytes as they were), and made anew by the
// next search.
TEST(CacheDb, TheDefaultFileIsSetAsideWhenItIsNotOurs) {
  for (const Foreign& f : kForeign) {
    SCOPED_TRACE(f.name);
    test::TempTree tree;
    ::setenv("XDG_CACHE_HOME", tree.root().c_str(), 1);
    const CacheLocation where = default_cache_location();
    ASSERT_EQ(where.file, tree.path("kavelmund/analyses.sqlite"));
    f.make(where.file);
    const std::string bytes = test::read_file(where.file);

    std::string problem;
    EXPECT_FALSE(CacheSession::start(where.file, "/", 1, problem));
    EXPECT_EQ(problem, where.file + ": " + f.reason + " (set aside as " + where.file + ".broken)");
    EXPECT_TRUE(test::read_file(where.file + ".broken") == bytes) << "the file was changed";
    EXPECT_TRUE(CacheSession::start(where.file, "/", 1, problem)) << problem;
  }
}

}  // namespace
}  // namespace kav
