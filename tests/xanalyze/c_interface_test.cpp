// The library through its C interface: instance numbers, argument checks,
// the record cleared on every call, and whole files with tags around the audio.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/mpeg_writer.h"
#include "tests/support/temp_tree.h"
#include "xanalyze/xanalyze.h"

namespace {

using kav::test::Bytes;
using kav::test::StreamShape;

class Library : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(xanalyzer_new(&handle_), XANALYZE_OK);
  }
  void TearDown() override { xanalyzer_delete(handle_); }

  std::string file(const std::string& name, const Bytes& bytes) {
    const std::string path = dir_.root() + "/" + name;
    EXPECT_TRUE(kav::test::write_file(path, bytes));
    return path;
  }

  int32_t process(const std::string& path) {
    std::memset(&record_, 0xAB, sizeof record_);  // stale values must not survive
    return xanalyzer_process_file(handle_, path.c_str(), &record_, 0, 0, 4);
  }

  static std::string text(const char* s) { return s ? s : "<null>"; }

  xanalyzer_handle handle_ = 0;
  kav::test::TempTree dir_;
  xanalyze_record record_{};
};

StreamShape cbr(uint32_t frames) {
  StreamShape s;
  s.frames = frames;
  s.info = StreamShape::Info::info;
  return s;
}

TEST(Handles, AreNumbersThatDieWithTheirInstance) {
  xanalyzer_handle a = 0, b = 0;
  ASSERT_EQ(xanalyzer_new(&a), XANALYZE_OK);
  ASSERT_EQ(xanalyzer_new(&b), XANALYZE_OK);
  EXPECT_NE(a, 0u);
  EXPECT_NE(a, b);
  EXPECT_EQ(xanalyzer_delete(a), XANALYZE_OK);
  xanalyze_record r;
  EXPECT_EQ(xanalyzer_process_file(a, "/dev/null", &r, 0, 0, 4), XANALYZE_ERR_HANDLE);
  // A new instance never takes a released number: the old handle stays dead.
  xanalyzer_handle c = 0;
  ASSERT_EQ(xanalyzer_new(&c), XANALYZE_OK);
  EXPECT_NE(c, a);
  EXPECT_NE(c, b);
  EXPECT_EQ(xanalyzer_process_file(a, "/dev/null", &r, 0, 0, 4), XANALYZE_ERR_HANDLE);
  EXPECT_EQ(xanalyzer_delete(c), XANALYZE_OK);
  EXPECT_EQ(xanalyzer_delete(a), XANALYZE_ERR_HANDLE);  // twice: harmless
  EXPECT_EQ(xanalyzer_delete(0), XANALYZE_ERR_HANDLE);
  EXPECT_EQ(xanalyzer_delete(0xDEADBEEF), XANALYZE_ERR_HANDLE);
  EXPECT_EQ(xanalyzer_process_file(b, "/dev/null", &r, 0, 0, 4), XANALYZE_ERR_NOT_FILE);
  EXPECT_EQ(xanalyzer_delete(b), XANALYZE_OK);
  EXPECT_EQ(xanalyzer_new(nullptr), XANALYZE_ERR_ARGUMENT);
}

// Creation fails cleanly once every slot is taken, and works again after a release.
TEST(Handles, TableFullFailsCleanly) {
  std::vector<xanalyzer_handle> live;
  xanalyzer_handle h = 0;
  int32_t status;
  while ((status = xanalyzer_new(&h)) == XANALYZE_OK && live.size() < 100000) live.push_back(h);
  EXPECT_EQ(status, XANALYZE_ERR_TOO_MANY);
  EXPECT_EQ(h, 0u);
  EXPECT_EQ(xanalyzer_delete(h), XANALYZE_ERR_HANDLE);
  ASSERT_FALSE(live.empty());
  const xanalyzer_handle released = live.back();
  EXPECT_EQ(xanalyzer_delete(released), XANALYZE_OK);
  live.pop_back();
  EXPECT_EQ(xanalyzer_new(&h), XANALYZE_OK);
  EXPECT_NE(h, released);
  live.push_back(h);
  for (xanalyzer_handle x : live) EXPECT_EQ(xanalyzer_delete(x), XANALYZE_OK);
}

TEST_F(Library, RefusesUnexpectedArguments) {
  const std::string path = file("a.mp3", kav::test::make_stream(cbr(100)));
  xanalyze_record r;
  const int32_t flags[][3] = {{1, 0, 4}, {0, 1, 4}, {0, 0, 0}, {0, 0, 5}};
  for (const auto& f : flags) {
    std::memset(&r, 0xAB, sizeof r);
    EXPECT_EQ(xanalyzer_process_file(handle_, path.c_str(), &r, f[0], f[1], f[2]),
              XANALYZE_ERR_ARGUMENT);
    EXPECT_EQ(r.valid, 0u);
    EXPECT_EQ(r.title, nullptr);
  }
  EXPECT_EQ(xanalyzer_process_file(handle_, nullptr, &r, 0, 0, 4), XANALYZE_ERR_ARGUMENT);
  EXPECT_EQ(xanalyzer_process_file(handle_, path.c_str(), nullptr, 0, 0, 4), XANALYZE_ERR_ARGUMENT);
}

