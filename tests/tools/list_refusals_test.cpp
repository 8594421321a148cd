// kavelmund-list where the system refuses: entries an ordinary user may not
// read, and a limit on open files far below what the search would like.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/mpeg_writer.h"
#include "tests/support/ordinary_user.h"
#include "tests/support/temp_tree.h"
#include "tests/support/tool_run.h"

namespace kav {
namespace {

using test::ToolRun;

// Runs kavelmund-list in folder (its Kavelmund.ini, if any, is read) in a
// child that first calls `prepare` (which may lower the child's rights or
// limits; it returns false when it could not).
ToolRun run_tool(const std::string& folder, const std::vector<std::string>& args,
                 const std::function<bool()>& prepare = {}) {
  // The ordinary user must be able to start the program wherever the build lies.
  static const test::ProgramForOrdinaryUser tool = [] {
    test::ProgramForOrdinaryUser found = test::program_for_ordinary_user(KAVELMUND_LIST, {XANALYZE_LIBRARY});
    if (!found.library_path.empty()) ::setenv("LD_LIBRARY_PATH", found.library_path.c_str(), 1);
    return found;
  }();
  test::ToolCall call;
  call.program = tool.program;
  call.args = args;
  call.cwd = folder;
  call.prepare = prepare;
  return test::run_tool(call);
}

void write_stream(const std::string& path) {
  test::StreamShape shape;
  shape.frames = 60;  // more than a second: listed
  test::write_file(path, test::make_stream(shape));
}

// Files and folders an ordinary user may not read are named, with the
// reason, and the search goes on; a root that cannot be entered is a
// failure.
TEST(Refusals, UnreadableEntriesAreNamed) {
  test::TempTree tree;
  const std::string root = tree.path("music");
  for (const char* folder : {"music", "music/locked", "music/list-only", "music/z"}) tree.folder(folder);
  for (const char* name : {"music/a.mp3", "music/sealed.mp3", "music/locked/b.mp3",
                           "music/list-only/c.mp3", "music/z/d.mp3"}) {
    write_stream(tree.path(name));
  }
  tree.file("music/empty.mp3", "");
  tree.file("music/z/._d.mp3", "resource fork, not audio");
  test::open_to_others(tree.root());
  ::chmod(tree.path("music/sealed.mp3").c_str(), 0);
  ::chmod(tree.path("music/locked").c_str(), 0);
  ::chmod(tree.path("music/list-only").c_str(), 0444);  // names, but no way in

  const ToolRun run =
      run_tool(tree.root(), {root, "--columns", "1", "--no-cache"}, test::become_ordinary_user);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "a.mp3\r\nd.mp3\r\n");
  const std::string denied = ": Permission denied\n";
  // Each a whole line, in walk order, then the search's own line.
  const std::string told = "kavelmund-list: cannot read " + root + "/list-only" + denied +
                           "kavelmund-list: cannot read " + root + "/locked" + denied +
                           "kavelmund-list: cannot read " + root + "/sealed.mp3" + denied;
  EXPECT_EQ(run.err.substr(0, told.size()), told);
  const std::string rest = run.err.substr(std::min(told.size(), run.err.size()));
  EXPECT_TRUE(rest.starts_with("kavelmund-list: 2 Mp3 files detected. Total: ")) << rest;
  EXPECT_EQ(std::count(rest.begin(), rest.end(), '\n'), 1) << rest;

  // The same search's passed-over entries instead of the list, with their
  // reasons, in walk order.
  tree.folder("out");
  ::chmod(tree.path("out").c_str(), 0777);
  const std::string listed = tree.path("out/passed.txt");
  for (const std::string& output : {std::string("-"), listed}) {
    const ToolRun passed = run_tool(tree.root(), {root, "--passed-over", "--no-cache", "-o", output},
                                    test::become_ordinary_user);
    EXPECT_EQ(passed.status, 0) << passed.err;
    EXPECT_EQ(output == "-" ? passed.out : test::read_file(listed),
              root + "/empty.mp3\tnot MPEG audio\n" +
              root + "/list-only\tnot readable: Permission denied\n" +
              root + "/locked\tnot readable: Permission denied\n" +
              root + "/sealed.mp3\tnot readable: Permission denied\n" +
              root + "/z/._d.mp3\tnot MPEG audio\n");
  }

