// xanalyzer_describe_file_at: the size rule that lets the facts grow
// without a new soname, the record inside as the record call gives it, and
// the stream's facts of files whose layout the test knows byte for byte.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/mpeg_writer.h"
#include "tests/support/temp_tree.h"
#include "xanalyze/xanalyze.h"

namespace {

using kav::test::Bytes;
using kav::test::StreamShape;

constexpr unsigned char kPattern = 0xA5;
constexpr size_t kKnown = sizeof(xanalyze_facts);

class Facts : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(xanalyzer_new(&handle_), XANALYZE_OK); }
  void TearDown() override { xanalyzer_delete(handle_); }

  std::string file(const std::string& name, const Bytes& bytes) {
    const std::string path = dir_.root() + "/" + name;
    EXPECT_TRUE(kav::test::write_file(path, bytes));
    return path;
  }

  int32_t describe(const std::string& path, xanalyze_facts& facts) {
    std::memset(&facts, kPattern, sizeof facts);  // stale values must not survive
    facts.size = sizeof facts;
    return xanalyzer_describe_file_at(handle_, AT_FDCWD, path.c_str(), &facts);
  }

  xanalyzer_handle handle_ = 0;
  kav::test::TempTree dir_;
};

// The caller's struct as raw bytes: its size field set, every other byte,
// and a guard beyond it, holding the pattern.
struct CallerBytes {
  alignas(xanalyze_facts) unsigned char bytes[kKnown + 64];

  explicit CallerBytes(uint32_t size) {
    std::memset(bytes, kPattern, sizeof bytes);
    std::memcpy(bytes, &size, sizeof size);
  }
  xanalyze_facts* facts() { return reinterpret_cast<xanalyze_facts*>(bytes); }
  uint32_t size() const {
    uint32_t s;
    std::memcpy(&s, bytes, sizeof s);
    return s;
  }
  // Whether every byte from `from` on still holds the pattern.
  bool untouched_from(size_t from) const {
    for (size_t i = from; i < sizeof bytes; ++i)
      if (bytes[i] != kPattern) return false;
    return true;
  }
};

struct SizeCase {
  const char* name;
  size_t size;           // what the caller says its struct holds
  int32_t status;
  size_t filled;         // bytes the library may write (0: none, size kept)
};
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

const SizeCase kSizes[] = {
    {"first_version", XANALYZE_FACTS_SIZE_1, XANALYZE_OK, XANALYZE_FACTS_SIZE_1},
    {"own_size", kKnown, XANALYZE_OK, kKnown},
    {"built_with_later_fields", kKnown + 40, XANALYZE_OK, kKnown},
    {"one_byte_short", XANALYZE_FACTS_SIZE_1 - 1, XANALYZE_ERR_ARGUMENT, 0},
    {"size_field_only", sizeof(uint32_t), XANALYZE_ERR_ARGUMENT, 0},
    {"zero", 0, XANALYZE_ERR_ARGUMENT, 0},
};

class FactsSize : public Facts, public ::testing::WithParamInterface<SizeCase> {};

// The library writes the bytes the caller's struct has and it knows, says
// how many, and leaves everything past them alone; a size it cannot trust
// gets nothing written at all.
TEST_P(FactsSize, WritesOnlyWhatBothSidesKnow) {
  const SizeCase& c = GetParam();
  const std::string path =
      file("a.mp3", kav::test::join({kav::test::id3v2_tag({"Sized", "", "", "", "", ""}),
                                     kav::test::make_stream(StreamShape{})}));
  CallerBytes caller(static_cast<uint32_t>(c.size));
  ASSERT_EQ(xanalyzer_describe_file_at(handle_, AT_FDCWD, path.c_str(), caller.facts()), c.status);
  if (c.filled == 0) {
    EXPECT_EQ(caller.size(), c.size);
    EXPECT_TRUE(caller.untouched_from(sizeof(uint32_t)));
    return;
  }
  EXPECT_EQ(caller.size(), c.filled);
  EXPECT_TRUE(caller.untouched_from(c.filled)) << "written past the size";
  xanalyze_facts facts;
  std::memcpy(&facts, caller.bytes, sizeof facts);
  EXPECT_EQ(facts.record.valid, 1u);
  EXPECT_STREQ(facts.record.title, "Sized");
  EXPECT_EQ(facts.duration_source, uint32_t{XANALYZE_DURATION_CONSTANT_BYTES});
  EXPECT_EQ(facts.audio_bytes, kav::test::make_stream(StreamShape{}).size());
}

