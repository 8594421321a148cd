/*
 * Tests save_file, which takes a path and a ByteWriter that pushes bytes through a ByteSink, and
 * reports a SaveOutcome with a status and an errno. A parameterised suite builds one target per
 * case under out/, saves kList to it as an ordinary user, and checks the resulting content, modes,
 * links and folder listing. The cases cover the longest name, links followed and kept, a kept
 * mode, write-protected files, read-only folders, folders and missing paths. Further tests save
 * through /dev/fd names and a link to /proc/self/fd, write into a FIFO with and without a reader,
 * and set a stop flag between chunks, expecting the earlier file to survive.
 */
#include "export/save_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

#include "tests/support/permission_guard.h"
#include "tests/support/temp_tree.h"

namespace kav {
namespace {

namespace fs = std::filesystem;

const std::string kList = "a.mp3;1.234\r\nb.mp3;999\r\n";

// The lambda captures the bytes by value, so the writer outlives its argument. kList is 24 bytes,
// so the halves are 12 and 12, and the cut falls between "\r" and "\n". The && skips the second
// chunk once the sink returns false, and the writer then reports false.
ByteWriter writer_of(const std::string& bytes) {
  return [bytes](const ByteSink& sink) {
    // Two chunks, so that a stop between them is seen.
    const size_t half = bytes.size() / 2;
    return sink(std::string_view(bytes).substr(0, half)) && sink(std::string_view(bytes).substr(half));
  };
}

// Keeps only the permission bits, dropping the file type; a failed stat gives 0, which matches
// none of the modes the cases expect.
mode_t mode_of(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

bool is_link(const std::string& path) {
  struct stat st {};
  // lstat looks at the name itself, so this tells whether the link survived the save rather than
  // what it points to.
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Nothing but the names a case made: no temporary file left beside them.
void expect_only(const test::TempTree& tree, std::vector<std::string> names) {
  // Only out/ is listed. Both lists are sorted, and names is taken by value, so the caller's list
  // is left as it was.
  std::vector<std::string> found;
  for (const auto& e : fs::directory_iterator(tree.path("out"))) found.push_back(e.path().filename());
  std::sort(found.begin(), found.end());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(found, names);
}

// The status and error expected from the save; check runs after out/ has been made writable again.
struct TargetCase {
  const char* name;
  // Makes the target under out/ and returns the name to save to.
  std::function<std::string(test::TempTree&)> make;
  SaveStatus status;
  int error;
  std::function<void(const test::TempTree&)> check;
};

// gtest prints a failing parameter with this, showing the case name instead of the raw bytes of
// the struct.
void PrintTo(const TargetCase& c, std::ostream* os) { *os << c.name; }

class SaveTargets : public testing::TestWithParam<TargetCase> {};

TEST_P(SaveTargets, KeepWhatTheShellWouldKeep) {
  const TargetCase& c = GetParam();
  test::TempTree tree;
  tree.folder("out");
  const std::string path = c.make(tree);
  SaveOutcome outcome;
  {
    // Only the save runs under the guard; the chmod and the checks that follow run as the test
    // process normally does.
    test::WithoutPermissionOverride as_a_user;  // root would write anything
    outcome = save_file(path, writer_of(kList));
  }
  ::chmod(tree.path("out").c_str(), 0755);
  EXPECT_EQ(outcome.status, c.status);
  EXPECT_EQ(outcome.error, c.error) << std::strerror(outcome.error);
  c.check(tree);
}

// 251 bytes plus ".txt" makes 255 bytes.
const std::string kLongName = std::string(251, 'n') + ".txt";  // 255 bytes, the limit

const TargetCase kTargets[] = {
    {"LongestLegalName", [](test::TempTree& t) { return t.path("out/" + kLongName); },
     SaveStatus::saved, 0,
     [](const test::TempTree& t) {
       EXPECT_EQ(test::read_file(t.path("out/" + kLongName)), kList);
       expect_only(t, {kLongName});
     }},
    {"LinkIsFollowedAndKept",
     [](test::TempTree& t) {
       t.file("out/real.txt", "earlier");
       t.link("out/link.txt", "real.txt");
       return t.path("out/link.txt");
     },
     SaveStatus::saved, 0,
     [](const test::TempTree& t) {
       EXPECT_TRUE(is_link(t.path("out/link.txt")));
       EXPECT_EQ(test::read_file(t.path("out/real.txt")), kList);
       expect_only(t, {"link.txt", "real.txt"});
     }},
    {"DanglingLinkMakesItsFile",
     [](test::TempTree& t) {
       t.folder("out/sub");
       t.link("out/link.txt", "sub/new.txt");
       return t.path("out/link.txt");
     },
     SaveStatus::saved, 0,
     [](const test::TempTree& t) {
       EXPECT_TRUE(is_link(t.path("out/link.txt")));
       EXPECT_EQ(test::read_file(t.path("out/sub/new.txt")), kList);
     }},
    {"ModeIsKept",
     [](test::TempTree& t) {
       t.file("out/private.txt", "earlier");
       ::chmod(t.path("out/private.txt").c_str(), 0640);
       return t.path("out/private.txt");
     },
     SaveStatus::saved, 0,
     [](const test::TempTree& t) {
       EXPECT_EQ(mode_of(t.path("out/private.txt")), 0640u);
       EXPECT_EQ(test::read_file(t.path("out/private.txt")), kList);
     }},
    {"WriteProtectedIsRefused",
     [](test::TempTree& t) {
       t.file("out/locked.txt", "earlier");
       ::chmod(t.path("out/locked.txt").c_str(), 0444);
       return t.path("out/locked.txt");
     },
     SaveStatus::failed, EACCES,
     [](const test::TempTree& t) {
       EXPECT_EQ(test::read_file(t.path("out/locked.txt")), "earlier");
       expect_only(t, {"locked.txt"});
     }},
    {"ReadOnlyFolderWritableFileInPlace",
     [](test::TempTree& t) {
       t.file("out/list.txt", "an earlier list, longer than the new one is");
       ::chmod(t.path("out").c_str(), 0555);
       return t.path("out/list.txt");
     },
     SaveStatus::saved_in_place, EACCES,
     [](const test::TempTree& t) {
       EXPECT_EQ(test::read_file(t.path("out/list.txt")), kList);
       expect_only(t, {"list.txt"});
     }},
    {"ReadOnlyFolderNewFile",
     [](test::TempTree& t) {
       ::chmod(t.path("out").c_str(), 0555);
       return t.path("out/list.txt");
     },
     SaveStatus::failed, EACCES, [](const test::TempTree& t) { expect_only(t, {}); }},
    {"FolderIsRefused", [](test::TempTree& t) { return t.path("out"); }, SaveStatus::failed, EISDIR,
     [](const test::TempTree&) {}},
    {"MissingFolder", [](test::TempTree& t) { return t.path("out/none/list.txt"); },
     SaveStatus::failed, ENOENT, [](const test::TempTree& t) { expect_only(t, {}); }},
};

// Each instance is named after its case's name field.
INSTANTIATE_TEST_SUITE_P(Cases, SaveTargets, testing::ValuesIn(kTargets),
                         [](const auto& info) { return std::string(info.param.name); });

// `-o /dev/stdout >> list.txt`: the descriptor's file is added to, in order,
// not replaced from its start.
TEST(SaveDescriptors, DescriptorNameWritesIntoTheOpenFile) {
  test::TempTree tree;
  tree.file("list.txt", "kept\n");
  // The descriptor is opened with O_APPEND. Saving by its /dev/fd name, and then through a link to
  // /proc/self/fd, must add to that file rather than replace it from its start.
  const int fd = ::open(tree.path("list.txt").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  tree.link("stdout", "/proc/self/fd/" + std::to_string(fd));
  for (const std::string& name : {"/dev/fd/" + std::to_string(fd), tree.path("stdout")}) {
    EXPECT_EQ(save_file(name, writer_of(kList)).status, SaveStatus::saved) << name;
  }
  ::close(fd);
  // Both saves appended in order after the kept line, so the file was written through the
  // descriptor twice.
  EXPECT_EQ(test::read_file(tree.path("list.txt")), "kept\n" + kList + kList);
}

TEST(SaveDescriptors, FifoIsWrittenInto) {
  test::TempTree tree;
  const std::string fifo = tree.path("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The read end is opened first, non-blocking, so that it opens without a writer and the FIFO has
  // a reader when save_file opens it.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(save_file(fifo, writer_of(kList)).status, SaveStatus::saved);
  // A single read into a buffer with 16 spare bytes; a failed read (-1) becomes an empty string
  // rather than a huge resize.
  std::string got(kList.size() + 16, '\0');
  got.resize(static_cast<size_t>(std::max<ssize_t>(0, ::read(reader, got.data(), got.size()))));
  ::close(reader);
  EXPECT_EQ(got, kList);
  // Nobody reading: told at once, never waited for.
  EXPECT_EQ(save_file(fifo, writer_of(kList)).error, ENXIO);
}

// A stop seen between chunks: no list, no temporary file, the earlier file
// as it was, wherever the list was going.
TEST(SaveStops, StopBetweenChunksLeavesTheEarlierFile) {
  test::TempTree tree;
  tree.file("out/list.txt", "earlier");
  std::atomic<bool> stop{false};
  // It sets the flag after the first chunk is accepted and still offers the second, so save_file
  // itself must notice the stop.
  const ByteWriter stopping = [&](const ByteSink& sink) {
    if (!sink("first half")) return false;
    stop = true;  // as a signal arriving here would
    return sink("second half");
  };
  EXPECT_EQ(save_file(tree.path("out/list.txt"), stopping, &stop).status, SaveStatus::stopped);
  EXPECT_EQ(test::read_file(tree.path("out/list.txt")), "earlier");
  expect_only(tree, {"list.txt"});

  // With out/ read-only, nothing can be made beside the target; the stopped save must still leave
  // the earlier content in place.
  stop = false;
  ::chmod(tree.path("out").c_str(), 0555);
  {
    test::WithoutPermissionOverride as_a_user;
    EXPECT_EQ(save_file(tree.path("out/list.txt"), stopping, &stop).status, SaveStatus::stopped);
  }
  ::chmod(tree.path("out").c_str(), 0755);
  EXPECT_EQ(test::read_file(tree.path("out/list.txt")), "earlier");
}

}  // namespace
}  // namespace kav
