// kavelmund-list stopped by signals after its search: as it sorts, while it
// writes the list to a file (one signal, then two) and to a pipe nobody
// reads.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/mpeg_writer.h"
#include "tests/support/temp_tree.h"

extern char** environ;

namespace kav {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Starts kavelmund-list in folder (whose Kavelmund.ini it reads, if any)
// with standard output on out_fd and standard error into err_file, or on
// err_fd when err_file is empty.
pid_t start_tool(const std::string& folder, const std::vector<std::string>& args, int out_fd,
                 const std::string& err_file, int err_fd = -1) {
  std::vector<char*> argv{const_cast<char*>(KAVELMUND_LIST)};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawn_file_actions_adddup2(&actions, out_fd, STDOUT_FILENO);
  if (err_file.empty())
    posix_spawn_file_actions_adddup2(&actions, err_fd, STDERR_FILENO);
  else
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_file.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  if (posix_spawn(&pid, KAVELMUND_LIST, &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// A search quick to make but whose list is long to write: one short stream
// under many long names (hard links), each row naming its file thirty times.
class ListStops : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    tree_ = new test::TempTree;
    tree_->folder("music");
    tree_->folder("out");
    test::StreamShape shape;
    shape.frames = 60;  // more than a second: listed
    const std::string first = tree_->path("music/" + std::string(200, 'a') + "0.mp3");
    test::write_file(first, test::make_stream(shape));
    for (int i = 1; i < kFiles; ++i) {
      fs::create_hard_link(first, tree_->path("music/" + std::string(200, 'a') + std::to_string(i) + ".mp3"));
    }
  }
  static void TearDownTestSuite() { delete tree_; }

  static std::vector<std::string> args() {
    std::string columns = "1";
    for (int i = 1; i < 30; ++i) columns += ",1";
    return {tree_->path("music"), "--columns", columns, "--separator", "<-fifteen-byte>"};
  }

  static constexpr int kFiles = 8000;  // about 50 MB of list
  static test::TempTree* tree_;
};
test::TempTree* ListStops::tree_ = nullptr;

// Whether text holds line as one whole line of its own.
bool has_line(const std::string& text, const std::string& line) {
  return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

struct FileStop {
  const char* name;
  std::vector<int> signals;  // sent while the list is being written
  const char* told = "";     // how a single signal is told: "<told>: no list written"
};

void PrintTo(const FileStop& c, std::ostream* os) { *os << c.name; }

class StopsDuringTheWrite : public ListStops, public testing::WithParamInterface<FileStop> {};

// The process is held still once its temporary file appears, so the
// signals land in the middle of the write whatever the machine's speed.
TEST_P(StopsDuringTheWrite, LeaveNoListAndNoTemporaryFile) {
  const FileStop& c = GetParam();
  const std::string target = tree_->path("out/list.txt");
  test::TempTree scratch;
  scratch.file("list.txt", "earlier");
  fs::copy_file(scratch.path("list.txt"), target, fs::copy_options::overwrite_existing);

  const int watch = inotify_init1(IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, tree_->path("out").c_str(), IN_CREATE), 0);
  std::vector<std::string> a = args();
  a.insert(a.end(), {"-o", target});
  const int null_out = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  const pid_t pid = start_tool(scratch.root(), a, null_out, scratch.path("err"));
  ::close(null_out);
  ASSERT_GT(pid, 0);
  alignas(inotify_event) char event[sizeof(inotify_event) + 256];
  ASSERT_GT(::read(watch, event, sizeof event), 0);  // the temporary file is made
  ::kill(pid, SIGSTOP);
  ::close(watch);
  for (int signal : c.signals) ::kill(pid, signal);
  ::kill(pid, SIGCONT);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);

  const std::string err = test::read_file(scratch.path("err"));
  if (c.signals.size() == 1) {
    ASSERT_TRUE(WIFEXITED(status)) << err;
    EXPECT_EQ(WEXITSTATUS(status), 128 + c.signals.front()) << err;
    EXPECT_TRUE(has_line(err, std::string("kavelmund-list: ") + c.told + ": no list written"))
        << err;
  } else {
    // The second signal ends the process as that signal does (both are
    // delivered at once here, in either order).
    ASSERT_TRUE(WIFSIGNALED(status)) << err;
    EXPECT_NE(std::find(c.signals.begin(), c.signals.end(), WTERMSIG(status)), c.signals.end());
  }
  EXPECT_EQ(test::read_file(target), "earlier");
  EXPECT_EQ(names_in(tree_->path("out")), std::vector<std::string>{"list.txt"});
}

const FileStop kFileStops[] = {
    {"Interrupt", {SIGINT}, "interrupted"},
    {"Terminate", {SIGTERM}, "terminated"},
    {"HangUp", {SIGHUP}, "hung up"},
    {"Quit", {SIGQUIT}, "quit"},
    {"InterruptThenTerminate", {SIGINT, SIGTERM}},
};

INSTANTIATE_TEST_SUITE_P(Signals, StopsDuringTheWrite, testing::ValuesIn(kFileStops),
                         [](const auto& info) { return std::string(info.param.name); });

// The totals line is told as the search ends, before the sort: the process
// is held there and stopped. Whether the signal then lands in a sort click
// or at the start of the write, no list is written.
TEST_F(ListStops, StopAfterTheSearchLeavesTheEarlierList) {
  test::TempTree scratch;
  const std::string target = tree_->path("out/list.txt");
  scratch.file("list.txt", "earlier");
  fs::copy_file(scratch.path("list.txt"), target, fs::copy_options::overwrite_existing);
  std::vector<std::string> a = args();
  a.insert(a.end(), {"--sort", "1,-1,1,-1,1,-1,1,-1", "-o", target});
  int err_pipe[2];
  ASSERT_EQ(::pipe2(err_pipe, O_CLOEXEC), 0);
  const int null_out = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  const pid_t pid = start_tool(scratch.root(), a, null_out, "", err_pipe[1]);
  ::close(null_out);
  ::close(err_pipe[1]);
  ASSERT_GT(pid, 0);
  std::string err;
  char buffer[4096];
  while (err.find("Mp3 files detected") == std::string::npos) {
    const ssize_t n = ::read(err_pipe[0], buffer, sizeof buffer);
    if (n <= 0) break;
    err.append(buffer, static_cast<size_t>(n));
  }
  ::kill(pid, SIGSTOP);
  ::kill(pid, SIGTERM);
  ::kill(pid, SIGCONT);
  for (ssize_t n; (n = ::read(err_pipe[0], buffer, sizeof buffer)) > 0;) err.append(buffer, static_cast<size_t>(n));
  ::close(err_pipe[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << err;
  EXPECT_EQ(WEXITSTATUS(status), 143) << err;
  EXPECT_TRUE(has_line(err, "kavelmund-list: terminated: no list written")) << err;
  EXPECT_TRUE(test::read_file(target) == "earlier") << "the earlier list was replaced";
  EXPECT_EQ(names_in(tree_->path("out")), std::vector<std::string>{"list.txt"});
}

// A reader that stopped reading: the write that waits for it ends with the
// signal, and nothing more reaches the pipe.
TEST_F(ListStops, StopWhileStandardOutputIsFull) {
  test::TempTree scratch;
  int pipe_fds[2];
  ASSERT_EQ(::pipe2(pipe_fds, O_CLOEXEC), 0);
  const pid_t pid = start_tool(scratch.root(), args(), pipe_fds[1], scratch.path("err"));
  ::close(pipe_fds[1]);
  ASSERT_GT(pid, 0);
  // Waits until the pipe holds part of the list and takes no more: the
  // list is being written, and the writer waits for room.
  const int capacity = ::fcntl(pipe_fds[0], F_GETPIPE_SZ);
  int held = 0;  // bytes in the pipe while the writer waits
  for (int waited = 0, still = 0; still < 5; waited += 20) {
    int queued = 0;
    ::ioctl(pipe_fds[0], FIONREAD, &queued);
    still = queued > 0 && queued == held ? still + 1 : 0;
    held = queued;
    ASSERT_LT(waited, 60000) << "the list never filled the pipe";
    std::this_thread::sleep_for(20ms);
  }
  ::kill(pid, SIGINT);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  std::string got(static_cast<size_t>(capacity) + 1, '\0');
  const ssize_t n = ::read(pipe_fds[0], got.data(), got.size());
  ::close(pipe_fds[0]);
  const std::string err = test::read_file(scratch.path("err"));
  ASSERT_TRUE(WIFEXITED(status)) << err;
  EXPECT_EQ(WEXITSTATUS(status), 130) << err;
  EXPECT_EQ(n, held);  // not a byte after the signal
  EXPECT_EQ(got.substr(0, 201), std::string(200, 'a') + "0");  // the list's first name
  EXPECT_TRUE(has_line(err, "kavelmund-list: interrupted: no list written")) << err;
}

}  // namespace
}  // namespace kav