TEST_F(Library, WholeFileWithTagsAndJunk) {
  kav::test::SimpleTag v2{"Title Two", "Artist", "Album", "2004", "Note", "(17)"};
  kav::test::SimpleTag v1{"Title One", "Other", "", "1999", "", ""};
  const Bytes junk(517, 0);
  const Bytes bytes = kav::test::join({kav::test::id3v2_tag(v2, 300), junk,
                                       kav::test::make_stream(cbr(1000)),
                                       kav::test::id3v1_tag(v1, 255)});
  ASSERT_EQ(process(file("tagged.mp3", bytes)), XANALYZE_OK);
  EXPECT_EQ(record_.valid, 1u);
  EXPECT_EQ(record_.mpeg_version, 1u);
  EXPECT_EQ(record_.layer, 3u);
  EXPECT_EQ(record_.bitrate, 128000u);
  EXPECT_EQ(record_.sample_rate, 44100u);
  EXPECT_EQ(record_.channel_mode, 1u);
  EXPECT_EQ(record_.mono, 0u);
  EXPECT_EQ(record_.duration_ms, 26086u);
  EXPECT_EQ(text(record_.title), "Title Two");
  EXPECT_EQ(text(record_.artist), "Artist");
  EXPECT_EQ(text(record_.album), "Album");
  EXPECT_EQ(text(record_.year), "2004");
  EXPECT_EQ(text(record_.comment), "Note");
  EXPECT_EQ(record_.genre, 17u);
  EXPECT_EQ(record_.genre_text, nullptr);
}

// A tag-free file after a tagged one: nothing of the first is left over.
TEST_F(Library, RecordDescribesOnlyTheLastFile) {
  kav::test::SimpleTag tag{"T", "A", "", "", "", "Synthwave"};
  const std::string tagged = file("t.mp3", kav::test::join({kav::test::id3v2_tag(tag),
                                                            kav::test::make_stream(cbr(100))}));
  StreamShape mono;
  mono.version = 2;
  mono.kbps = 32;
  mono.sample_rate = 22050;
  mono.mode = 3;
  mono.frames = 1000;
  const std::string plain = file("p.mp3", kav::test::make_stream(mono));

  ASSERT_EQ(process(tagged), XANALYZE_OK);
  EXPECT_EQ(record_.genre, 0u);
  EXPECT_EQ(text(record_.genre_text), "Synthwave");
  ASSERT_EQ(process(plain), XANALYZE_OK);
  EXPECT_EQ(record_.title, nullptr);
  EXPECT_EQ(record_.genre_text, nullptr);
  EXPECT_EQ(record_.genre, 0u);
  EXPECT_EQ(record_.mono, 1u);
  EXPECT_EQ(record_.channel_mode, 3u);
  EXPECT_EQ(record_.duration_ms, 26122u);  // 1000 × 576 / 22050
}

// A large file without an information header and with a changing rate is
// walked through the file in chunks: the result matches the frame count.
TEST_F(Library, LongVariableStreamWithoutHeader) {
  StreamShape s;
  s.vbr_kbps = {32, 320, 128, 256, 64};
  s.frames = 20000;  // about 10 MB
  s.mode = 0;
  ASSERT_EQ(process(file("long.mp3", kav::test::make_stream(s))), XANALYZE_OK);
  EXPECT_EQ(record_.duration_ms, 522448u);  // 20000 × 1152 / 44100
  EXPECT_EQ(record_.bitrate, 160000u);
  EXPECT_EQ(record_.channel_mode, 0u);
}

}  // namespace

