// The check of every frame on generated streams: each kind of damage made on
// purpose is found with its kind and where it starts (within one frame), and
// whole streams of every shape pass as sound.

#include "xanalyze/check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "tests/support/mpeg_writer.h"
#include "tests/support/stream_shapes.h"

namespace {

using kav::test::Bytes;
using kav::test::StreamShape;
using kav::test::constant_stream;
using kav::test::join;
using xan::CheckStatus;
using xan::ProblemKind;
using Info = StreamShape::Info;

// Tags are located first and passed to check_source with a chunk buffer it may reuse for reads.
xan::CheckResult check(const Bytes& bytes) {
  xan::MemorySource src(bytes);
  std::vector<uint8_t> chunk;
  return xan::check_source(src, xan::locate_tags(src), chunk);
}

// 300 frames of 417 bytes (MPEG 1 Layer III, 128 kbit/s, 44.1 kHz, no
// padding) behind an Info frame of the same length.
StreamShape plain(Info info = Info::info) {
  StreamShape s = constant_stream(1, 3, 128, 44100, 1, 300, info);
  // With padding off, every frame is exactly kFrame bytes, which frame_at and the offsets below
  // rely on.
  s.padding = StreamShape::Padding::never;
  return s;
}
constexpr uint64_t kFrame = 417;
const Bytes kTag = kav::test::id3v2_tag({"Title", "Artist", "Album", "1999", "", ""});

// Where audio frame i starts in kTag + make_stream(plain()).
uint64_t frame_at(uint64_t i) { return kTag.size() + kFrame * (i + 1); }

Bytes noise(size_t n, uint32_t seed) {
  Bytes out(n);
  for (uint8_t& b : out) {
    // A linear congruential step with well-known constants, so each seed gives the same bytes.
    // Only the top byte is kept because the low bits of such a generator repeat quickly.
    seed = seed * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(seed >> 24);
  }
  // No byte that could start a frame header: noise that is only noise.
  std::replace(out.begin(), out.end(), uint8_t{0xFF}, uint8_t{0x7F});
  return out;
}

Bytes insert(Bytes b, uint64_t at, const Bytes& what) {
  // at is an absolute offset into b, which is taken by value.
  b.insert(b.begin() + static_cast<ptrdiff_t>(at), what.begin(), what.end());
  return b;
}

struct Damage {
  const char* name;
  std::function<Bytes()> make;
  ProblemKind kind;
  uint64_t offset;  // where it starts, found within one frame
  CheckStatus status;
};
// Lets googletest print a case by its name instead of dumping its bytes.
void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

const Damage kDamages[] = {
    {"LastFrameCut",
     [] {
       Bytes b = join({kTag, kav::test::make_stream(plain())});
       // Cutting 100 bytes leaves the last frame, 299, with 317 of its 417 bytes.
       b.resize(b.size() - 100);
       return b;
     },
     ProblemKind::truncated, frame_at(299), CheckStatus::damaged},
    {"CutBetweenFramesBeforeTheInfoByteCount",
     [] {
       Bytes b = join({kTag, kav::test::make_stream(plain())});
       // The cut falls on a frame boundary after 200 audio frames, so no frame is partial, yet
       // truncation is still expected there.
       b.resize(frame_at(200));
       return b;
     },
     ProblemKind::truncated, frame_at(200), CheckStatus::damaged},
    {"NoiseInsertedMidStream",
     [] { return insert(join({kTag, kav::test::make_stream(plain())}), frame_at(120), noise(1000, 7)); },
     ProblemKind::lost_sync, frame_at(120), CheckStatus::damaged},
    {"SixteenKiBZeroed",
     [] {
       Bytes b = join({kTag, kav::test::make_stream(plain())});
       // The zeros start 10 bytes into frame 100, so that frame's header survives and the lost
       // sync is expected within it.
       std::fill_n(b.begin() + static_cast<ptrdiff_t>(frame_at(100) + 10), 16384, uint8_t{0});
       return b;
     },
     ProblemKind::lost_sync, frame_at(100), CheckStatus::damaged},
    {"FiftyKBCutFromTheMiddle",
     [] {
       StreamShape s = plain();
       s.frames = 1000;
       Bytes b = join({kTag, kav::test::make_stream(s)});
       const auto from = b.begin() + static_cast<ptrdiff_t>(frame_at(400) + 200);
       // 50000 bytes make 119 frames and 377 bytes, so the cut, begun 200 bytes into frame 400,
       // resumes 160 bytes into frame 520, away from any header.
       b.erase(from, from + 50000);
       return b;
     },
     ProblemKind::lost_sync, frame_at(400), CheckStatus::damaged},
    {"TwoRatesGlued",
     [] {
       StreamShape other = constant_stream(1, 3, 128, 48000, 1, 300);
       // The 48 kHz stream starts right after the first stream's 300 audio frames, at
       // frame_at(300).
       return join({kTag, kav::test::make_stream(plain()), kav::test::make_stream(other)});
     },
     ProblemKind::mixed, frame_at(300), CheckStatus::damaged},
    {"XingCountHalved",
     [] {
       StreamShape s = kav::test::variable_stream(Info::xing);
       // Only the header's count changes, so the mismatch is a note, not damage.
       s.info_frames = s.frames / 2;
       return join({kTag, kav::test::make_stream(s)});
     },
     ProblemKind::count_mismatch, kTag.size(), CheckStatus::note},
    {"FlippedBitInProtectedFrame",
     [] {
       StreamShape s = plain(Info::none);
       s.crc = true;
       Bytes b = join({kTag, kav::test::make_stream(s)});
       // Byte 8 lies past the 4-byte header and the 16-bit CRC that follows it. With no Info
       // frame, frame 30 starts at kTag.size() + 30 * kFrame.
       b[kTag.size() + 30 * kFrame + 8] ^= 0x10;  // inside frame 30's side information
       return b;
     },
     ProblemKind::crc, kTag.size() + 30 * kFrame, CheckStatus::damaged},
    {"Id3v2SizePastTheEnd",
     [] {
       Bytes b = join({kTag, kav::test::make_stream(plain())});
       // Byte 6 begins the tag's size field, so the tag claims to run far past the file's end.
       b[6] = 0x7F;  // a tag of some 256 MiB
       return b;
     },
     ProblemKind::tag, 0, CheckStatus::unreadable},
    {"Id3v2Doubled",
     [] { return join({kTag, kTag, kav::test::make_stream(plain())}); },
     ProblemKind::tag, kTag.size(), CheckStatus::note},
    {"JunkAfterTheAudio",
     [] { return join({kTag, kav::test::make_stream(plain()), noise(700, 3)}); },
     ProblemKind::junk_after, frame_at(300), CheckStatus::note},
    {"JunkBeforeTheAudio",
     [] { return join({kTag, noise(900, 5), kav::test::make_stream(plain())}); },
     ProblemKind::junk_before, kTag.size(), CheckStatus::note},
    {"VariableRateWithoutHeader",
     [] { return join({kTag, kav::test::make_stream(kav::test::variable_stream(Info::none))}); },
     ProblemKind::no_vbr_header, kTag.size(), CheckStatus::note},
    {"FewFrames",
     [] {
       StreamShape s = plain(Info::none);
       s.frames = 6;
       return join({kTag, kav::test::make_stream(s)});
     },
     ProblemKind::few_frames, kTag.size(), CheckStatus::note},
    {"NoAudio", [] { return join({kTag, noise(40000, 9)}); }, ProblemKind::no_audio, kTag.size(),
     CheckStatus::unreadable},
    {"Id3v1InsideTheAudio",
     [] {
       // An ID3v1 tag spliced in between frames 199 and 200 counts as damage, not as a closing
       // tag.
       return insert(join({kTag, kav::test::make_stream(plain())}), frame_at(200),
                     kav::test::id3v1_tag({"t", "a", "b", "", "", ""}, 1));
     },
     ProblemKind::tag, frame_at(200), CheckStatus::damaged},
};

class CheckDamage : public testing::TestWithParam<Damage> {};

TEST_P(CheckDamage, FoundWithItsKindAndPlace) {
  const Damage& d = GetParam();
  const xan::CheckResult r = check(d.make());
  EXPECT_EQ(r.status, d.status) << xan::check_status_name(r.status);
  // Other problems may also be found, and only the first of the expected kind is compared.
  const auto found = std::find_if(r.problems.begin(), r.problems.end(),
                                  [&](const xan::Problem& p) { return p.kind == d.kind; });
  ASSERT_NE(found, r.problems.end()) << "no " << xan::problem_kind_name(d.kind) << " among "
                                     << r.problems.size() << " problems";
  // max minus min keeps the unsigned difference from wrapping, and one frame of slack is allowed
  // either way.
  EXPECT_LE(std::max(found->offset, d.offset) - std::min(found->offset, d.offset), kFrame)
      << "at " << found->offset << ", made at " << d.offset;
  // Below the cap, every counted problem is also kept.
  EXPECT_EQ(r.problem_count, r.problems.size());
}

INSTANTIATE_TEST_SUITE_P(Made, CheckDamage, testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.name); });