INSTANTIATE_TEST_SUITE_P(Sizes, FactsSize, ::testing::ValuesIn(kSizes),
                         [](const auto& info) { return std::string(info.param.name); });

// The first version's size stays what it was when the interface began: a
// field moved or resized would shift it.
TEST(FactsLayout, FirstVersionKeepsItsPlaces) {
  EXPECT_EQ(offsetof(xanalyze_facts, size), 0u);
  EXPECT_EQ(offsetof(xanalyze_facts, record), 2 * sizeof(uint32_t));
  EXPECT_EQ(XANALYZE_FACTS_SIZE_1, 2 * sizeof(uint32_t) + sizeof(xanalyze_record) +
                                       4 * sizeof(uint64_t) + 2 * sizeof(uint32_t));
}

TEST_F(Facts, ArgumentsAreChecked) {
  const std::string path = file("a.mp3", kav::test::make_stream(StreamShape{}));
  xanalyze_facts facts;
  EXPECT_EQ(xanalyzer_describe_file_at(handle_, AT_FDCWD, path.c_str(), nullptr),
            XANALYZE_ERR_ARGUMENT);
  std::memset(&facts, kPattern, sizeof facts);
  facts.size = sizeof facts;
  EXPECT_EQ(xanalyzer_describe_file_at(handle_, AT_FDCWD, nullptr, &facts), XANALYZE_ERR_ARGUMENT);
  EXPECT_EQ(facts.size, sizeof facts);
  EXPECT_EQ(facts.record.title, nullptr);
  EXPECT_EQ(facts.audio_bytes, 0u);
  facts.size = sizeof facts;
  EXPECT_EQ(xanalyzer_describe_file_at(0, AT_FDCWD, path.c_str(), &facts), XANALYZE_ERR_HANDLE);
  EXPECT_EQ(facts.frames, 0u);
  const int folder = open(dir_.root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  facts.size = sizeof facts;
  EXPECT_EQ(xanalyzer_describe_file_at(handle_, folder, "a.mp3", &facts), XANALYZE_OK);
  EXPECT_EQ(facts.record.valid, 1u);
  EXPECT_EQ(xanalyzer_describe_file_at(handle_, folder, ".", &facts), XANALYZE_ERR_NOT_FILE);
  close(folder);
}

// Over the encoders' files: the record inside the facts is the record, and
// the stream's facts hold together with it and with the file.
TEST_F(Facts, RecordIsTheRecordCallsOneOverEncoderFiles) {
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(KAV_FIXTURES) + "/mp3")) {
    if (entry.path().extension() != ".mp3") continue;
    ++files;
    const std::string path = entry.path();
    SCOPED_TRACE(path);
    xanalyze_record record;
    std::memset(&record, kPattern, sizeof record);
    ASSERT_EQ(xanalyzer_process_file_at(handle_, AT_FDCWD, path.c_str(), &record), XANALYZE_OK);
    const xanalyze_record by_record = record;  // the texts die at the next call
    const std::string title = record.title ? record.title : "<null>";
    xanalyze_facts facts;
    ASSERT_EQ(describe(path, facts), XANALYZE_OK);
    const xanalyze_record& r = facts.record;
    EXPECT_EQ(r.mpeg_version, by_record.mpeg_version);
    EXPECT_EQ(r.layer, by_record.layer);
    EXPECT_EQ(r.bitrate, by_record.bitrate);
    EXPECT_EQ(r.sample_rate, by_record.sample_rate);
    EXPECT_EQ(r.channel_mode, by_record.channel_mode);
    EXPECT_EQ(r.mono, by_record.mono);
    EXPECT_EQ(r.genre, by_record.genre);
    EXPECT_EQ(r.valid, by_record.valid);
    EXPECT_EQ(r.duration_ms, by_record.duration_ms);
    EXPECT_EQ(r.title ? r.title : "<null>", title);

    const uint64_t size = std::filesystem::file_size(entry.path());
    EXPECT_LE(facts.stream_offset, facts.audio_offset);
    EXPECT_LE(facts.audio_offset + facts.audio_bytes, size);
    EXPECT_EQ(facts.vbr_header_kind == XANALYZE_VBR_HEADER_NONE,
              facts.audio_offset == facts.stream_offset);
    const bool variable_stream = entry.path().filename().string().starts_with("vbr_");
    EXPECT_EQ(facts.variable, variable_stream ? 1u : 0u);
    EXPECT_EQ(facts.frames == 0, facts.duration_source == XANALYZE_DURATION_CONSTANT_BYTES);
  }
  EXPECT_GT(files, 0);
}

