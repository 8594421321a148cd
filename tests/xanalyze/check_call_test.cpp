// xanalyzer_check_file_at: the library's check of a whole file on disk, its
// size rule, and files that are no files to check or that are mostly holes.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "tests/support/mpeg_writer.h"
#include "tests/support/stream_shapes.h"
#include "tests/support/temp_tree.h"
#include "xanalyze/xanalyze.h"

namespace {

using kav::test::Bytes;

// Checks whole files on disk through xanalyzer_check_file_at: a sound and a cut stream, the
// caller's declared struct size, paths that are not files to check, and a sparse terabyte file.
// The fixture makes a fresh analyzer handle before each test and deletes it afterwards. Most calls
// go through check(), which fills the output struct with a pattern and stamps its full size first,
// so a field the library leaves unwritten stands out.
class CheckCall : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(xanalyzer_new(&handle_), XANALYZE_OK); }
  // TearDown runs even when a test fails or is skipped, so the handle is released in every case.
  void TearDown() override { xanalyzer_delete(handle_); }

  int32_t check(const std::string& path, xanalyze_check& out) {
    // With the 0xA5 fill, an unwritten field holds a visible pattern rather than a chance zero
    // that could meet an expectation.
    std::memset(&out, 0xA5, sizeof out);
    // The size is set after the fill because it tells the library how many bytes of the struct the
    // caller owns: here the whole current struct.
    out.size = sizeof out;
    return xanalyzer_check_file_at(handle_, AT_FDCWD, path.c_str(), &out);
  }

  xanalyzer_handle handle_ = 0;
  kav::test::TempTree dir_;
};

// Constant-rate MPEG 1 Layer III at 128 kbit/s and 44.1 kHz in mode 1, with the given number of
// audio frames.
Bytes stream(uint32_t frames) {
  return kav::test::make_stream(kav::test::constant_stream(1, 3, 128, 44100, 1, frames));
}

TEST_F(CheckCall, SoundAndDamagedFilesWithTheirProblems) {
  const std::string sound = dir_.path("sound.mp3"), cut = dir_.path("cut.mp3");
  ASSERT_TRUE(kav::test::write_file(sound, stream(200)));
  Bytes b = stream(200);
  // Dropping 50 bytes leaves frame 199, the last of 200, short by exactly that much, as the
  // problem's frame and bytes fields report below.
  b.resize(b.size() - 50);
  ASSERT_TRUE(kav::test::write_file(cut, b));

  xanalyze_check c;
  ASSERT_EQ(check(sound, c), XANALYZE_OK);
  EXPECT_EQ(c.status, uint32_t{XANALYZE_CHECK_SOUND});
  EXPECT_EQ(c.frames, 200u);
  EXPECT_EQ(c.problem_count, 0u);
  EXPECT_EQ(c.problems_kept, 0u);
  EXPECT_EQ(c.changed, 0u);
  EXPECT_NE(Bytes(c.fingerprint, c.fingerprint + 16), Bytes(16, 0));

  // Reusing c is fine because check() refills it before each call.
  ASSERT_EQ(check(cut, c), XANALYZE_OK);
  EXPECT_EQ(c.status, uint32_t{XANALYZE_CHECK_DAMAGED});
  ASSERT_EQ(c.problems_kept, 1u);
  EXPECT_EQ(c.problems[0].kind, uint32_t{XANALYZE_PROBLEM_TRUNCATED});
  EXPECT_EQ(c.problems[0].damages, 1u);
  EXPECT_EQ(c.problems[0].frame, 199u);
  EXPECT_EQ(c.problems[0].bytes, 50u);
  EXPECT_STREQ(xanalyze_problem_kind_name(c.problems[0].kind), "truncated");
}

