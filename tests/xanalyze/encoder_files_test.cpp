// Short outputs of real encoders (tests/fixtures/mp3, made by make-fixtures.sh):
// the record against what the encoder was asked for, and the duration against
// a full decode by ffmpeg and mpg123 (both gave the values below, but for the
// free-format file, which only mpg123 decodes).

#include <gtest/gtest.h>

#include <string>

#include "xanalyze/xanalyze.h"

namespace {

struct EncodedFile {
  const char* name;
  uint32_t version, layer, bitrate, sample_rate, channel_mode, mono;
  uint32_t decoded_ms;
};
// Failures and test lists name the case, not its bytes.
void PrintTo(const EncodedFile& c, std::ostream* os) { *os << c.name; }

// VBR rates are the files' own averages (audio bits ÷ frame time).
const EncodedFile kFiles[] = {
    {"cbr128_joint.mp3", 1, 3, 128000, 44100, 1, 0, 3000},
    {"vbr_xing.mp3", 1, 3, 144051, 44100, 1, 0, 3000},
    {"vbr_no_header.mp3", 1, 3, 145429, 44100, 1, 0, 3030},
    {"mpeg2_22khz.mp3", 2, 3, 48000, 22050, 1, 0, 5067},
    {"mpeg25_8khz_mono.mp3", 25, 3, 16000, 8000, 3, 1, 8208},
    {"layer2_48khz.mp3", 1, 2, 128000, 48000, 0, 0, 3000},
    {"mono64.mp3", 1, 3, 64000, 44100, 3, 1, 4000},
    {"ffmpeg_tagged.mp3", 1, 3, 96000, 44100, 1, 0, 3000},
    {"free_format_200k.mp3", 1, 3, 200000, 44100, 1, 0, 2000},  // mpg123 only: ffmpeg cannot
};

class EncoderFile : public ::testing::TestWithParam<EncodedFile> {};

TEST_P(EncoderFile, MatchesEncoderAndDecoder) {
  const EncodedFile& f = GetParam();
  const std::string path = std::string(KAV_FIXTURES) + "/mp3/" + f.name;
  xanalyzer_handle h = 0;
  ASSERT_EQ(xanalyzer_new(&h), XANALYZE_OK);
  xanalyze_record r;
  ASSERT_EQ(xanalyzer_process_file(h, path.c_str(), &r, 0, 0, 4), XANALYZE_OK);
  EXPECT_EQ(r.valid, 1u);
  EXPECT_EQ(r.mpeg_version, f.version);
  EXPECT_EQ(r.layer, f.layer);
  EXPECT_EQ(r.bitrate, f.bitrate);
  EXPECT_EQ(r.sample_rate, f.sample_rate);
  EXPECT_EQ(r.channel_mode, f.channel_mode);
  EXPECT_EQ(r.mono, f.mono);
  EXPECT_NEAR(double(r.duration_ms), double(f.decoded_ms), 50.0);
  xanalyzer_delete(h);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, EncoderFile, ::testing::ValuesIn(kFiles), [](const auto& info) {
  std::string n = info.param.name;
  return n.substr(0, n.find('.'));
});

TEST(EncoderTags, AreRead) {
  const std::string path = std::string(KAV_FIXTURES) + "/mp3/ffmpeg_tagged.mp3";
  xanalyzer_handle h = 0;
  ASSERT_EQ(xanalyzer_new(&h), XANALYZE_OK);
  xanalyze_record r;
  ASSERT_EQ(xanalyzer_process_file(h, path.c_str(), &r, 0, 0, 4), XANALYZE_OK);
  EXPECT_STREQ(r.title, "Encoded Title");
  EXPECT_STREQ(r.artist, "Encoder Artist");
  xanalyzer_delete(h);
}

}  // namespace
