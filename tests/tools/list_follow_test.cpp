// kavelmund-list --follow: after the list, each change on the disk as one
// JSON line, each file once and only when its copy is complete, until a
// stop signal.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/mpeg_writer.h"
#include "tests/support/temp_tree.h"

extern char** environ;

namespace kav {
namespace {

using namespace std::chrono_literals;

pid_t start_program(const char* program, const std::string& folder, const std::vector<std::string>& args,
                    const std::string& out_file, const std::string& err_file) {
  std::vector<char*> argv{const_cast<char*>(program)};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  if (posix_spawnp(&pid, program, &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

pid_t start_tool(const std::string& folder, const std::vector<std::string>& args,
                 const std::string& out_file, const std::string& err_file) {
  return start_program(KAVELMUND_LIST, folder, args, out_file, err_file);
}

size_t count_of(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// The lines of the file once it has `count` of them; what it has after 10 s
// otherwise, which then fails the comparison.
std::vector<std::string> lines_once(const std::string& path, size_t count) {
  std::vector<std::string> lines;
  for (int i = 0; i < 200; ++i) {
    lines.clear();
    std::string text = test::read_file(path);
    for (size_t at = 0; at < text.size();) {
      const size_t end = text.find('\n', at);
      if (end == std::string::npos) break;
      lines.push_back(text.substr(at, end - at));
      at = end + 1;
    }
    if (lines.size() >= count) break;
    std::this_thread::sleep_for(50ms);
  }
  return lines;
}

TEST(ListFollow, EachChangeIsOneJsonLineUntilStopped) {
  test::TempTree tree;
  test::StreamShape shape;
  shape.frames = 60;  // more than a second: listed
  const test::Bytes stream = test::make_stream(shape);
  tree.folder("music/sub");
  tree.folder("elsewhere");
  ASSERT_TRUE(test::write_file(tree.path("music/a.mp3"), stream));
  const std::string out = tree.path("out.txt");
  const std::string err = tree.path("err.txt");
  const pid_t pid = start_tool(tree.root(), {"music", "--follow", "--no-cache", "--columns", "1,2"}, out, err);
  ASSERT_GT(pid, 0);
  ASSERT_EQ(lines_once(out, 1).size(), 1u);  // the list: it is watching now
  const std::string bytes = std::to_string(stream.size());

  // A file written in two steps, a pause between them shorter than the
  // quiet time: listed once, complete.
  {
    const test::Bytes head(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(stream.size() / 2));
    ASSERT_TRUE(test::write_file(tree.path("music/sub/b.mp3"), head));
    std::this_thread::sleep_for(400ms);
    ASSERT_TRUE(test::write_file(tree.path("music/sub/b.mp3"), stream));
  }
  std::vector<std::string> lines = lines_once(out, 2);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "{\"event\":\"added\",\"path\":\"music/sub/b.mp3\",\"row\":{\"file_name\":\"b.mp3\",\"bytes\":" +
                          bytes + "}}");
  ASSERT_EQ(std::remove(tree.path("music/a.mp3").c_str()), 0);
  lines = lines_once(out, 3);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2], "{\"event\":\"removed\",\"path\":\"music/a.mp3\",\"row\":{\"file_name\":\"a.mp3\",\"bytes\":" +
                          bytes + "}}");
  // A folder moved in: its files come with it.
  ASSERT_TRUE(test::write_file(tree.path("elsewhere/c.mp3"), stream));
  ASSERT_EQ(std::rename(tree.path("elsewhere").c_str(), tree.path("music/moved").c_str()), 0);
  lines = lines_once(out, 4);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[3], "{\"event\":\"added\",\"path\":\"music/moved/c.mp3\",\"row\":{\"file_name\":\"c.mp3\",\"bytes\":" +
                          bytes + "}}");

  ASSERT_EQ(kill(pid, SIGTERM), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(lines_once(out, 0).size(), 4u);  // nothing more
  EXPECT_EQ(test::read_file(err).find("no list written"), std::string::npos);
}

// A burst of files copied in at once: each listed once, in one search of
// their folder after the burst.
TEST(ListFollow, ABurstIsListedOnceEach) {
  test::TempTree tree;
  test::StreamShape shape;
  shape.frames = 60;
  const test::Bytes stream = test::make_stream(shape);
  tree.folder("music/in");
  ASSERT_TRUE(test::write_file(tree.path("music/seed.mp3"), stream));
  const std::string out = tree.path("out.txt");
  const pid_t pid = start_tool(tree.root(), {"music", "--follow", "--no-cache", "--columns", "1"}, out,
                               tree.path("err.txt"));
  ASSERT_GT(pid, 0);
  ASSERT_EQ(lines_once(out, 1).size(), 1u);  // the list: it is watching now
  constexpr int kBurst = 1000;
  for (int i = 0; i < kBurst; ++i)
    ASSERT_TRUE(test::write_file(tree.path("music/in/" + std::to_string(i) + ".mp3"), stream));
  const std::vector<std::string> lines = lines_once(out, kBurst + 1);
  ASSERT_EQ(kill(pid, SIGINT), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_EQ(lines.size(), static_cast<size_t>(kBurst) + 1);
  std::vector<std::string> names;
  for (size_t i = 1; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].rfind("{\"event\":\"added\"", 0), 0u) << lines[i];
    names.push_back(lines[i].substr(lines[i].find("\"file_name\":")));
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::unique(names.begin(), names.end()), names.end());
}

// The searched folder going empties the list and is said once; back under
// its name, it is watched again and its files listed again.
TEST(ListFollow, ARootThatGoesAndComesBackIsFollowedAgain) {
  test::TempTree tree;
  test::StreamShape shape;
  shape.frames = 60;
  const test::Bytes stream = test::make_stream(shape);
  tree.folder("music");
  ASSERT_TRUE(test::write_file(tree.path("music/a.mp3"), stream));
  const std::string out = tree.path("out.txt");
  const std::string err = tree.path("err.txt");
  const pid_t pid = start_tool(tree.root(), {"music", "--follow", "--no-cache", "--columns", "1"}, out, err);
  ASSERT_GT(pid, 0);
  ASSERT_EQ(lines_once(out, 1).size(), 1u);  // the list: it is watching now
  ASSERT_EQ(std::rename(tree.path("music").c_str(), tree.path("away").c_str()), 0);
  std::vector<std::string> lines = lines_once(out, 2);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].rfind("{\"event\":\"removed\",\"path\":\"music/a.mp3\"", 0), 0u) << lines[1];
  ASSERT_EQ(std::rename(tree.path("away").c_str(), tree.path("music").c_str()), 0);
  lines = lines_once(out, 3);
  ASSERT_EQ(lines.size(), 3u) << test::read_file(err);
  EXPECT_EQ(lines[2].rfind("{\"event\":\"added\",\"path\":\"music/a.mp3\"", 0), 0u) << lines[2];
  ASSERT_TRUE(test::write_file(tree.path("music/b.mp3"), stream));
  lines = lines_once(out, 4);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[3].rfind("{\"event\":\"added\",\"path\":\"music/b.mp3\"", 0), 0u) << lines[3];
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(count_of(test::read_file(err), "kavelmund-list: music is gone\n"), 1u) << test::read_file(err);
}