// A caller built with the first version's struct owns no byte beyond it.
TEST_F(CheckCall, SizeRule) {
  const std::string path = dir_.path("a.mp3");
  ASSERT_TRUE(kav::test::write_file(path, stream(50)));
  struct {
    xanalyze_check c;
    unsigned char guard[32];
  } caller;
  // The fill covers the guard bytes after the struct too, so any write past the caller's declared
  // size shows as a changed guard byte.
  std::memset(&caller, 0x5A, sizeof caller);
  caller.c.size = XANALYZE_CHECK_SIZE_1;
  ASSERT_EQ(xanalyzer_check_file_at(handle_, AT_FDCWD, path.c_str(), &caller.c), XANALYZE_OK);
  EXPECT_EQ(caller.c.size, XANALYZE_CHECK_SIZE_1);
  EXPECT_EQ(caller.c.frames, 50u);
  for (unsigned char g : caller.guard) EXPECT_EQ(g, 0x5A);

  xanalyze_check small;
  std::memset(&small, 0x5A, sizeof small);
  // One byte below the first version's size is refused.
  small.size = XANALYZE_CHECK_SIZE_1 - 1;
  EXPECT_EQ(xanalyzer_check_file_at(handle_, AT_FDCWD, path.c_str(), &small), XANALYZE_ERR_ARGUMENT);
  EXPECT_EQ(small.frames, 0x5A5A5A5A5A5A5A5Au);  // nothing written
  EXPECT_EQ(xanalyzer_check_file_at(handle_, AT_FDCWD, path.c_str(), nullptr), XANALYZE_ERR_ARGUMENT);
}

// What is no regular file is refused unread, so nothing blocks or runs on.
TEST_F(CheckCall, NoFileToCheck) {
  const std::string fifo = dir_.path("fifo.mp3"), zero = dir_.path("zero.mp3");
  // Opening a FIFO for reading would block until a writer appears.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // A read of /dev/zero never reaches an end.
  ASSERT_EQ(symlink("/dev/zero", zero.c_str()), 0);
  struct Case {
    std::string path;
    int32_t status;
  } cases[] = {{fifo, XANALYZE_ERR_NOT_FILE}, {zero, XANALYZE_ERR_NOT_FILE},
               {dir_.path("missing.mp3"), XANALYZE_ERR_OPEN}, {dir_.root(), XANALYZE_ERR_NOT_FILE}};
  for (const Case& k : cases) {
    xanalyze_check c;
    EXPECT_EQ(check(k.path, c), k.status) << k.path;
    // Even on failure, the output's status is set to unreadable and not left as the fill pattern.
    EXPECT_EQ(c.status, uint32_t{XANALYZE_CHECK_UNREADABLE}) << k.path;
  }
}

// A terabyte that is nearly all hole: its frames are found and the hole is
// passed over unread, so the check ends in moments, not in hours.
TEST_F(CheckCall, SparseGiant) {
  const std::string path = dir_.path("giant.mp3");
  const Bytes audio = stream(100);
  ASSERT_TRUE(kav::test::write_file(path, audio));
  // Where the filesystem refuses a file of 1 << 40 bytes, the test is skipped.
  if (truncate(path.c_str(), off_t{1} << 40) != 0) GTEST_SKIP() << "no terabyte file here: " << strerror(errno);
  const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // A second copy at 1 << 39, half-way in, makes 200 frames in all, with holes on both sides of
  // it.
  ASSERT_EQ(pwrite(fd, audio.data(), audio.size(), off_t{1} << 39), static_cast<ssize_t>(audio.size()));
  close(fd);

  xanalyze_check c;
  ASSERT_EQ(check(path, c), XANALYZE_OK);
  EXPECT_EQ(c.status, uint32_t{XANALYZE_CHECK_DAMAGED});
  EXPECT_EQ(c.frames, 200u);
  ASSERT_GE(c.problems_kept, 2u);
  EXPECT_EQ(c.problems[0].kind, uint32_t{XANALYZE_PROBLEM_LOST_SYNC});
  EXPECT_EQ(c.problems[0].offset, audio.size());
  // The hole after the second copy, running to the end of the file, counts as junk after the
  // audio.
  EXPECT_EQ(c.problems[1].kind, uint32_t{XANALYZE_PROBLEM_JUNK_AFTER});
}

}  // namespace
