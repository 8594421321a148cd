// Files without an MPEG stream, and things that are not files at all: each
// gets a clear outcome (a non-zero status or valid 0), never a crash or a hang.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <string>

#include "tests/support/mpeg_writer.h"
#include "tests/support/temp_tree.h"
#include "xanalyze/xanalyze.h"

namespace {

using kav::test::Bytes;

Bytes text(const char* s) { return Bytes(s, s + std::strlen(s)); }

Bytes noise(size_t n) {
  Bytes b(n);
  uint32_t x = 7;
  for (uint8_t& v : b) {
    x = x * 1664525u + 1013904223u;
    v = static_cast<uint8_t>(x >> 24);
  }
  return b;
}

Bytes wav() {
  Bytes b = text("RIFF\x24\x10\x00\x00WAVEfmt ");
  const uint8_t fmt[] = {16, 0, 0, 0, 1, 0, 2, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1, 2, 0, 4, 0, 16, 0};
  b.insert(b.end(), fmt, fmt + sizeof fmt);
  const Bytes data = text("data");
  b.insert(b.end(), data.begin(), data.end());
  const Bytes pcm = noise(4096);
  b.insert(b.end(), {0, 16, 0, 0});
  b.insert(b.end(), pcm.begin(), pcm.end());
  return b;
}

Bytes cut_in_first_frame() {
  kav::test::StreamShape s;
  s.frames = 3;
  Bytes b = kav::test::make_stream(s);
  b.resize(200);
  return kav::test::join({kav::test::id3v2_tag({"Title", "", "", "", "", ""}), b});
}

Bytes tag_larger_than_file() {
  Bytes b = kav::test::id3v2_tag({"Title", "", "", "", "", ""});
  b[6] = b[7] = b[8] = b[9] = 0x7F;  // 256 MB
  return b;
}

struct Case {
  const char* name;
  std::function<std::string(const std::string& dir)> make;  // returns the path
  int32_t status;
};
// Failures and test lists name the case, not its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::string write(const std::string& dir, const char* name, const Bytes& bytes) {
  const std::string path = dir + "/" + name;
  EXPECT_TRUE(kav::test::write_file(path, bytes));
  return path;
}

const Case kCases[] = {
    {"zero_bytes", [](auto& d) { return write(d, "empty.mp3", {}); }, XANALYZE_ERR_NOT_MPEG},
    {"text", [](auto& d) { return write(d, "notes.mp3", text("Ripped from CD.\nEncoder: none\n")); },
     XANALYZE_ERR_NOT_MPEG},
    {"random_bytes", [](auto& d) { return write(d, "noise.mp3", noise(300000)); }, XANALYZE_ERR_NOT_MPEG},
    {"wav", [](auto& d) { return write(d, "sound.mp3", wav()); }, XANALYZE_ERR_NOT_MPEG},
    {"cut_inside_first_frame", [](auto& d) { return write(d, "cut.mp3", cut_in_first_frame()); },
     XANALYZE_ERR_NOT_MPEG},
    {"tag_larger_than_file", [](auto& d) { return write(d, "tag.mp3", tag_larger_than_file()); },
     XANALYZE_ERR_NOT_MPEG},
    {"missing_file", [](auto& d) { return d + "/none.mp3"; }, XANALYZE_ERR_OPEN},
    {"directory", [](auto& d) {
       const std::string p = d + "/folder.mp3";
       EXPECT_EQ(mkdir(p.c_str(), 0700), 0);
       return p;
     }, XANALYZE_ERR_NOT_FILE},
    {"fifo", [](auto& d) {  // opening it for reading would wait for a writer
       const std::string p = d + "/pipe.mp3";
       EXPECT_EQ(mkfifo(p.c_str(), 0600), 0);
       return p;
     }, XANALYZE_ERR_NOT_FILE},
};

class BrokenInput : public ::testing::TestWithParam<Case> {};

TEST_P(BrokenInput, IsNotListed) {
  const kav::test::TempTree dir;
  const std::string path = GetParam().make(dir.root());
  xanalyzer_handle h = 0;
  ASSERT_EQ(xanalyzer_new(&h), XANALYZE_OK);
  xanalyze_record r;
  std::memset(&r, 0xAB, sizeof r);
  const int32_t status = xanalyzer_process_file(h, path.c_str(), &r, 0, 0, 4);
  EXPECT_EQ(status, GetParam().status);
  EXPECT_EQ(r.valid, 0u);
  EXPECT_EQ(r.duration_ms, 0u);
  xanalyzer_delete(h);
}

INSTANTIATE_TEST_SUITE_P(Files, BrokenInput, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

Bytes le32(uint32_t v) {
  return Bytes{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

// An APE footer at the end of a 5 s stream that claims a tag reaching back
// over nearly all of the audio, with more items than the file could hold:
// not a tag, and the whole stream counts. (Decoders play 192 frames of
// 1152 samples at 44.1 kHz: 5015 ms.)
TEST(StrayTags, ApeFooterOverTheAudioIsNoTag) {
  kav::test::StreamShape shape;
  shape.frames = 192;
  Bytes file = kav::test::make_stream(shape);
  const uint32_t claimed = static_cast<uint32_t>(file.size() * 95 / 100);
  Bytes footer = text("APETAGEX");
  for (const Bytes& field : {le32(2000), le32(claimed + 32), le32(0xFFFF0000u), le32(0)}) {
    footer.insert(footer.end(), field.begin(), field.end());
  }
  footer.resize(32, 0);
  file.insert(file.end(), footer.begin(), footer.end());
  const kav::test::TempTree dir;
  const std::string path = dir.root() + "/stray-ape.mp3";
  ASSERT_TRUE(kav::test::write_file(path, file));
  xanalyzer_handle h = 0;
  ASSERT_EQ(xanalyzer_new(&h), XANALYZE_OK);
  xanalyze_record r{};
  EXPECT_EQ(xanalyzer_process_file(h, path.c_str(), &r, 0, 0, 4), XANALYZE_OK);
  EXPECT_EQ(r.valid, 1u);
  EXPECT_EQ(r.duration_ms, 5015u);
  EXPECT_EQ(r.sample_rate, 44100u);
  xanalyzer_delete(h);
}

}  // namespace