// The limit on watches reached as the kernel reaches it: the tool runs in
// a user namespace of its own whose limit is two watches. Said once on
// standard error, in these words; the folders left over are looked at on
// the timer.
TEST(ListFollow, TooFewWatchesAreSaidOnceOnStandardError) {
  if (std::system("unshare --user --map-root-user true >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "no user namespace can be made here";
  test::TempTree tree;
  test::StreamShape shape;
  shape.frames = 60;
  const test::Bytes stream = test::make_stream(shape);
  for (const char* folder : {"music/x", "music/y", "music/z"}) tree.folder(folder);
  ASSERT_TRUE(test::write_file(tree.path("music/a.mp3"), stream));
  tree.file("settings.ini", "FollowRecheck=1\n");
  const std::string out = tree.path("out.txt");
  const std::string err = tree.path("err.txt");
  const pid_t pid = start_program(
      "unshare", tree.root(),
      {"--user", "--map-root-user", "sh", "-c", "echo 2 > /proc/sys/user/max_inotify_watches && exec \"$0\" \"$@\"",
       KAVELMUND_LIST, "music", "--follow", "--no-cache", "--columns", "1", "--settings", "settings.ini"},
      out, err);
  ASSERT_GT(pid, 0);
  ASSERT_EQ(lines_once(out, 1).size(), 1u);  // the list: it is watching now
  const std::string said =
      "kavelmund-list: too few folder watches (2, fs.inotify.max_user_watches): 2 folders are looked at every 1 s\n";
  // music and music/x are watched; y and z are not, and are looked at.
  ASSERT_TRUE(test::write_file(tree.path("music/z/new.mp3"), stream));
  const std::vector<std::string> lines = lines_once(out, 2);
  ASSERT_EQ(lines.size(), 2u) << test::read_file(err);
  EXPECT_EQ(lines[1].rfind("{\"event\":\"added\",\"path\":\"music/z/new.mp3\"", 0), 0u) << lines[1];
  std::this_thread::sleep_for(1500ms);  // a recheck more: not said again
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(count_of(test::read_file(err), said), 1u) << test::read_file(err);
  EXPECT_EQ(count_of(test::read_file(err), "folder"), 2u) << test::read_file(err);
}

}  // namespace
}  // namespace kav
