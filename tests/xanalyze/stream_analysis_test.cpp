// The MPEG stream analysis on generated streams: format fields, bit rates and
// durations that the frame counts imply, and which way the duration was found.

#include <gtest/gtest.h>

#include "tests/support/mpeg_writer.h"
#include "tests/support/stream_shapes.h"
#include "xanalyze/stream_analysis.h"

namespace {

using kav::test::Bytes;
using kav::test::StreamShape;
using Info = StreamShape::Info;
using Method = xan::StreamInfo::Method;

struct Case {
  const char* name;
  StreamShape shape;
  uint32_t version, layer, bitrate, sample_rate, mode;
  uint64_t duration_ms;
  Method method;
};
// Failures and test lists name the case, not its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

using kav::test::free_format_stream;
using kav::test::variable_stream;
using kav::test::constant_stream;

StreamShape info_mode(uint32_t info_mode) {
  StreamShape s = constant_stream(1, 3, 128, 44100, 1, 1000, Info::info);
  s.info_mode = info_mode;
  return s;
}

StreamShape with_crc() {
  StreamShape s = constant_stream(1, 3, 160, 32000, 0, 300, Info::info);
  s.crc = true;
  s.delay = 1000;
  s.end_padding = 200;
  return s;
}

StreamShape truncated_info() {
  // The header describes 2000 frames; the file holds the first 1000.
  StreamShape s = constant_stream(1, 3, 128, 44100, 1, 1000, Info::info);
  StreamShape whole = s;
  whole.frames = 2000;
  s.info_frames = 2000;
  s.info_bytes = static_cast<uint32_t>(kav::test::make_stream(whole).size());
  return s;
}

StreamShape zeros_after_stream() {
  // Bytes the header does not count: it is not believed, yet the walk finds
  // every frame it announced.
  StreamShape s = constant_stream(1, 3, 128, 44100, 1, 1000, Info::info);
  s.trailing_zeros = 5000;
  return s;
}

// Durations: frames × samples per frame (1152; 576 for MPEG 2/2.5 Layer III;
// 384 for Layer I) less the gapless delay and padding, over the sample rate.
const Case kCases[] = {
    {"mpeg1_layer3_cbr", constant_stream(1, 3, 128, 44100, 1, 1000), 1, 3, 128000, 44100, 1, 26122,
     Method::constant_bytes},
    {"mpeg1_layer3_info_gapless", constant_stream(1, 3, 128, 44100, 1, 1000, Info::info), 1, 3, 128000,
     44100, 1, 26086, Method::vbr_header},  // 1152000 - 576 - 1000 samples
    {"xing_vbr_average_rate", variable_stream(Info::xing), 1, 3, 224000, 44100, 1, 10413,
     Method::vbr_header},  // 460800 - 1576 samples
    {"vbr_without_header_walked", variable_stream(Info::none), 1, 3, 224000, 44100, 1, 10448,
     Method::frame_walk},
    {"vbri_vbr", variable_stream(Info::vbri), 1, 3, 224000, 44100, 1, 10448, Method::vbr_header},
    {"mpeg2_layer3_mono", constant_stream(2, 3, 64, 22050, 3, 500), 2, 3, 64000, 22050, 3, 13061,
     Method::constant_bytes},
    {"mpeg25_layer3_8khz", constant_stream(25, 3, 16, 8000, 3, 200), 25, 3, 16000, 8000, 3, 14400,
     Method::constant_bytes},
    {"mpeg25_layer3_11khz_info", constant_stream(25, 3, 32, 11025, 1, 300, Info::info), 25, 3, 32000,
     11025, 1, 15530, Method::vbr_header},  // 172800 - 1576 samples
    {"mpeg1_layer2_stereo", constant_stream(1, 2, 192, 48000, 0, 300), 1, 2, 192000, 48000, 0, 7200,
     Method::constant_bytes},
    {"mpeg2_layer2", constant_stream(2, 2, 128, 24000, 0, 300), 2, 2, 128000, 24000, 0, 14400,
     Method::constant_bytes},
    {"mpeg1_layer1_dual", constant_stream(1, 1, 384, 44100, 2, 1000), 1, 1, 384000, 44100, 2, 8707,
     Method::constant_bytes},
    {"mpeg2_layer1", constant_stream(2, 1, 64, 16000, 0, 500), 2, 1, 64000, 16000, 0, 12000,
     Method::constant_bytes},
    {"free_format", free_format_stream(1, 3, 448, 48000, 0, 500), 1, 3, 448000, 48000, 0, 12000, Method::constant_bytes},
    // 1306.1 bytes a frame: some frames padded.
    {"free_format_padded", free_format_stream(1, 3, 400, 44100, 1, 300), 1, 3, 400000, 44100, 1, 7836,
     Method::constant_bytes},
    {"mode_from_audio_not_info_frame", info_mode(0), 1, 3, 128000, 44100, 1, 26086,
     Method::vbr_header},
    {"checksummed_frames", with_crc(), 1, 3, 160000, 32000, 0, 10762,
     Method::vbr_header},  // 345600 - 1200 samples
    {"header_longer_than_file_is_walked", truncated_info(), 1, 3, 128000, 44100, 1, 26097,
     Method::frame_walk},  // 1152000 - 576 - 529: decoders skip the delay, not the padding
    {"complete_stream_walked_keeps_gapless", zeros_after_stream(), 1, 3, 128000, 44100, 1, 26086,
     Method::frame_walk},
};

class StreamCase : public ::testing::TestWithParam<Case> {};

TEST_P(StreamCase, FieldsAndDuration) {
  const Case& c = GetParam();
  const Bytes bytes = kav::test::make_stream(c.shape);
  xan::MemorySource src(bytes);
  std::vector<uint8_t> chunk;
  const xan::StreamInfo info = xan::analyze_stream(src, 0, bytes.size(), chunk);
  ASSERT_TRUE(info.valid);
  EXPECT_EQ(info.format.version, c.version);
  EXPECT_EQ(info.format.layer, c.layer);
  EXPECT_EQ(info.bitrate, c.bitrate);
  EXPECT_EQ(info.format.sample_rate, c.sample_rate);
  EXPECT_EQ(info.format.mode, c.mode);
  EXPECT_EQ(info.duration_ms, c.duration_ms);
  EXPECT_EQ(info.method, c.method);
  EXPECT_EQ(info.first_frame, 0u);
}

INSTANTIATE_TEST_SUITE_P(Streams, StreamCase, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A stream that starts constant and changes later is walked, not sized from
// its first frames.
TEST(StreamAnalysis, RateChangeLateInStreamIsWalked) {
  StreamShape head = constant_stream(1, 3, 128, 44100, 1, 600);
  StreamShape rest = constant_stream(1, 3, 320, 44100, 1, 600);
  const Bytes bytes = kav::test::join({kav::test::make_stream(head), kav::test::make_stream(rest)});
  xan::MemorySource src(bytes);
  std::vector<uint8_t> chunk;
  const xan::StreamInfo info = xan::analyze_stream(src, 0, bytes.size(), chunk);
  EXPECT_EQ(info.method, Method::frame_walk);
  EXPECT_EQ(info.duration_ms, 31346u);  // 1200 × 1152 samples
  EXPECT_EQ(info.bitrate, 224000u);
}

// Junk between the tags and the audio: lone headers, and even two headers a
// frame apart, are passed over; the walk over a stream with a damaged
// stretch in its middle picks the stream up again.
TEST(StreamAnalysis, SyncSkipsJunkThatLooksLikeFrames) {
  const StreamShape s = constant_stream(1, 3, 128, 44100, 1, 1000);
  Bytes junk(3000, 0);
  const uint8_t fake[4] = {0xFF, 0xFB, 0x90, 0x44};  // 417-byte frame, 128 kbit/s
  std::copy(fake, fake + 4, junk.begin() + 10);
  std::copy(fake, fake + 4, junk.begin() + 1000);
  std::copy(fake, fake + 4, junk.begin() + 1417);  // second header, no third
  const Bytes stream = kav::test::make_stream(s);
  const Bytes bytes = kav::test::join({junk, stream});
  xan::MemorySource src(bytes);
  std::vector<uint8_t> chunk;
  const xan::StreamInfo info = xan::analyze_stream(src, 0, bytes.size(), chunk);
  ASSERT_TRUE(info.valid);
  EXPECT_EQ(info.first_frame, junk.size());
  EXPECT_EQ(info.duration_ms, 26122u);
}

TEST(StreamAnalysis, WalkResyncsAfterDamage) {
  StreamShape s = variable_stream(Info::none);
  Bytes bytes = kav::test::make_stream(s);
  // Wipe 3000 bytes in the middle: the frames there are lost, as to a decoder.
  std::fill(bytes.begin() + 100000, bytes.begin() + 103000, 0);
  xan::MemorySource src(bytes);
  std::vector<uint8_t> chunk;
  const xan::StreamInfo info = xan::analyze_stream(src, 0, bytes.size(), chunk);
  ASSERT_TRUE(info.valid);
  EXPECT_EQ(info.method, Method::frame_walk);
  EXPECT_GT(info.duration_ms, 10448u - 400u);
  EXPECT_LT(info.duration_ms, 10448u);
}

// A stream followed by gigabytes of nothing, as in a sparse file: the walk
// gives up once a gap outlasts the junk the sync accepts, instead of reading
// on to the end.
class ZeroTail final : public xan::ByteSource {
 public:
  explicit ZeroTail(const Bytes& head) : head_(head) {}
  uint64_t size() const override { return 2ull << 30; }
  size_t read_at(uint64_t offset, void* out, size_t n) override {
    if (offset >= size()) return 0;
    n = static_cast<size_t>(std::min<uint64_t>(n, size() - offset));
    auto* o = static_cast<uint8_t*>(out);
    std::fill(o, o + n, 0);
    if (offset < head_.size()) {
      const size_t k = static_cast<size_t>(std::min<uint64_t>(n, head_.size() - offset));
      std::copy(head_.begin() + static_cast<ptrdiff_t>(offset),
                head_.begin() + static_cast<ptrdiff_t>(offset + k), o);
    }
    bytes_read += n;
    return n;
  }
  uint64_t bytes_read = 0;

 private:
  const Bytes& head_;
};

TEST(StreamAnalysis, WalkStopsAtALongGap) {
  const Bytes stream = kav::test::make_stream(variable_stream(Info::none));
  ZeroTail src(stream);
  std::vector<uint8_t> chunk;
  const xan::StreamInfo info = xan::analyze_stream(src, 0, src.size(), chunk);
  ASSERT_TRUE(info.valid);
  EXPECT_EQ(info.method, Method::frame_walk);
  EXPECT_EQ(info.duration_ms, 10448u);
  EXPECT_LT(src.bytes_read, 4 * xan::kMaxJunk);
}

TEST(StreamAnalysis, NoStreamInGarbage) {
  Bytes noise(200000);
  uint32_t x = 1;
  for (uint8_t& b : noise) {
    x = x * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(x >> 24);
  }
  // A file cut inside its first frame holds no stream either.
  Bytes one_frame = kav::test::make_stream(constant_stream(1, 3, 128, 44100, 1, 2));
  one_frame.resize(300);
  for (const Bytes* b : {&noise, &one_frame}) {
    xan::MemorySource src(*b);
    std::vector<uint8_t> chunk;
    EXPECT_FALSE(xan::analyze_stream(src, 0, b->size(), chunk).valid);
  }
}

}  // namespace

namespace {

// Damaged copies of a short stream with an information frame: bytes changed
// in the headers and anywhere, and cut at any length. Whatever they claim,
// the analysis stays inside the data (the sanitizer build checks every read)
// and ends.
TEST(StreamAnalysis, DamagedStreamsStayInBounds) {
  StreamShape s = variable_stream(Info::xing);
  s.frames = 40;
  const Bytes original = kav::test::make_stream(s);
  uint32_t x = 99;
  const auto next = [&x](uint32_t n) {
    x = x * 1664525u + 1013904223u;
    return (x >> 8) % n;
  };
  std::vector<uint8_t> chunk;
  for (int round = 0; round < 500; ++round) {
    Bytes b = original;
    const uint32_t changes = 1 + next(8);
    for (uint32_t i = 0; i < changes; ++i) {
      const uint32_t at = next(3) ? next(220) : next(static_cast<uint32_t>(b.size()));
      b[at] = static_cast<uint8_t>(next(2) ? next(256) : 0xFF);
    }
    // A copy of exactly the kept length, so that any read past it is caught.
    const Bytes cut(b.begin(), b.begin() + (next(4) ? b.size() : next(static_cast<uint32_t>(b.size()))));
    xan::MemorySource src(cut);
    const xan::StreamInfo info = xan::analyze_stream(src, 0, cut.size(), chunk);
    if (info.valid) {
      EXPECT_LT(info.first_frame, cut.size());
    }
  }
}

}  // namespace