// Whole streams of every shape an encoder writes have nothing to say.
TEST(Check, WholeStreamsAreSound) {
  StreamShape protected_stream = plain(Info::none);
  protected_stream.crc = true;
  const StreamShape shapes[] = {
      plain(),
      plain(Info::none),
      kav::test::variable_stream(Info::xing),
      kav::test::variable_stream(Info::vbri),
      protected_stream,
      constant_stream(1, 1, 384, 48000, 0, 200),
      constant_stream(1, 2, 192, 44100, 2, 200),
      constant_stream(2, 3, 64, 22050, 3, 200, Info::info),
      constant_stream(25, 3, 32, 11025, 3, 200),
      kav::test::free_format_stream(1, 3, 200, 44100, 1, 200),
      // Beyond the 640 kbit/s of the standard's highest rate, as some
      // encoders write free format.
      kav::test::free_format_stream(1, 3, 960, 48000, 1, 200),
  };
  for (const StreamShape& s : shapes) {
    // A closing ID3v1 tag is added to each shape, so tags at both ends must pass without remark.
    const xan::CheckResult r =
        check(join({kTag, kav::test::make_stream(s), kav::test::id3v1_tag({"t", "", "", "", "", ""}, 3)}));
    EXPECT_EQ(r.status, CheckStatus::sound)
        << "version " << s.version << " layer " << s.layer << ": " << r.problem_count << " problems, first "
        << (r.problems.empty() ? "" : xan::problem_kind_name(r.problems.front().kind));
    // plain()'s Info frame is not counted among the frames.
    EXPECT_EQ(r.frames, s.frames);
    // Tags and information frames are all accounted for, so no byte is left unexplained.
    EXPECT_EQ(r.unidentified_bytes, 0u);
  }
}

