// Following the disk, in the core: when changes are quiet enough to search
// again, and what the watch of a real tree reports.
#include <gtest/gtest.h>
#include <poll.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>

#include "common/paths.h"
#include "catalogue/folder_watch.h"
#include "catalogue/quiet_time.h"
#include "tests/support/temp_tree.h"

namespace kav {
namespace {

using namespace std::chrono_literals;
const FollowClock::time_point t0{};

std::vector<std::string> names_of(const std::vector<FolderScope>& scopes) {
  std::vector<std::string> names;
  for (const FolderScope& scope : scopes) names.push_back(scope.folder + (scope.tree ? "/**" : ""));
  return names;
}

TEST(QuietTime, AFolderIsDueOnceEveryChangeInItIsQuiet) {
  QuietTime quiet(1000ms);
  EXPECT_FALSE(quiet.next_due(t0));  // nothing waits: no timer at all
  // A burst: each file once, the folder once, a second after the last.
  for (int i = 0; i < 1000; ++i) quiet.note("/m/a", std::to_string(i) + ".mp3", 10, t0 + i * 1ms);
  quiet.note("/m/b", "x.mp3", 5, t0);
  const SizeOf same = [](const std::string&, const std::string& name) { return name == "x.mp3" ? 5 : 10; };
  EXPECT_EQ(names_of(quiet.take_due(t0 + 999ms, same)), std::vector<std::string>());
  EXPECT_EQ(*quiet.next_due(t0 + 999ms), t0 + 1000ms);
  EXPECT_EQ(names_of(quiet.take_due(t0 + 1000ms, same)), std::vector<std::string>{"/m/b"});
  EXPECT_EQ(*quiet.next_due(t0 + 1000ms), t0 + 1999ms);
  EXPECT_EQ(names_of(quiet.take_due(t0 + 1999ms, same)), std::vector<std::string>{"/m/a"});
  EXPECT_TRUE(quiet.empty());
  EXPECT_FALSE(quiet.next_due(t0 + 1999ms));
}

// A file still being copied, with pauses longer than the quiet time
// between its writes, is listed once it stops growing.
TEST(QuietTime, AGrowingFileWaitsUntilItsSizeHolds) {
  QuietTime quiet(1000ms);
  int64_t size = 100;
  const SizeOf now_size = [&](const std::string&, const std::string&) { return size; };
  quiet.note("/m", "big.mp3", 100, t0);
  size = 200;  // grew during the quiet time, with no event seen
  EXPECT_TRUE(quiet.take_due(t0 + 1s, now_size).empty());
  EXPECT_EQ(*quiet.next_due(t0 + 1s), t0 + 2s);
  EXPECT_TRUE(quiet.take_due(t0 + 1500ms, now_size).empty());
  EXPECT_EQ(names_of(quiet.take_due(t0 + 2s, now_size)), std::vector<std::string>{"/m"});
}

// After a storm, the sizes of the quiet folders' files are looked at a
// part at a time, and a folder still changing costs no look at all.
TEST(QuietTime, AStormIsLookedAtAPartAtATime) {
  QuietTime quiet(1000ms);
  int looks = 0;
  const SizeOf counted = [&](const std::string&, const std::string&) { return ++looks, int64_t{1}; };
  for (const char* folder : {"/m/a", "/m/b", "/m/c"})
    for (const char* name : {"1.mp3", "2.mp3"}) quiet.note(folder, name, 1, t0);
  quiet.note("/m/busy", "1.mp3", 1, t0);
  quiet.note("/m/busy", "2.mp3", 1, t0 + 900ms);
  EXPECT_EQ(names_of(quiet.take_due(t0 + 1s, counted, 3)), (std::vector<std::string>{"/m/a", "/m/b"}));
  EXPECT_EQ(looks, 4);  // a folder is looked at whole once begun
  EXPECT_EQ(*quiet.next_due(t0 + 1s), t0 + 1s);  // the rest at once
  EXPECT_EQ(names_of(quiet.take_due(t0 + 1s, counted, 3)), std::vector<std::string>{"/m/c"});
  EXPECT_EQ(looks, 6);
  EXPECT_EQ(*quiet.next_due(t0 + 1s), t0 + 1900ms);
  EXPECT_EQ(names_of(quiet.take_due(t0 + 1900ms, counted, 3)), std::vector<std::string>{"/m/busy"});
}

// After lost events the whole tree waits for a storm's folders, a part of
// them looked at each turn: it comes once they all were, each looked at once.
TEST(QuietTime, ATreeOverAStormIsDueOnceEachPartWasLookedAt) {
  QuietTime quiet(1000ms);
  int looks = 0;
  const SizeOf counted = [&](const std::string&, const std::string&) { return ++looks, int64_t{1}; };
  for (int folder = 0; folder < 50; ++folder)
    for (const char* name : {"1.mp3", "2.mp3"}) quiet.note("/m/" + std::to_string(folder), name, 1, t0);
  quiet.note_tree("/m", t0);
  std::vector<std::string> due;
  int turns = 0;
  while (due.empty() && turns < 100) {
    ++turns;
    due = names_of(quiet.take_due(t0 + 1s, counted, 10));
    if (due.empty()) {
      EXPECT_EQ(*quiet.next_due(t0 + 1s), t0 + 1s);
    }
  }
  EXPECT_EQ(due, std::vector<std::string>{"/m/**"});
  EXPECT_EQ(turns, 10);
  EXPECT_EQ(looks, 100);
  EXPECT_TRUE(quiet.empty());
}

// A folder that came or went is searched as a tree, which takes in the
// changed folders below it and waits for them.
TEST(QuietTime, ATreeTakesInTheFoldersBelowIt) {
  QuietTime quiet(1000ms);
  const SizeOf same = [](const std::string&, const std::string&) { return 1; };
  quiet.note_tree("/m/new", t0);
  quiet.note("/m/new/cd1", "a.mp3", 1, t0 + 500ms);
  quiet.note_tree("/m/new/cd2", t0);
  quiet.note("/m/newer", "b.mp3", 1, t0);  // not below /m/new
  EXPECT_EQ(names_of(quiet.take_due(t0 + 1s, same)), std::vector<std::string>{"/m/newer"});
  EXPECT_EQ(*quiet.next_due(t0 + 1s), t0 + 1500ms);
  EXPECT_EQ(names_of(quiet.take_due(t0 + 1500ms, same)), std::vector<std::string>{"/m/new/**"});
  EXPECT_TRUE(quiet.empty());
}

TEST(FolderScope, CoversItsFolderAndForATreeWhatIsBelow) {
  EXPECT_TRUE(scope_covers({"/m/a", false}, "/m/a"));
  EXPECT_FALSE(scope_covers({"/m/a", false}, "/m/a/b"));
  EXPECT_TRUE(scope_covers({"/m/a", true}, "/m/a/b"));
  EXPECT_FALSE(scope_covers({"/m/a", true}, "/m/ab"));
  EXPECT_TRUE(scope_covers({"/", true}, "/m"));
  EXPECT_TRUE(scope_covers({"", true}, "m/a"));
}

// Waits for the watch's events, as a front end would.
std::vector<FolderEvent> events_of(FolderWatch& watch) {
  std::vector<FolderEvent> all;
  pollfd p{watch.fd(), POLLIN, 0};
  while (poll(&p, 1, all.empty() ? 2000 : 100) > 0) {
    for (FolderEvent& event : watch.read_events()) all.push_back(std::move(event));
  }
  return all;
}

std::string described(const std::vector<FolderEvent>& events, const std::string& root) {
  std::string text;
  for (const FolderEvent& e : events) {
    const char* kinds[] = {"file", "tree", "overflow", "root_gone", "root_back"};
    std::string folder = e.folder.substr(std::min(e.folder.size(), root.size()));
    std::string line = std::string(kinds[static_cast<int>(e.kind)]) + " " + folder + " " + e.name +
                       (e.kind == FolderEvent::Kind::file ? " " + std::to_string(e.size) : "");
    if (text.find(line) == std::string::npos) text += line + "\n";
  }
  return text;
}

TEST(FolderWatch, ReportsWhatTheSearchWouldMeet) {
  test::TempTree tree;
  tree.file("a/old.mp3", "x");
  tree.file("a/deep/d.mp3", "x");
  tree.folder(".hidden");
  FolderWatch watch;
  ASSERT_GE(watch.fd(), 0);
  const WatchReport report = watch.add_tree(tree.root(), {{true, true}, 0, {}});
  EXPECT_EQ(report.watched, 3u);  // the root, a, a/deep: not the dot folder
  EXPECT_EQ(report.over_limit, 0u);
  EXPECT_TRUE(report.remote.empty());

  tree.file("a/new.mp3", "1234");
  tree.file("a/notes.txt", "not offered");
  tree.file(".hidden/x.mp3", "not entered");
  EXPECT_EQ(described(events_of(watch), tree.root()), "file /a new.mp3 4\n");

  ASSERT_EQ(unlink(tree.path("a/old.mp3").c_str()), 0);
  ASSERT_EQ(rename(tree.path("a/deep").c_str(), tree.path("moved").c_str()), 0);
  tree.folder("a/fresh");
  EXPECT_EQ(described(events_of(watch), tree.root()),
            "file /a old.mp3 -1\ntree /a/deep \ntree /moved \ntree /a/fresh \n");
  // The folder that moved away is watched no more under its old name.
  EXPECT_EQ(watch.watch_count(), 2u);

  ASSERT_EQ(rmdir(tree.path("a/fresh").c_str()), 0);
  tree.file("moved/d.mp3", "x");  // unwatched until watched again
  EXPECT_EQ(described(events_of(watch), tree.root()), "tree /a/fresh \n");
  watch.add_tree(tree.path("moved"), {{true, true}, 0, {}});
  tree.file("moved/d.mp3", "xy");
  EXPECT_EQ(described(events_of(watch), tree.root()), "file /moved d.mp3 2\n");
}

// A link made while watched that leads back up the tree: each folder is
// watched once, under its first name, and the watch goes on.
TEST(FolderWatch, ALinkLoopMadeWhileWatchedIsWatchedOnce) {
  test::TempTree tree;
  tree.file("a/b/x.mp3", "x");
  FolderWatch watch;
  ASSERT_GE(watch.fd(), 0);
  watch.add_tree(tree.root(), {{true, true}, 0, {}});
  const size_t watched = watch.watch_count();
  ASSERT_EQ(symlink("..", tree.path("a/b/up").c_str()), 0);
  int trees = 0;
  for (const FolderEvent& event : events_of(watch)) {
    if (event.kind != FolderEvent::Kind::tree) continue;
    ++trees;
    watch.add_tree(path_join(event.folder, event.name), {{true, true}, 0, {}});
  }
  EXPECT_EQ(trees, 1);  // the link, as a folder the search would enter
  EXPECT_EQ(watch.watch_count(), watched);
  tree.file("a/b/y.mp3", "yy");
  EXPECT_EQ(described(events_of(watch), tree.root()), "file /a/b y.mp3 2\n");
}

TEST(FolderWatch, TheRootGoingIsTold) {
  test::TempTree tree;
  tree.folder("root");
  FolderWatch watch;
  watch.add_tree(tree.path("root"), {{true, true}, 0, {}});
  ASSERT_EQ(rename(tree.path("root").c_str(), tree.path("elsewhere").c_str()), 0);
  EXPECT_EQ(described(events_of(watch), tree.path("root")), "root_gone  \n");
}

// A root that went is waited for at no cost (a watch above it, the mount
// table) and told once it is there again, however it came back; once
// watched again, its changes are seen.
TEST(FolderWatch, ARootThatComesBackIsTold) {
  struct Case {
    const char* name;
    std::function<bool(test::TempTree&)> go;
    std::function<bool(test::TempTree&)> come_back;
    bool needs_mount;
  };
  const auto rename_to = [](const std::string& from, const std::string& to) {
    return rename(from.c_str(), to.c_str()) == 0;
  };
  const auto make = [](test::TempTree& t, const char* folder) {
    std::error_code error;
    return std::filesystem::create_directories(t.path(folder), error);
  };
  const auto remove = [](test::TempTree& t, const char* folder) {
    std::error_code error;
    return std::filesystem::remove_all(t.path(folder), error) > 0;
  };
  const Case cases[] = {
      {"moved away and back",
       [&](test::TempTree& t) { return rename_to(t.path("up/root"), t.path("away")); },
       [&](test::TempTree& t) { return rename_to(t.path("away"), t.path("up/root")); }, false},
      {"deleted and made again", [&](test::TempTree& t) { return remove(t, "up/root"); },
       [&](test::TempTree& t) { return make(t, "up/root"); }, false},
      {"deleted with the folder above, both made again", [&](test::TempTree& t) { return remove(t, "up"); },
       [&](test::TempTree& t) { return make(t, "up/root"); }, false},
      {"unmounted and mounted again",
       [&](test::TempTree& t) { return umount(t.path("up/root").c_str()) == 0; },
       [&](test::TempTree& t) { return mount("none", t.path("up/root").c_str(), "tmpfs", 0, nullptr) == 0; },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempTree tree;
    tree.folder("up/root/sub");
    const std::string root = tree.path("up/root");
    if (c.needs_mount) {
      if (mount("none", root.c_str(), "tmpfs", 0, nullptr) != 0) {
        std::printf("[ skipped  ] %s: cannot mount here\n", c.name);
        continue;
      }
      tree.folder("up/root/sub");
    }
    FolderWatch watch;
    watch.add_tree(root, {{true, true}, 0, {}});
    ASSERT_TRUE(c.go(tree));
    const std::string gone = described(events_of(watch), root);  // a deleted root's subfolder goes first
    EXPECT_TRUE(gone == "root_gone  \n" || gone == "tree /sub \nroot_gone  \n") << gone;
    EXPECT_TRUE(watch.root_waited_for());
    EXPECT_EQ(watch.add_tree(root, {{true, true}, 0, {}}).watched, 0u);  // nothing to watch yet
    ASSERT_TRUE(c.come_back(tree));
    EXPECT_EQ(described(events_of(watch), root), "root_back  \n");
    EXPECT_FALSE(watch.root_waited_for());
    const size_t folders = std::filesystem::exists(tree.path("up/root/sub")) ? 2 : 1;
    EXPECT_EQ(watch.add_tree(root, {{true, true}, 0, {}}).watched, folders);
    tree.file("up/root/new.mp3", "12");
    EXPECT_EQ(described(events_of(watch), root), "file  new.mp3 2\n");
    if (c.needs_mount) umount(root.c_str());
  }
}

// Folders beyond the limit on watches, and those on file systems that do
// not report, are handed back to be looked at on a timer.
TEST(FolderWatch, WhatCannotBeWatchedIsHandedBack) {
  test::TempTree tree;
  for (const char* f : {"a", "b", "c", "d/e"}) tree.folder(f);
  {
    FolderWatch watch;
    const WatchReport report = watch.add_tree(tree.root(), {{true, true}, 3, {}});
    EXPECT_EQ(report.limit, 3u);
    EXPECT_EQ(report.watched, 3u);
    EXPECT_EQ(report.over_limit, 3u);
    EXPECT_EQ(report.over.size(), 3u);
  }
  {
    FolderWatch watch;
    const std::string remote = tree.path("d");
    const WatchReport report =
        watch.add_tree(tree.root(), {{true, true}, 0, [&](const std::string& f) { return f == remote; }});
    EXPECT_EQ(report.remote, std::vector<std::string>{remote});
    EXPECT_EQ(report.watched, 4u);  // d/e lies below the remote folder: not watched
  }
  EXPECT_GT(system_watch_limit(), 0u);
  EXPECT_EQ(remote_file_system(tree.root()), "");  // a local temporary folder
}

// What cannot be followed, in the words the window and the list tool say.
TEST(FolderWatch, WhatCannotBeWatchedIsSaidInWords) {
  struct Case {
    size_t over;
    std::vector<std::string> remote;
    std::vector<std::string> said;
  };
  const Case cases[] = {
      {0, {}, {}},
      {1, {}, {"too few folder watches (100, fs.inotify.max_user_watches): 1 folder is looked at every 60 s"}},
      {250, {}, {"too few folder watches (100, fs.inotify.max_user_watches): 250 folders are looked at every 60 s"}},
      {0, {"/n"}, {"1 folder tree on NFS reports no changes made elsewhere: it is looked at every 60 s"}},
      {3,
       {"/n", "/m"},
       {"too few folder watches (100, fs.inotify.max_user_watches): 3 folders are looked at every 60 s",
        "2 folder trees on NFS report no changes made elsewhere: they are looked at every 60 s"}},
  };
  for (const Case& c : cases) {
    WatchReport report;
    report.limit = 100;
    report.over_limit = c.over;
    report.remote = c.remote;
    report.remote_kind = "NFS";
    EXPECT_EQ(watch_limit_texts(report, 60), c.said);
  }
  std::string said("/m/Rock cannot be read (");
  said += std::strerror(EACCES);
  said += "): what changes in it is not followed until it can";
  EXPECT_EQ(unreadable_folder_text("/m/Rock", EACCES), said);
}

// More events than the queue holds: told as lost, for the whole tree.
TEST(FolderWatch, AnOverflowIsToldForTheWholeTree) {
  test::TempTree tree;
  FolderWatch watch;
  watch.add_tree(tree.root(), {{true, true}, 0, {}});
  int queued = 16384;
  if (FILE* f = std::fopen("/proc/sys/fs/inotify/max_queued_events", "re")) {
    if (std::fscanf(f, "%d", &queued) != 1) queued = 16384;
    std::fclose(f);
  }
  for (int i = 0; i <= queued / 2 + 1; ++i) {
    const std::string path = tree.path(std::to_string(i) + ".mp3");
    tree.file(std::to_string(i) + ".mp3", "");
    ASSERT_EQ(unlink(path.c_str()), 0);
  }
  bool overflow = false;
  for (const FolderEvent& event : events_of(watch))
    overflow = overflow || (event.kind == FolderEvent::Kind::overflow && event.folder == tree.root());
  EXPECT_TRUE(overflow);
}

// What changed between a search and its watch is told by the folders'
// times: a folder whose entries changed since the search began.
TEST(FolderWatch, FoldersChangedSinceTheSearchAreTold) {
  test::TempTree tree;
  tree.folder("old");
  tree.folder("new");
  const timespec long_ago[2] = {{1000000000, 0}, {1000000000, 0}};
  for (const char* f : {"", "old", "new"}) ASSERT_EQ(utimensat(AT_FDCWD, tree.path(f).c_str(), long_ago, 0), 0);
  const int64_t since = changes_seen_from();
  tree.file("new/x.mp3", "x");
  FolderWatch watch;
  WatchOptions options{{true, true}, 0, {}};
  options.changed_since_ns = since;
  EXPECT_EQ(watch.add_tree(tree.root(), options).changed, std::vector<std::string>{tree.path("new")});
}

}  // namespace
}  // namespace kav
