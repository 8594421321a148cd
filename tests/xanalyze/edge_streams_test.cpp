// Streams at the edges of what the analysis can trust: information headers
// that lie, zeros where audio should be, changes of sample rate or version,
// and free format in every layer and version. Each duration is the one a
// full decode gives: every frame at its own rate, the information frame not
// counted, and the encoder's delay and padding dropped where its tag gives
// them (decoders do so even where the tag's checksum fails).

#include <gtest/gtest.h>

#include <functional>

#include "tests/support/giant_source.h"
#include "tests/support/mpeg_writer.h"
#include "tests/support/stream_shapes.h"
#include "xanalyze/stream_analysis.h"

namespace {

using kav::test::Bytes;
using kav::test::StreamShape;
using Info = StreamShape::Info;
using Method = xan::StreamInfo::Method;

using kav::test::free_format_stream;
using kav::test::variable_stream;

// Joint stereo at a constant rate.
StreamShape cbr(uint32_t version, uint32_t layer, uint32_t kbps, uint32_t rate, uint32_t frames,
                Info info = Info::none) {
  return kav::test::constant_stream(version, layer, kbps, rate, 1, frames, info);
}

// A header that lies about its frame count, with or without the encoder tag.
StreamShape lying(StreamShape s, uint32_t frames, bool lame = false) {
  s.info_frames = frames;
  s.lame = lame;
  return s;
}

Bytes stream(const StreamShape& s) { return kav::test::make_stream(s); }

struct Case {
  const char* name;
  std::function<Bytes()> bytes;
  uint64_t duration_ms;
  uint32_t sample_rate;  // of the first audio frame: what the cells show
  uint32_t mode;
  uint32_t bitrate;
  Method method;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// 400 frames of 1152 samples at 44.1 kHz: 10448 ms; 1000 frames: 26122 ms;
// 192 frames: 5015 ms.
const Case kCases[] = {
    // Information headers that lie while the byte count holds.
    {"xing_count_halved", [] { return stream(lying(variable_stream(Info::xing), 200)); }, 10448, 44100, 1,
     224000, Method::frame_walk},
    {"xing_count_times_ten", [] { return stream(lying(variable_stream(Info::xing), 4000)); }, 10448, 44100,
     1, 224000, Method::frame_walk},
    {"info_count_halved", [] { return stream(lying(cbr(1, 3, 128, 44100, 1000, Info::info), 500)); },
     26122, 44100, 1, 128000, Method::frame_walk},
    {"info_count_halved_by_its_encoder",
     [] { return stream(lying(cbr(1, 3, 128, 44100, 1000, Info::info), 500, true)); }, 26086,
     44100, 1, 128000, Method::frame_walk},  // 1152000 samples less the delay and padding
    {"xing_count_all_ones", [] { return stream(lying(variable_stream(Info::xing), 0xFFFFFFFF)); }, 10448,
     44100, 1, 224000, Method::frame_walk},
    {"vbri_count_all_ones", [] { return stream(lying(variable_stream(Info::vbri), 0xFFFFFFFF)); }, 10448,
     44100, 1, 224000, Method::frame_walk},
    {"xing_small_count_without_bytes",
     [] {
       StreamShape s = lying(cbr(1, 3, 128, 44100, 192, Info::xing), 3);
       s.xing_byte_count = false;
       return stream(s);
     },
     5015, 44100, 1, 128000, Method::frame_walk},
    {"encoder_tag_checksum_broken",
     [] {
       StreamShape s = cbr(1, 3, 128, 44100, 1000, Info::info);
       s.lame_crc_holds = false;
       return stream(s);
     },
     26086, 44100, 1, 128000, Method::frame_walk},
    {"lone_information_frame", [] { return stream(lying(cbr(1, 3, 128, 44100, 0, Info::xing), 1000)); },
     0, 44100, 1, 128000, Method::frame_walk},
    // A constant stream whose middle is zeros, as in a partly written file.
    {"zeros_in_the_middle",
     [] {
       const Bytes five = stream(cbr(1, 3, 128, 44100, 192));
       return kav::test::join({five, Bytes(2 << 20, 0), five});
     },
     10031, 44100, 1, 128000, Method::frame_walk},
    // Changes part-way: each frame counts at its own rate.
    {"rate_44100_to_48000",
     [] { return kav::test::join({stream(cbr(1, 3, 128, 44100, 400)), stream(cbr(1, 3, 128, 48000, 400))}); },
     20048, 44100, 1, 128000, Method::frame_walk},
    {"rate_change_late_in_long_stream",
     [] { return kav::test::join({stream(cbr(1, 3, 128, 44100, 2000)), stream(cbr(1, 3, 128, 48000, 400))}); },
     61844, 44100, 1, 128000, Method::frame_walk},
    {"mpeg1_to_mpeg2",
     [] { return kav::test::join({stream(cbr(1, 3, 128, 44100, 300)), stream(cbr(2, 3, 64, 22050, 300))}); },
     15673, 44100, 1, 96000, Method::frame_walk},
    // Free format in every layer and version.
    {"free_mpeg1_layer1", [] { return stream(free_format_stream(1, 1, 416, 44100, 0, 1000)); }, 8707,
     44100, 0, 416000, Method::constant_bytes},
    {"free_mpeg1_layer2", [] { return stream(free_format_stream(1, 2, 400, 48000, 2, 300)); }, 7200,
     48000, 2, 400000, Method::constant_bytes},
    {"free_mpeg2_layer1", [] { return stream(free_format_stream(2, 1, 96, 16000, 3, 500)); }, 12000,
     16000, 3, 96000, Method::constant_bytes},
    {"free_mpeg2_layer2", [] { return stream(free_format_stream(2, 2, 192, 24000, 0, 300)); }, 14400,
     24000, 0, 192000, Method::constant_bytes},
    {"free_mpeg2_layer3", [] { return stream(free_format_stream(2, 3, 96, 22050, 1, 500)); }, 13061,
     22050, 1, 96000, Method::constant_bytes},
    {"free_mpeg25_layer3", [] { return stream(free_format_stream(25, 3, 24, 8000, 3, 200)); }, 14400,
     8000, 3, 24000, Method::constant_bytes},
    {"free_mpeg25_layer3_stereo", [] { return stream(free_format_stream(25, 3, 40, 12000, 0, 300)); },
     14400, 12000, 0, 40000, Method::constant_bytes},
    {"free_mpeg25_layer2", [] { return stream(free_format_stream(25, 2, 64, 11025, 1, 200)); }, 20897,
     11025, 1, 64000, Method::constant_bytes},
    {"free_mpeg1_layer3_past_640k", [] { return stream(free_format_stream(1, 3, 960, 48000, 1, 200)); },
     4800, 48000, 1, 960000, Method::constant_bytes},
    {"free_mpeg25_layer2_long_frames", [] { return stream(free_format_stream(25, 2, 448, 8000, 0, 100)); },
     14400, 8000, 0, 448000, Method::frame_walk},  // 8064-byte frames: the end probe holds none whole
    // Free MPEG 2.5 Layer III at 12 kHz in the modes the mono and stereo
    // cases above leave out: 104 frames of 576 samples.
    {"free_mpeg25_layer3_12k_joint", [] { return stream(free_format_stream(25, 3, 32, 12000, 1, 104)); },
     4992, 12000, 1, 32000, Method::constant_bytes},
    {"free_mpeg25_layer3_12k_dual", [] { return stream(free_format_stream(25, 3, 56, 12000, 2, 104)); },
     4992, 12000, 2, 56000, Method::constant_bytes},
    {"free_format_with_false_headers_in_audio",
     [] {
       StreamShape s = free_format_stream(1, 2, 320, 48000, 1, 300);
       s.false_header_at = 300;
       return stream(s);
     },
     7200, 48000, 1, 320000, Method::constant_bytes},
    // 417 Layer I frames at 32 kHz: 5004 ms. At 196 kbit/s the frames
    // alternate between 73 and 74 slots; the unpadded length alone stands
    // for 195 kbit/s as well, which makes the stream 24 ms too long.
    {"free_layer1_32k_alternating_padding",
     [] { return stream(free_format_stream(1, 1, 196, 32000, 0, 417)); }, 5004, 32000, 0, 196000, Method::constant_bytes},
    // A padding slot of one byte where Layer I's is four, as decoders size a
    // free-format frame: they play every frame, at 195 kbit/s (292 and 293
    // bytes alternating) and at 348 kbit/s.
    {"free_layer1_32k_one_byte_padding",
     [] {
       StreamShape s = free_format_stream(1, 1, 196, 32000, 0, 417);
       s.free_padding_bytes = 1;
       return stream(s);
     },
     5004, 32000, 0, 195000, Method::constant_bytes},
    {"free_layer1_32k_one_byte_padding_348k",
     [] {
       StreamShape s = free_format_stream(1, 1, 348, 32000, 0, 417);
       s.free_padding_bytes = 1;
       return stream(s);
     },
     5004, 32000, 0, 347000, Method::constant_bytes},
    // Half-way into the first 96-byte frame the audio holds the frame's own
    // header: a length taken from it doubles a stream this short (10 KB).
    {"free_mpeg25_layer3_12k_false_header_half_way",
     [] {
       StreamShape s = free_format_stream(25, 3, 16, 12000, 1, 104);
       s.false_header_at = 48;
       s.false_header_once = true;
       return stream(s);
     },
     4992, 12000, 1, 16000, Method::constant_bytes},
    // Mono frames of 18 bytes: a header, the side info and 5 bytes of audio.
    {"free_mpeg25_layer3_12k_mono_tiny_frames",
     [] { return stream(free_format_stream(25, 3, 3, 12000, 3, 104)); }, 4992, 12000, 3, 3000, Method::constant_bytes},
};

class EdgeStream : public ::testing::TestWithParam<Case> {};

TEST_P(EdgeStream, DurationAsDecoded) {
  const Case& c = GetParam();
  const Bytes bytes = c.bytes();
  xan::MemorySource src(bytes);
  std::vector<uint8_t> chunk;
  const xan::StreamInfo info = xan::analyze_stream(src, 0, bytes.size(), chunk);
  ASSERT_TRUE(info.valid);
  EXPECT_EQ(info.duration_ms, c.duration_ms);
  EXPECT_EQ(info.format.sample_rate, c.sample_rate);
  EXPECT_EQ(info.format.mode, c.mode);
  if (c.duration_ms) {
    EXPECT_NEAR(info.bitrate, c.bitrate, 1000);
  }
  EXPECT_EQ(info.method, c.method);
}

INSTANTIATE_TEST_SUITE_P(Streams, EdgeStream, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A 3 GB sparse file with 5 s of constant audio at each end: both ends are
// counted, the hole between them is jumped, not read. Where the source
// cannot tell its holes, the walk gives up after a bounded stretch of zeros.
TEST(EdgeStream, SparseGiantWithAudioAtBothEnds) {
  const Bytes five = stream(cbr(1, 3, 128, 44100, 192));
  for (const bool holes_known : {true, false}) {
    kav::test::GiantSource src(3'000'000'000ull, five, five, holes_known);
    std::vector<uint8_t> chunk;
    const xan::StreamInfo info = xan::analyze_stream(src, 0, src.size(), chunk);
    ASSERT_TRUE(info.valid);
    EXPECT_EQ(info.method, Method::frame_walk);
    EXPECT_EQ(info.duration_ms, holes_known ? 10031u : 5015u) << holes_known;
    EXPECT_LT(src.bytes_read, 16u << 20);
  }
}

}  // namespace