// The fingerprint is the audio's: tags and the information frame do not
// change it, one bit of audio does.
TEST(Check, FingerprintIsTheAudiosAlone) {
  const Bytes stream = kav::test::make_stream(plain());
  StreamShape rewritten = plain();
  // Only the count written in the Info frame differs.
  rewritten.info_frames = 123;
  const xan::CheckResult base = check(join({kTag, stream}));
  const Bytes fp(base.fingerprint, base.fingerprint + 16);
  ASSERT_NE(fp, Bytes(16, 0));
  auto fingerprint = [](const Bytes& b) {
    const xan::CheckResult r = check(b);
    return Bytes(r.fingerprint, r.fingerprint + 16);
  };
  EXPECT_EQ(fingerprint(stream), fp);
  // A different ID3v2 tag and an added ID3v1 tag leave the fingerprint unchanged.
  EXPECT_EQ(fingerprint(join({kav::test::id3v2_tag({"Other", "", "", "", "", ""}, 300), stream,
                              kav::test::id3v1_tag({"x", "", "", "", "", ""}, 2)})),
            fp);
  EXPECT_EQ(fingerprint(join({kTag, kav::test::make_stream(rewritten)})), fp);
  Bytes changed = join({kTag, stream});
  changed[frame_at(150) + 100] ^= 1;
  EXPECT_NE(fingerprint(changed), fp);
}

// Problems beyond the kept ones are counted, not kept.
TEST(Check, ManyProblemsCountedBeyondTheKeptOnes) {
  StreamShape s = plain(Info::none);
  s.frames = 400;
  Bytes b = join({kTag, kav::test::make_stream(s)});
  // With no Info frame, frame i starts at kTag.size() + i * kFrame. Zeroing its second byte clears
  // sync bits held there. i takes the values 2, 6, ..., 394, which is 99 frames.
  for (uint64_t i = 2; i < 398; i += 4) b[kTag.size() + i * kFrame + 1] = 0x00;  // a header broken
  const xan::CheckResult r = check(b);
  EXPECT_EQ(r.status, CheckStatus::damaged);
  // The kept problems stop at kMaxProblems, while problem_count still reaches 99.
  EXPECT_EQ(r.problems.size(), xan::kMaxProblems);
  EXPECT_EQ(r.problem_count, 99u);
}

}  // namespace