struct StreamCase {
  const char* name;
  StreamShape shape;
  uint32_t vbr_header_kind;
  uint32_t duration_source;
  uint64_t frames;
  uint32_t variable;
};
void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

StreamShape shape(StreamShape::Info info, uint32_t frames, std::vector<uint32_t> vbr_kbps = {}) {
  StreamShape s;
  s.info = info;
  s.frames = frames;
  s.vbr_kbps = std::move(vbr_kbps);
  return s;
}

const StreamCase kStreams[] = {
    {"info_header", shape(StreamShape::Info::info, 1000), XANALYZE_VBR_HEADER_INFO,
     XANALYZE_DURATION_VBR_HEADER, 1000, 0},
    {"xing_header", shape(StreamShape::Info::xing, 700, {128, 192, 64}), XANALYZE_VBR_HEADER_XING,
     XANALYZE_DURATION_VBR_HEADER, 700, 1},
    {"vbri_header", shape(StreamShape::Info::vbri, 500, {96, 160}), XANALYZE_VBR_HEADER_VBRI,
     XANALYZE_DURATION_VBR_HEADER, 500, 1},
    {"walked", shape(StreamShape::Info::none, 900, {32, 320, 128}), XANALYZE_VBR_HEADER_NONE,
     XANALYZE_DURATION_FRAME_WALK, 900, 1},
    {"constant", shape(StreamShape::Info::none, 800), XANALYZE_VBR_HEADER_NONE,
     XANALYZE_DURATION_CONSTANT_BYTES, 0, 0},
};

class StreamFacts : public Facts, public ::testing::WithParamInterface<StreamCase> {};

// Tags and junk around the stream: where it begins, where its audio begins
// and how many bytes it has are known to the byte.
TEST_P(StreamFacts, PlacesAndCountsOfAKnownFile) {
  const StreamCase& c = GetParam();
  const Bytes head = kav::test::join({kav::test::id3v2_tag({"T", "", "", "", "", ""}, 200),
                                      Bytes(333, 0)});
  const Bytes stream = kav::test::make_stream(c.shape);
  const std::string path =
      file("s.mp3", kav::test::join({head, stream, kav::test::id3v1_tag({"T", "", "", "", "", ""}, 1)}));
  xanalyze_facts facts;
  ASSERT_EQ(describe(path, facts), XANALYZE_OK);
  const uint64_t info_length =
      c.shape.info == StreamShape::Info::none ? 0 : kav::test::first_frame_length(c.shape);
  EXPECT_EQ(facts.stream_offset, head.size());
  EXPECT_EQ(facts.audio_offset, head.size() + info_length);
  EXPECT_EQ(facts.audio_bytes, stream.size() - info_length);
  EXPECT_EQ(facts.vbr_header_kind, c.vbr_header_kind);
  EXPECT_EQ(facts.duration_source, c.duration_source);
  EXPECT_EQ(facts.frames, c.frames);
  EXPECT_EQ(facts.variable, c.variable);
}

INSTANTIATE_TEST_SUITE_P(Streams, StreamFacts, ::testing::ValuesIn(kStreams),
                         [](const auto& info) { return std::string(info.param.name); });

// No stream: the texts come as with the record call, and no stream fact is
// left from the file before.
TEST_F(Facts, NoStreamLeavesTheStreamFactsZero) {
  const std::string audio = file("a.mp3", kav::test::make_stream(shape(StreamShape::Info::xing, 300)));
  const std::string none = file("n.mp3", kav::test::join({kav::test::id3v2_tag({"Lost", "", "", "", "", ""}),
                                                         Bytes(5000, 0x33)}));
  xanalyze_facts facts;
  ASSERT_EQ(describe(audio, facts), XANALYZE_OK);
  facts.size = sizeof facts;
  ASSERT_EQ(xanalyzer_describe_file_at(handle_, AT_FDCWD, none.c_str(), &facts),
            XANALYZE_ERR_NOT_MPEG);
  EXPECT_STREQ(facts.record.title, "Lost");
  EXPECT_EQ(facts.record.valid, 0u);
  EXPECT_EQ(facts.vbr_header_kind, 0u);
  EXPECT_EQ(facts.stream_offset, 0u);
  EXPECT_EQ(facts.audio_offset, 0u);
  EXPECT_EQ(facts.audio_bytes, 0u);
  EXPECT_EQ(facts.frames, 0u);
  EXPECT_EQ(facts.variable, 0u);
  EXPECT_EQ(facts.duration_source, uint32_t{XANALYZE_DURATION_NONE});
}

}  // namespace