  for (const char* folder : {"music/list-only", "music/locked"}) {
    const ToolRun refused =
        run_tool(tree.root(), {tree.path(folder), "--no-cache"}, test::become_ordinary_user);
    EXPECT_EQ(refused.status, 1) << folder << "\n" << refused.err;
    EXPECT_EQ(refused.err, "kavelmund-list: Folder cannot be read: " + tree.path(folder) + "\n");
    EXPECT_EQ(refused.out, "");
  }
  ::chmod(tree.path("music/locked").c_str(), 0755);
  ::chmod(tree.path("music/list-only").c_str(), 0755);
}

// Seven hundred folders of one file each: the same list under a limit of
// 32 open files as without it, whatever the number of workers.
TEST(Refusals, LowLimitOnOpenFilesLosesNothing) {
  test::TempTree tree;
  test::StreamShape shape;
  shape.frames = 60;
  const test::Bytes stream = test::make_stream(shape);
  for (int i = 0; i < 700; ++i) {
    const std::string folder = "music/f" + std::to_string(1000 + i);
    tree.folder(folder);
    test::write_file(tree.path(folder + "/x.mp3"), stream);
  }
  const std::vector<std::string> args = {tree.path("music"), "--columns", "14,1", "--totals"};
  const ToolRun plain = run_tool(tree.root(), args);
  ASSERT_EQ(plain.status, 0) << plain.err;
  ASSERT_NE(plain.out.find("f1699"), std::string::npos);

  const auto low_limit = [] {
    const struct rlimit limit = {32, 32};
    return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
  };
  for (const char* jobs : {"1", "4", "16", "64"}) {
    std::vector<std::string> with_jobs = args;
    with_jobs.insert(with_jobs.end(), {"--jobs", jobs});
    const ToolRun limited = run_tool(tree.root(), with_jobs, low_limit);
    EXPECT_EQ(limited.status, 0) << jobs << "\n" << limited.err;
    EXPECT_EQ(limited.out, plain.out) << jobs;
    EXPECT_EQ(limited.err, plain.err) << jobs;  // the status line alone
  }
}

// Under a limit of open files so low that the cache's own would leave none
// for the files, the search goes on without the cache: every file listed,
// none refused, the cache said once (before, each file waited ten seconds
// for a descriptor in vain and none was listed).
TEST(Refusals, LowLimitLeavesTheCacheOutRatherThanTheFiles) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // The sanitizers' runtime opens files of its own (/proc/self/maps) when it
  // checks a call, and with none left it reports errors of its own.
  GTEST_SKIP() << "a sanitizer's runtime needs descriptors of its own at these limits";
#endif
  test::TempTree tree;
  test::StreamShape shape;
  shape.frames = 60;
  const test::Bytes stream = test::make_stream(shape);
  tree.folder("music");
  for (int i = 0; i < 30; ++i) test::write_file(tree.path("music/x" + std::to_string(10 + i) + ".mp3"), stream);
  const std::vector<std::string> args = {tree.path("music"), "--columns", "1", "--jobs", "4"};
  const ToolRun plain = run_tool(tree.root(), {tree.path("music"), "--columns", "1", "--no-cache"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  int limits_tried = 0;
  for (rlim_t n = 9; n <= 24; ++n) {
    SCOPED_TRACE("ulimit -n " + std::to_string(n));
    test::ToolCall call;
    call.program = KAVELMUND_LIST;
    call.cwd = tree.root();
    call.environment = {"XDG_CACHE_HOME=" + tree.path("cache" + std::to_string(n))};
    call.prepare = [n] {
      const struct rlimit limit = {n, n};
      return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
    };
    // Only limits at which the program lists everything without the cache
    // count: below them (lower still under a sanitizer's runtime) no search
    // can work.
    call.args = args;
    call.args.push_back("--no-cache");
    const ToolRun without = test::run_tool(call);
    if (without.status != 0 || without.out != plain.out) continue;
    ++limits_tried;
    call.args = args;
    const ToolRun limited = test::run_tool(call);
    EXPECT_EQ(limited.status, 0) << limited.err;
    EXPECT_EQ(limited.out, plain.out);
    EXPECT_EQ(limited.err.find("cannot read"), std::string::npos) << limited.err;
  }
  EXPECT_GE(limits_tried, 8);
}

}  // namespace
}  // namespace kav