namespace {

// The entry that takes an open folder and a name: the same record as by
// path, names reached however deep their folder, arguments checked.
TEST_F(Library, FileInAnOpenFolder) {
  kav::test::SimpleTag tag{"In Folder", "A", "", "", "", ""};
  const std::string path =
      file("f.mp3", kav::test::join({kav::test::id3v2_tag(tag), kav::test::make_stream(cbr(300))}));
  ASSERT_EQ(process(path), XANALYZE_OK);
  const uint32_t by_path = record_.duration_ms;
  const int folder = open(dir_.root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  std::memset(&record_, 0xAB, sizeof record_);
  ASSERT_EQ(xanalyzer_process_file_at(handle_, folder, "f.mp3", &record_), XANALYZE_OK);
  EXPECT_EQ(record_.duration_ms, by_path);
  EXPECT_EQ(text(record_.title), "In Folder");
  EXPECT_EQ(xanalyzer_process_file_at(handle_, folder, "missing.mp3", &record_), XANALYZE_ERR_OPEN);
  EXPECT_EQ(xanalyzer_process_file_at(handle_, folder, ".", &record_), XANALYZE_ERR_NOT_FILE);
  EXPECT_EQ(xanalyzer_process_file_at(handle_, folder, nullptr, &record_), XANALYZE_ERR_ARGUMENT);
  EXPECT_EQ(xanalyzer_process_file_at(handle_, folder, "f.mp3", nullptr), XANALYZE_ERR_ARGUMENT);
  EXPECT_EQ(xanalyzer_process_file_at(0, folder, "f.mp3", &record_), XANALYZE_ERR_HANDLE);
  close(folder);
}

// Instances on several threads at once give what one thread gives, while
// another thread makes and releases instances of its own; a release from
// another thread during a call does not pull the instance away.
TEST_F(Library, InstancesOnSeveralThreadsAtOnce) {
  std::vector<std::string> files;
  std::vector<uint32_t> alone;
  for (uint32_t frames : {100u, 250u, 400u, 1000u}) {
    StreamShape shape = cbr(frames);
    shape.info = frames % 200 ? StreamShape::Info::none : StreamShape::Info::xing;
    files.push_back(file(std::to_string(frames) + ".mp3", kav::test::make_stream(shape)));
    ASSERT_EQ(process(files.back()), XANALYZE_OK);
    alone.push_back(record_.duration_ms);
  }
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      xanalyzer_handle h = 0;
      if (xanalyzer_new(&h) != XANALYZE_OK) return void(++wrong);
      xanalyze_record r;
      for (int round = 0; round < 30; ++round) {
        const size_t i = static_cast<size_t>(round + t) % files.size();
        if (xanalyzer_process_file(h, files[i].c_str(), &r, 0, 0, 4) != XANALYZE_OK ||
            r.duration_ms != alone[i])
          ++wrong;
      }
      xanalyzer_delete(h);
    });
  }
  threads.emplace_back([] {
    for (int i = 0; i < 200; ++i) {
      xanalyzer_handle h = 0;
      if (xanalyzer_new(&h) == XANALYZE_OK) xanalyzer_delete(h);
    }
  });
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(wrong, 0);
}

// An instance released by another thread while a call is inside it: the
// call ends well, with its figures. Tried until a call is seen to begin
// before the release and end after it.
TEST_F(Library, ReleaseDuringACallLetsTheCallEndWell) {
  const std::string path = file("long.mp3", kav::test::make_stream(cbr(3000)));
  ASSERT_EQ(process(path), XANALYZE_OK);
  const uint32_t expected = record_.duration_ms;
  bool spanned = false;
  int32_t status = -1;
  uint32_t ms = 0;
  for (int attempt = 0; attempt < 10000 && !spanned; ++attempt) {
    xanalyzer_handle shared = 0;
    ASSERT_EQ(xanalyzer_new(&shared), XANALYZE_OK);
    std::atomic<int> phase{0};  // 0: not released, 1: releasing, 2: released
    std::atomic<bool> calling{false};
    std::thread caller([&] {
      xanalyze_record r;
      for (;;) {
        const int before = phase.load();
        calling = true;
        const int32_t s = xanalyzer_process_file(shared, path.c_str(), &r, 0, 0, 4);
        // Told the handle is unknown: the call began after the release after
        // all (phase was read before it), which proves nothing; tried again.
        if (s == XANALYZE_ERR_HANDLE) return;
        if (before == 0 && phase.load() == 2) {
          spanned = true;
          status = s;
          ms = r.duration_ms;
          return;
        }
      }
    });
    while (!calling) std::this_thread::yield();
    phase = 1;
    EXPECT_EQ(xanalyzer_delete(shared), XANALYZE_OK);
    phase = 2;
    caller.join();
  }
  ASSERT_TRUE(spanned);
  EXPECT_EQ(status, XANALYZE_OK);
  EXPECT_EQ(ms, expected);
}

// No confirmed audio, but tags: the error says so, and the texts come all
// the same.
TEST_F(Library, TagsAroundNoAudioComeWithNotMpeg) {
  const Bytes bytes = kav::test::join({kav::test::id3v2_tag({"Lost", "Nobody", "Void", "2020", "", ""}),
                                       Bytes(5000, 0x33),
                                       kav::test::id3v1_tag({"Old", "", "", "", "", ""}, 12)});
  ASSERT_EQ(process(file("tags-only.mp3", bytes)), XANALYZE_ERR_NOT_MPEG);
  EXPECT_EQ(record_.valid, 0u);
  EXPECT_EQ(record_.duration_ms, 0u);
  EXPECT_EQ(record_.bitrate, 0u);
  EXPECT_EQ(text(record_.title), "Lost");
  EXPECT_EQ(text(record_.artist), "Nobody");
  EXPECT_EQ(text(record_.album), "Void");
  EXPECT_EQ(text(record_.year), "2020");
  EXPECT_EQ(record_.genre, 12u);
}

}  // namespace
