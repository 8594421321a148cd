// The search with a cache of analyses: what it believes, what it reads
// again, and what it keeps, against the same search without the cache.

#include <fcntl.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sqlite3.h>
#include <thread>

#include "cache/cache_db.h"
#include "catalogue/search.h"
#include "tests/support/cache_age.h"
#include "tests/support/fake_analyzer.h"
#include "tests/support/permission_guard.h"
#include "tests/support/search_outcome.h"
#include "tests/support/temp_tree.h"

namespace kav {
namespace {

using test::fake_analyzer;
using test::fake_log;

struct How {
  bool folders = false;
  bool subfolders = true;
  bool only_mp3 = true;
  int workers = 3;
  uint32_t version = 1;
  const std::atomic<bool>* stop = nullptr;
  std::function<void(const std::string&)> before_open;
  MediumOf medium_of = medium_identity;
};

struct Searched {
  ScanEnd end = ScanEnd::complete;
  std::string outcome;               // status line and every cell
  std::vector<std::string> offered;  // files the analyzer read, sorted
  std::vector<std::string> problems;
  uint64_t expected = 0;  // as the progress told it
};

Searched search(const std::string& root, const std::string& cache, const How& how = {}) {
  const AnalyzerApi& api = fake_analyzer();
  fake_log().result_version = how.version;
  fake_log().before_open = how.before_open;
  Searched s;
  Catalogue cat;
  SearchOptions options;
  options.workers = how.workers;
  options.control.stop = how.stop;
  options.control.cache_file = cache;
  options.control.medium_of = how.medium_of;
  options.control.cache_problem = [&](const std::string& p) { s.problems.push_back(p); };
  options.control.progress = [&](const ScanProgress& p) { s.expected = p.expected; };
  s.end = run_search(cat, {root, how.subfolders, how.only_mp3, how.folders}, api, options).end;
  s.outcome = test::search_outcome(cat);
  s.offered = fake_log().offered;
  std::sort(s.offered.begin(), s.offered.end());
  return s;
}

using test::age_entries;

std::string real(const std::string& path) {
  char* r = realpath(path.c_str(), nullptr);
  std::string out = r ? r : path;
  free(r);
  return out;
}

void set_mtime(const std::string& path, timespec when) {
  const timespec times[2] = {{0, UTIME_OMIT}, when};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

timespec mtime_of(const std::string& path) {
  struct stat st{};
  stat(path.c_str(), &st);
  return st.st_mtim;
}

struct Change {
  const char* name;
  std::function<void(test::TempTree&, const std::string& root)> apply;
  uint32_t version = 1;
  const char* read_again;  // the file the search must read, relative to root
  bool shows_change = true;  // the list differs from the first search's
};

const Change kChanges[] = {
    {"RewrittenAtTheSameSizeInTheSameSecond",
     [](test::TempTree&, const std::string& root) {
       // A coarse clock gives the rewrite the time the file had.
       const timespec before = mtime_of(root + "/a.mp3");
       FILE* f = std::fopen((root + "/a.mp3").c_str(), "wb");
       std::fputs("ms=2000\ntitle=New\n", f);
       std::fclose(f);
       set_mtime(root + "/a.mp3", before);
     },
     1, "a.mp3"},
    {"SizeChanged",
     [](test::TempTree&, const std::string& root) {
       FILE* f = std::fopen((root + "/a.mp3").c_str(), "wb");
       std::fputs("ms=2000\ntitle=Longer\n", f);
       std::fclose(f);
     },
     1, "a.mp3"},
    {"ModificationTimeSetBack",
     [](test::TempTree&, const std::string& root) {
       FILE* f = std::fopen((root + "/sub/c.mp3").c_str(), "wb");
       std::fputs("ms=9000\ntitle=Sea\n", f);
       std::fclose(f);
       set_mtime(root + "/sub/c.mp3", {time(nullptr) - 86400, 0});  // touch -d yesterday
     },
     1, "sub/c.mp3"},
    {"Renamed",
     [](test::TempTree&, const std::string& root) {
       ASSERT_EQ(rename((root + "/a.mp3").c_str(), (root + "/z.mp3").c_str()), 0);
     },
     1, "z.mp3"},
    {"ReplacedThroughRename",
     [](test::TempTree&, const std::string& root) {
       FILE* f = std::fopen((root + "/b.new").c_str(), "wb");
       std::fputs("ms=3000\ntitle=Bed\n", f);  // the same size as the file it replaces
       std::fclose(f);
       ASSERT_EQ(rename((root + "/b.new").c_str(), (root + "/b.mp3").c_str()), 0);
     },
     1, "b.mp3"},
    {"ResultVersionRaised", [](test::TempTree&, const std::string&) {}, 2, "a.mp3", false},
    // Only the status-change time tells these apart from an unchanged file.
    {"ModeChanged",
     [](test::TempTree&, const std::string& root) {
       ASSERT_EQ(chmod((root + "/a.mp3").c_str(), 0640), 0);
     },
     1, "a.mp3", false},
    {"HardLinkMade",
     [](test::TempTree& tree, const std::string& root) {
       ASSERT_EQ(link((root + "/sub/c.mp3").c_str(), tree.path("link-to-c").c_str()), 0);
     },
     1, "sub/c.mp3", false},
};

void make_library(test::TempTree& tree, const std::string& name) {
  tree.file(name + "/a.mp3", "ms=2000\ntitle=Old\n");
  tree.file(name + "/b.mp3", "ms=3000\ntitle=Bee\n");
  tree.file(name + "/sub/c.mp3", "ms=4000\ntitle=Sea\n");
  tree.file(name + "/sub/short.mp3", "ms=900\n");
  tree.file(name + "/sub/noise.mp3", "valid=0\n");
}

// Each change is followed by a search that must show the new values: the
// same as a search without the cache, having read the changed file again.
TEST(CacheSearch, EachChangeShowsItsNewValues) {
  test::TempTree tree;
  for (const Change& c : kChanges) make_library(tree, c.name);
  for (const Change& c : kChanges) {
    SCOPED_TRACE(c.name);
    const std::string root = tree.path(c.name);
    const std::string cache = tree.path(std::string(c.name) + ".sqlite");
    const Searched first = search(root, cache);
    EXPECT_EQ(first.offered.size(), 5u);
    age_entries(cache);
    const Searched unchanged = search(root, cache);
    EXPECT_TRUE(unchanged.offered.empty());
    EXPECT_EQ(unchanged.outcome, first.outcome);
    EXPECT_TRUE(unchanged.problems.empty());

    // A change made within the file system's clock tick (a few ms) of the
    // file's making would leave its times as they were.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    c.apply(tree, root);
    How how;
    how.version = c.version;
    const Searched after = search(root, cache, how);
    const Searched truth = search(root, "", how);
    EXPECT_EQ(after.outcome, truth.outcome);
    EXPECT_NE(std::find(after.offered.begin(), after.offered.end(), real(root) + "/" + c.read_again),
              after.offered.end());
    if (c.shows_change) {
      EXPECT_NE(after.outcome, first.outcome);
    }
  }
}

// The catalogue is the same with and without the cache, in both modes and
// with any number of workers, once the cache holds every file.
TEST(CacheSearch, SameCatalogueWithAndWithoutCache) {
  test::TempTree tree;
  for (int i = 0; i < 30; ++i) {
    const std::string folder = "f" + std::to_string(i % 4) + (i % 3 ? "/deep" : "");
    tree.file("lib/" + folder + "/" + std::to_string(i) + ".mp3",
              "ms=" + std::to_string(1000 + 500 * i) + "\nartist=A" + std::to_string(i % 5) +
                  (i % 7 ? "\ntitle=T" + std::to_string(i) : std::string()) + "\n");
  }
  const std::string root = tree.path("lib");
  const std::string cache = tree.path("cache.sqlite");
  search(root, cache);
  age_entries(cache);
  for (bool folders : {false, true}) {
    for (int workers : {1, 4}) {
      How how;
      how.folders = folders;
      how.workers = workers;
      const Searched cached = search(root, cache, how);
      EXPECT_TRUE(cached.offered.empty());
      EXPECT_EQ(cached.outcome, search(root, "", how).outcome) << folders << workers;
    }
  }
}

// An entry written less than 2 s after its file's times is not believed,
// though every part of its check matches.
TEST(CacheSearch, RacyEntriesAreNotBelieved) {
  test::TempTree tree;
  tree.file("lib/a.mp3", "ms=2000\ntitle=True\n");
  const std::string root = tree.path("lib");
  const std::string cache = tree.path("cache.sqlite");
  search(root, cache);

  // The entry made to say something else, its moment set against the file's times.
  auto plant = [&](int64_t after_times_ns) {
    CacheFault fault;
    std::string problem;
    auto db = CacheDb::open(cache, fault, problem);
    ASSERT_TRUE(db) << problem;
    std::vector<CacheEntry> entries;
    ASSERT_TRUE(db->read_folder(real(root), entries));
    ASSERT_EQ(entries.size(), 1u);
    CacheEntry e = entries[0];
    ASSERT_TRUE(e.analysis);
    e.analysis->title = "Planted";
    e.written_ns = std::max(e.check.mtime_ns, e.check.ctime_ns) + after_times_ns;
    ASSERT_TRUE(db->begin() && db->put(real(root), e) && db->commit());
  };
  const struct {
    int64_t after_times_ns;
    bool believed;
  } cases[] = {{0, false}, {kRacyNs - 1, false}, {kRacyNs, true}, {-5'000'000'000, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.after_times_ns);
    plant(c.after_times_ns);
    const Searched s = search(root, cache);
    EXPECT_EQ(s.outcome.find("Planted") != std::string::npos, c.believed);
    EXPECT_EQ(s.offered.empty(), c.believed);
  }
}

// Another disc or stick mounted in the same slot has the device and inode
// numbers of the one before it, and files made in the same second have its
// sizes and times too: its files are read, never listed with the other
// medium's kept tags. A medium that cannot be told is never believed.
TEST(CacheSearch, AnotherMediumInTheSameSlotIsReadAgain) {
  test::TempTree tree;
  tree.file("slot/a.mp3", "ms=2000\ntitle=Bee\n");
  tree.file("slot/sub/b.mp3", "ms=3000\ntitle=Sea\n");
  const std::string root = tree.path("slot");
  const MediumOf disc_a = [](const std::string&, dev_t) { return medium_number("uuid:a"); };
  const MediumOf disc_b = [](const std::string&, dev_t) { return medium_number("uuid:b"); };
  const MediumOf unknown = [](const std::string&, dev_t) { return uint64_t{0}; };
  const struct {
    const char* name;
    MediumOf then;
    bool believed;
  } cases[] = {{"SameMedium", disc_a, true}, {"OtherMedium", disc_b, false}, {"Unknown", unknown, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string cache = tree.path(std::string(c.name) + ".sqlite");
    How first;
    first.medium_of = disc_a;
    ASSERT_EQ(search(root, cache, first).offered.size(), 2u);
    // Disc A's entries, as their tags said there.
    CacheFault fault;
    std::string problem;
    auto db = CacheDb::open(cache, fault, problem);
    ASSERT_TRUE(db) << problem;
    ASSERT_TRUE(db->begin());
    for (const std::string& folder : {real(root), real(root) + "/sub"}) {
      std::vector<CacheEntry> entries;
      ASSERT_TRUE(db->read_folder(folder, entries));
      ASSERT_EQ(entries.size(), 1u);
      entries[0].analysis->title = "Disc A";
      entries[0].written_ns += kRacyNs + 1'000'000'000;
      ASSERT_TRUE(db->put(folder, entries[0]));
    }
    ASSERT_TRUE(db->commit());
    db.reset();

    How then;
    then.medium_of = c.then;
    const Searched s = search(root, cache, then);
    EXPECT_EQ(s.outcome.find("Disc A") != std::string::npos, c.believed);
    EXPECT_EQ(s.offered.size(), c.believed ? 0u : 2u);
    if (!c.believed) {
      EXPECT_EQ(s.outcome, search(root, "").outcome);
    }
  }
}

// The file system's own identity: one for every folder of one file system,
// another for another, and the same each time it is asked.
TEST(Medium, OneFileSystemIsOneMedium) {
  test::TempTree tree;
  tree.file("x/y/z.mp3", "ms=2000\n");
  struct stat here{}, there{};
  ASSERT_EQ(stat(tree.path("x").c_str(), &here), 0);
  const uint64_t medium = medium_identity(tree.path("x"), here.st_dev);
  EXPECT_NE(medium, 0u);
  EXPECT_EQ(medium_identity(tree.path("x/y"), here.st_dev), medium);
  EXPECT_EQ(medium_identity(tree.path("x"), here.st_dev), medium);
  ASSERT_EQ(stat("/proc/self", &there), 0);
  ASSERT_NE(there.st_dev, here.st_dev);
  EXPECT_NE(medium_identity("/proc/self", there.st_dev), medium);
}

// The same with real media: two ext2 images whose one file has the same
// inode, size and times (to the second, as 128-byte inodes keep them),
// mounted in turn through the same loop device; their UUIDs random, or both
// cleared to zeros as some image tools leave them (which name no medium).
// Needs root and loop devices.
TEST(Medium, TwoImagesMountedInTurnInTheSameSlot) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting an image needs root";
  auto shell = [](const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; };
  const struct {
    const char* name;
    const char* uuid_option;
  } cases[] = {{"RandomUuids", ""}, {"ZeroUuids", "-U clear "}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempTree tree;
    const std::string src = tree.path("src"), mount_point = tree.path("slot");
    tree.folder("slot");
    for (const char* disc : {"A", "B"}) {
      tree.file(std::string("src/a.mp3"), std::string("ms=2000\ntitle=Disc ") + disc + "\n");
      set_mtime(src + "/a.mp3", {1577836800, 0});
      const std::string image = tree.path(std::string(disc) + ".img");
      // The status-change time is the copy's, made at mkfs: set to one
      // second in both images, or two images made a second apart differ.
      if (!shell("truncate -s 4M '" + image + "' && mkfs.ext2 -q -I 128 " + c.uuid_option + "-d '" + src +
                 "' '" + image + "' && debugfs -w -R 'sif a.mp3 ctime 20200101000000' '" + image + "'"))
        GTEST_SKIP() << "mkfs.ext2 -d and debugfs cannot make an image here";
    }
    char device[64] = {};
    FILE* p = popen(("losetup --find --show '" + tree.path("A.img") + "' 2>/dev/null").c_str(), "r");
    if (!p || !std::fgets(device, sizeof device, p)) {
      if (p) pclose(p);
      GTEST_SKIP() << "no loop device here";
    }
    pclose(p);
    const std::string loop = std::string(device, strcspn(device, "\n"));
    auto unmount = [&] {
      umount2(mount_point.c_str(), 0);
      shell("losetup -d '" + loop + "'");
    };
    const std::string cache = tree.path("cache.sqlite");
    struct stat a{}, b{};
    if (!shell("mount '" + loop + "' '" + mount_point + "'")) {
      shell("losetup -d '" + loop + "'");
      GTEST_SKIP() << "cannot mount a loop image here";
    }
    stat((mount_point + "/a.mp3").c_str(), &a);
    const Searched first = search(mount_point, cache);
    unmount();
    age_entries(cache);
    const bool again = shell("losetup '" + loop + "' '" + tree.path("B.img") + "'") &&
                       shell("mount '" + loop + "' '" + mount_point + "'");
    stat((mount_point + "/a.mp3").c_str(), &b);
    const Searched second = again ? search(mount_point, cache) : Searched{};
    unmount();
    ASSERT_TRUE(again) << "the second image did not mount at " << loop;
    EXPECT_NE(first.outcome.find("Disc A"), std::string::npos);
    // The trap is there: the file's every number is as it was on disc A.
    EXPECT_EQ(check_of(a, 1), check_of(b, 1));
    EXPECT_NE(second.outcome.find("Disc B"), std::string::npos) << second.outcome;
    EXPECT_EQ(second.offered.size(), 1u);
  }
}

// A stopped search keeps what it wrote and prunes nothing; the full search
// after it reads only what the first did not, and lists everything.
TEST(CacheSearch, StoppedThenFull) {
  test::TempTree tree;
  for (int i = 0; i < 40; ++i)
    tree.file("lib/d" + std::to_string(i / 10) + "/" + std::to_string(i) + ".mp3",
              "ms=" + std::to_string(2000 + i) + "\n");
  const std::string root = tree.path("lib");
  const std::string cache = tree.path("cache.sqlite");

  std::atomic<bool> stop{false};
  How stopping;
  stopping.workers = 1;
  stopping.stop = &stop;
  int seen = 0;
  stopping.before_open = [&](const std::string&) {
    if (++seen == 10) stop = true;
  };
  const Searched first = search(root, cache, stopping);
  EXPECT_EQ(first.end, ScanEnd::stopped);
  ASSERT_EQ(first.offered.size(), 10u);
  age_entries(cache);

  const Searched full = search(root, cache);
  EXPECT_EQ(full.end, ScanEnd::complete);
  EXPECT_EQ(full.outcome, search(root, "").outcome);
  EXPECT_EQ(full.offered.size(), 30u);
  for (const std::string& path : first.offered)
    EXPECT_EQ(std::count(full.offered.begin(), full.offered.end(), path), 0) << path;
}

size_t entries_in(const std::string& cache, const std::string& folder) {
  CacheFault fault;
  std::string problem;
  auto db = CacheDb::open(cache, fault, problem);
  std::vector<CacheEntry> entries;
  if (db) db->read_folder(folder, entries);
  return entries.size();
}

// A complete search removes the entries below its root that it would have
// met and did not; it leaves those it could not have met.
TEST(CacheSearch, CompleteSearchPrunesWhatIsGone) {
  test::TempTree tree;
  tree.file("lib/a.mp3", "ms=2000\n");
  tree.file("lib/gone.mp3", "ms=2000\n");
  tree.file("lib/sub/b.mp3", "ms=2000\n");
  tree.file("lib/old/c.mp3", "ms=2000\n");
  tree.file("lib-sibling/d.mp3", "ms=2000\n");
  const std::string lib = real(tree.path("lib"));
  const std::string cache = tree.path("cache.sqlite");
  search(lib, cache);
  search(tree.path("lib-sibling"), cache);

  ASSERT_EQ(unlink((lib + "/gone.mp3").c_str()), 0);
  ASSERT_EQ(unlink((lib + "/old/c.mp3").c_str()), 0);
  ASSERT_EQ(rmdir((lib + "/old").c_str()), 0);

  // Stopped at once: nothing pruned.
  std::atomic<bool> stop{true};
  How stopped;
  stopped.stop = &stop;
  search(lib, cache, stopped);
  EXPECT_EQ(entries_in(cache, lib), 2u);
  EXPECT_EQ(entries_in(cache, lib + "/old"), 1u);

  // Without subfolders: the root's files only.
  How flat;
  flat.subfolders = false;
  search(lib, cache, flat);
  EXPECT_EQ(entries_in(cache, lib), 1u);
  EXPECT_EQ(entries_in(cache, lib + "/old"), 1u);
  EXPECT_EQ(entries_in(cache, lib + "/sub"), 1u);

  search(lib, cache);
  EXPECT_EQ(entries_in(cache, lib + "/old"), 0u);
  EXPECT_EQ(entries_in(cache, lib + "/sub"), 1u);
  EXPECT_EQ(entries_in(cache, real(tree.path("lib-sibling"))), 1u);
}

// An update searches its folders through one session named as the whole
// search names them: it believes what the search stored, and prunes only
// within the folders it searched.
TEST(CacheSearch, AnUpdateBelievesTheSearchsEntriesAndPrunesOnlyItsScopes) {
  test::TempTree tree;
  for (const char* file : {"lib/a/1.mp3", "lib/a/gone.mp3", "lib/b/2.mp3", "lib/c/3.mp3", "lib/c/sub/4.mp3",
                           "lib/keep/5.mp3"})
    tree.file(file, "ms=2000\n");
  const std::string lib = real(tree.path("lib"));
  const std::string cache = tree.path("cache.sqlite");
  ASSERT_EQ(search(lib, cache).offered.size(), 6u);
  age_entries(cache);
  ASSERT_EQ(unlink((lib + "/a/gone.mp3").c_str()), 0);
  ASSERT_EQ(unlink((lib + "/keep/5.mp3").c_str()), 0);
  ASSERT_EQ(unlink((lib + "/c/sub/4.mp3").c_str()), 0);
  ASSERT_EQ(rmdir((lib + "/c/sub").c_str()), 0);

  const ScanRequest request{lib, true, true, false};
  Catalogue fresh;
  fresh.scan.root = lib;
  SearchOptions options;
  options.control.cache_file = cache;
  const std::vector<FolderScope> scopes{{lib + "/a", false}, {lib + "/c", true}};
  const AnalyzerApi& api = fake_analyzer();  // a fresh log
  ASSERT_TRUE(run_rescan(fresh, request, scopes, api, options).ok);
  EXPECT_TRUE(fake_log().offered.empty());
  EXPECT_EQ(fresh.table.row_count(), 2);  // a/1, c/3
  EXPECT_EQ(entries_in(cache, lib + "/a"), 1u);
  EXPECT_EQ(entries_in(cache, lib + "/c"), 1u);
  EXPECT_EQ(entries_in(cache, lib + "/c/sub"), 0u);
  EXPECT_EQ(entries_in(cache, lib + "/b"), 1u);
  EXPECT_EQ(entries_in(cache, lib + "/keep"), 1u);  // gone, but not searched again
}

// Entries of a cache file, every folder, as "folder/name: check version written
// analysis" lines in key order: two states compare as a whole.
std::string cache_state(const std::string& cache) {
  CacheFault fault;
  std::string problem;
  auto db = CacheDb::open(cache, fault, problem);
  if (!db) return "no cache: " + problem;
  std::vector<std::string> folders;
  if (!db->folders_under("/", folders)) return "unreadable";
  std::string state;
  for (const std::string& folder : folders) {
    std::vector<CacheEntry> entries;
    if (!db->read_folder(folder, entries)) return "unreadable";
    for (const CacheEntry& e : entries) {
      state += folder + "/" + e.name + ": " + std::to_string(e.check.size) + " " +
               std::to_string(e.check.ctime_ns) + " " + std::to_string(e.result_version) + " " +
               std::to_string(e.written_ns) + (e.analysis ? " accepted" : " refused") + "\n";
    }
  }
  return state;
}

// A file the analyzer could not open says nothing lasting about it: no entry
// is kept, and the next search reads it once it opens.
TEST(CacheSearch, FileThatCouldNotBeOpenedIsReadAgain) {
  test::TempTree tree;
  tree.file("lib/a.mp3", "ms=2000\ntitle=Open\n");
  tree.file("lib/sealed.mp3", "ms=3000\ntitle=Sealed\n");
  const std::string root = real(tree.path("lib"));
  const std::string cache = tree.path("cache.sqlite");
  const std::string sealed = root + "/sealed.mp3";
  ASSERT_EQ(chmod(sealed.c_str(), 0), 0);
  Searched refused;
  {
    // Root opens any file: its override is lowered while the search runs
    // (the search's threads inherit it).
    test::WithoutPermissionOverride as_owner;
    if (test::can_open(sealed.c_str()))
      GTEST_SKIP() << "a file of mode 0 still opens: the permission override cannot be lowered here";
    refused = search(root, cache);
  }
  EXPECT_EQ(refused.outcome.find("Sealed"), std::string::npos);
  EXPECT_EQ(refused.offered.size(), 2u);
  const std::string state = cache_state(cache);
  EXPECT_EQ(state.find("sealed.mp3"), std::string::npos) << state;
  EXPECT_NE(state.find("a.mp3: "), std::string::npos) << state;

  ASSERT_EQ(chmod(sealed.c_str(), 0644), 0);
  age_entries(cache);
  const Searched opened = search(root, cache);
  EXPECT_EQ(opened.offered, std::vector<std::string>{sealed});
  EXPECT_EQ(opened.outcome, search(root, "").outcome);
  EXPECT_NE(opened.outcome.find("Sealed"), std::string::npos);
}

// A search that meets another's write lock waits for it (a second), then
// lists correctly without writing anything and without a word.
TEST(CacheSearch, SearchThatMeetsALockListsWithoutWriting) {
  test::TempTree tree;
  tree.file("lib/a.mp3", "ms=2000\ntitle=Old\n");
  tree.file("lib/b.mp3", "ms=3000\n");
  const std::string root = tree.path("lib");
  const std::string cache = tree.path("cache.sqlite");
  search(root, cache);
  age_entries(cache);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // past the clock tick
  tree.file("lib/a.mp3", "ms=2000\ntitle=Newer\n");
  tree.file("lib/c.mp3", "ms=4000\n");
  const std::string before = cache_state(cache);

  // Another program's transaction holds the write lock all through the search.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(cache.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  const Searched locked = search(root, cache);
  EXPECT_EQ(cache_state(cache), before);
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);

  EXPECT_EQ(locked.end, ScanEnd::complete);
  EXPECT_EQ(locked.outcome, search(root, "").outcome);
  EXPECT_NE(locked.outcome.find("Newer"), std::string::npos);
  EXPECT_TRUE(locked.problems.empty()) << locked.problems.front();
  EXPECT_EQ(cache_state(cache), before);
  // Read again, as nothing was kept of them.
  EXPECT_EQ(locked.offered.size(), 2u);
}

// Pruning after a search of a folder keeps to that folder: never the entries
// of a folder whose name only starts like it.
TEST(CacheSearch, PruningKeepsToTheSearchedFolder) {
  test::TempTree tree;
  const char* siblings[] = {"x/lib0", "x/libx", "x/lib-2", "x/lib 3", "x/lia"};
  for (const char* sibling : siblings) {
    tree.file(std::string(sibling) + "/s.mp3", "ms=2000\n");
    tree.file(std::string(sibling) + "/deep/t.mp3", "ms=2000\n");
  }
  tree.file("x/lib/a.mp3", "ms=2000\n");
  tree.file("x/lib/gone/b.mp3", "ms=2000\n");
  const std::string x = real(tree.path("x"));
  const std::string cache = tree.path("cache.sqlite");
  search(x, cache);  // one search makes every folder's entries
  const std::string before = cache_state(cache);
  ASSERT_EQ(std::count(before.begin(), before.end(), '\n'), 12) << before;

  ASSERT_EQ(unlink((x + "/lib/gone/b.mp3").c_str()), 0);
  ASSERT_EQ(rmdir((x + "/lib/gone").c_str()), 0);
  for (const char* sibling : siblings) {
    // Gone too, but outside the search below: their entries stay.
    ASSERT_EQ(unlink(tree.path(std::string(sibling) + "/deep/t.mp3").c_str()), 0);
  }
  EXPECT_EQ(search(x + "/lib", cache).end, ScanEnd::complete);
  EXPECT_EQ(entries_in(cache, x + "/lib/gone"), 0u);
  EXPECT_EQ(entries_in(cache, x + "/lib"), 1u);
  for (const char* sibling : siblings) {
    const std::string folder = real(tree.path(sibling));
    EXPECT_EQ(entries_in(cache, folder), 1u) << sibling;
    EXPECT_EQ(entries_in(cache, folder + "/deep"), 1u) << sibling;
  }
}

// A search of .mp3 files only does not meet the other files; it keeps their
// entries, and the next search of every file reads nothing again.
TEST(CacheSearch, SearchOfMp3FilesOnlyKeepsTheOthersEntries) {
  test::TempTree tree;
  tree.file("lib/a.mp3", "ms=2000\ntitle=A\n");
  tree.file("lib/b.ogg", "ms=3000\ntitle=B\n");
  tree.file("lib/sub/c.wav", "ms=4000\ntitle=C\n");
  tree.file("lib/sub/d.MP3", "ms=5000\ntitle=D\n");
  const std::string root = tree.path("lib");
  const std::string cache = tree.path("cache.sqlite");
  How every_file;
  every_file.only_mp3 = false;
  ASSERT_EQ(search(root, cache, every_file).offered.size(), 4u);
  age_entries(cache);
  const std::string before = cache_state(cache);

  const Searched mp3_only = search(root, cache);
  EXPECT_EQ(mp3_only.end, ScanEnd::complete);
  EXPECT_TRUE(mp3_only.offered.empty());
  EXPECT_EQ(mp3_only.outcome, search(root, "").outcome);
  EXPECT_EQ(cache_state(cache), before);

  const Searched again = search(root, cache, every_file);
  EXPECT_TRUE(again.offered.empty());
  EXPECT_EQ(again.outcome, search(root, "", every_file).outcome);
}

// A search that runs a while hears from the cache how many files to expect
// below its root; a short one never has them counted.
TEST(CacheSearch, ALongSearchHearsHowManyFilesToExpect) {
  test::TempTree tree;
  for (const char* name : {"lib/a.mp3", "lib/b.mp3", "lib/sub/c.mp3", "lib0/d.mp3"})
    tree.file(name, "ms=2000\n");
  const std::string root = real(tree.path("lib"));
  const std::string cache = tree.path("cache.sqlite");
  How one_worker;
  one_worker.workers = 1;
  EXPECT_EQ(search(root, cache, one_worker).expected, 0u);  // nothing known yet
  EXPECT_EQ(search(root, cache, one_worker).expected, 0u);  // known, but over at once
  // b.mp3 takes until the count has had its time.
  How slow = one_worker;
  slow.before_open = [&](const std::string& path) {
    if (path == root + "/b.mp3") std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  };
  EXPECT_EQ(search(root, cache, slow).expected, 3u);
}

}  // namespace
}  // namespace kav
