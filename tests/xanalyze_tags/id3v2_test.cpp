// ID3v2 at the head: versions, encodings, unsynchronisation, extended headers,
// footers, several tags, frame flags and the comment rule.

#include <gtest/gtest.h>
#include <zlib.h>

#include "tests/xanalyze_tags/tag_builder.h"

using namespace tagtest;

namespace {

std::string text(const std::optional<std::string>& s) { return s ? *s : "<none>"; }

// One tag per version with all six fields under that version's frame names.
struct VersionCase {
  int major;
  const char* ids[6];  // title, artist, album, year, comment, genre
  const char* year;
};
void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.major; }

class EveryVersion : public testing::TestWithParam<VersionCase> {};

TEST_P(EveryVersion, ReadsTheSixFields) {
  const VersionCase& c = GetParam();
  Bytes body = frame(c.major, c.ids[0], text_frame_body(kLatin1, "Title")) +
               frame(c.major, c.ids[1], text_frame_body(kLatin1, "Artist")) +
               frame(c.major, c.ids[2], text_frame_body(kLatin1, "Album")) +
               frame(c.major, c.ids[3], text_frame_body(kLatin1, c.year)) +
               frame(c.major, c.ids[4], comment_body(kLatin1, "", "Comment")) +
               frame(c.major, c.ids[5], text_frame_body(kLatin1, "(17)")) + Bytes(64, 0);
  Bytes tag = id3v2(c.major, body);
  Read r = read_all(tag + audio(300));
  EXPECT_EQ(r.layout.audio_begin, tag.size());
  EXPECT_EQ(r.layout.audio_end, tag.size() + 300);
  EXPECT_EQ(text(r.fields.title), "Title");
  EXPECT_EQ(text(r.fields.artist), "Artist");
  EXPECT_EQ(text(r.fields.album), "Album");
  EXPECT_EQ(text(r.fields.year), c.year);
  EXPECT_EQ(text(r.fields.comment), "Comment");
  EXPECT_EQ(r.fields.genre, 17u);
  EXPECT_FALSE(r.fields.genre_text);
}

INSTANTIATE_TEST_SUITE_P(
    Versions, EveryVersion,
    testing::Values(VersionCase{2, {"TT2", "TP1", "TAL", "TYE", "COM", "TCO"}, "1999"},
                    VersionCase{3, {"TIT2", "TPE1", "TALB", "TYER", "COMM", "TCON"}, "2001"},
                    VersionCase{4, {"TIT2", "TPE1", "TALB", "TDRC", "COMM", "TCON"},
                                "2004-03-17"}),
    [](const auto& info) { return "v2_" + std::to_string(info.param.major); });

// Each encoding of a title, as raw frame bodies, to its UTF-8.
struct EncodingCase {
  const char* name;
  int major;
  Bytes body;
  std::string expected;
};
void PrintTo(const EncodingCase& c, std::ostream* os) { *os << c.name; }

class Encodings : public testing::TestWithParam<EncodingCase> {};

TEST_P(Encodings, DecodeToUtf8) {
  const EncodingCase& c = GetParam();
  Read r = read_all(id3v2(c.major, frame(c.major, c.major == 2 ? "TT2" : "TIT2", c.body)) +
                    audio(50));
  EXPECT_EQ(text(r.fields.title), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Titles, Encodings,
    testing::Values(
        EncodingCase{"latin1_v22", 2, text_frame_body(kLatin1, "Café Größe"), "Café Größe"},
        EncodingCase{"latin1_v23", 3, text_frame_body(kLatin1, "Ça va ÿ"), "Ça va ÿ"},
        EncodingCase{"utf16_le_bom", 3, text_frame_body(kUtf16, "Москва 東京"), "Москва 東京"},
        EncodingCase{"utf16_be_bom", 3, Bytes{1, 0xFE, 0xFF, 0x04, 0x1C, 0x00, 0x21},
                     "М!"},
        EncodingCase{"utf16_surrogate_pair", 4, text_frame_body(kUtf16, "a😀b"), "a😀b"},
        EncodingCase{"utf16be", 4, text_frame_body(kUtf16be, "Ελπίδα"), "Ελπίδα"},
        EncodingCase{"utf8", 4, text_frame_body(kUtf8, "Łódź ő"), "Łódź ő"},
        // Writers that mark Latin-1 as UTF-8: taken as the Latin-1 it is.
        EncodingCase{"utf8_invalid_is_latin1", 4, Bytes{3, 'C', 'a', 'f', 0xE9}, "Café"},
        // A missing byte order mark: the zero high bytes give the order away.
        EncodingCase{"utf16_no_bom_le", 3, Bytes{1, 'H', 0, 'i', 0}, "Hi"},
        EncodingCase{"utf16_no_bom_be", 3, Bytes{1, 0, 'H', 0, 'i'}, "Hi"},
        EncodingCase{"lone_surrogate", 3, Bytes{1, 0xFF, 0xFE, 0x00, 0xD8, 'x', 0}, "\uFFFDx"},
        // Several values: the first one.
        EncodingCase{"values_latin1", 4, Bytes{0, 'A', 0, 'B'}, "A"},
        EncodingCase{"values_utf16", 4, text_frame_body(kUtf16, "A") + Bytes{0, 0, 'B', 0},
                     "A"},
        // Zero bytes that straddle two units end nothing.
        EncodingCase{"utf16_misaligned_zeros", 3, Bytes{1, 0xFF, 0xFE, 'A', 0, 0, 1, 0, 0, 'z', 0},
                     "AĀ"},
        EncodingCase{"control_chars_kept", 3, text_frame_body(kLatin1, "a\tb\r\nc"),
                     "a\tb\r\nc"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Id3v2, TextIsCutTo511BytesOnACharacterBoundary) {
  // 510 bytes of ASCII then two-byte letters: byte 511 would split "é".
  std::string long_text(510, 'x');
  for (int i = 0; i < 200; ++i) long_text += "é";
  for (Enc enc : {kLatin1, kUtf16, kUtf8}) {
    Read r = read_all(id3v2(3, frame(3, "TIT2", text_frame_body(enc, long_text))));
    ASSERT_TRUE(r.fields.title) << int(enc);
    EXPECT_EQ(*r.fields.title, std::string(510, 'x')) << int(enc);
  }
  // A three-byte character ending exactly at 511 is kept whole.
  std::string fits = std::string(508, 'y') + "東京";
  Read r = read_all(id3v2(4, frame(4, "TIT2", text_frame_body(kUtf8, fits))));
  EXPECT_EQ(text(r.fields.title), std::string(508, 'y') + "東");
}

// Which comment frame gives the comment.
struct CommentCase {
  const char* name;
  Bytes frames;
  std::string expected;
};
void PrintTo(const CommentCase& c, std::ostream* os) { *os << c.name; }

class Comments : public testing::TestWithParam<CommentCase> {};

TEST_P(Comments, FirstUndescribedOnly) {
  Read r = read_all(id3v2(3, GetParam().frames));
  EXPECT_EQ(text(r.fields.comment), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, Comments,
    testing::Values(
        CommentCase{"undescribed_after_described",
                    frame(3, "COMM", comment_body(kLatin1, "iTunNORM", " 0000")) +
                        frame(3, "COMM", comment_body(kUtf16, "", "Real")),
                    "Real"},
        CommentCase{"only_described", frame(3, "COMM", comment_body(kLatin1, "Note", "Desc")),
                    "<none>"},
        CommentCase{"first_described_of_two",
                    frame(3, "COMM", comment_body(kLatin1, "A", "one")) +
                        frame(3, "COMM", comment_body(kLatin1, "B", "two")),
                    "<none>"},
        CommentCase{"first_undescribed_of_two",
                    frame(3, "COMM", comment_body(kUtf8, "", "one")) +
                        frame(3, "COMM", comment_body(kUtf8, "", "two")),
                    "one"},
        CommentCase{"empty_text_does_not_count",
                    frame(3, "COMM", comment_body(kLatin1, "", "")) +
                        frame(3, "COMM", comment_body(kLatin1, "", "kept")),
                    "kept"},
        CommentCase{"empty_undescribed_gives_none",
                    frame(3, "COMM", comment_body(kLatin1, "X", "desc")) +
                        frame(3, "COMM", comment_body(kUtf16, "", "")),
                    "<none>"},
        CommentCase{"utf16be_description",
                    frame(3, "COMM", comment_body(kUtf16be, "dé", "x")) +
                        frame(3, "COMM", comment_body(kUtf16be, "", "Multi\nline")),
                    "Multi\nline"}),
    [](const auto& info) { return std::string(info.param.name); });

// Unsynchronisation: the same fields through each way of applying it. The
// frame before the title holds bytes that unsynchronisation changes, so a
// reader that gets it wrong loses its place.
struct UnsyncCase {
  const char* name;
  int major;
  Bytes tag;
};
void PrintTo(const UnsyncCase& c, std::ostream* os) { *os << c.name; }

Bytes picture_like() { return Bytes{0, 0xFF, 0xE0, 0xFF, 0x00, 0xFF, 0xFB, 0x90, 0xFF}; }
Bytes title_body() { return text_frame_body(kLatin1, "ÿÿ Ünsync"); }

Bytes whole_tag(int major) {
  const char* priv = major == 2 ? "PIC" : "PRIV";
  Bytes frames = frame(major, priv, picture_like()) +
                 frame(major, major == 2 ? "TT2" : "TIT2", title_body());
  return id3v2(major, unsynchronise(frames), 0x80);
}

Bytes v24_frame_flag(bool header_flag) {
  Bytes raw = unsynchronise(picture_like());
  Bytes title = unsynchronise(title_body());
  // The header's flag covers every frame, whether or not the frame says so.
  uint8_t flags = header_flag ? 0 : 0x02;
  Bytes frames = frame(4, "PRIV", raw, {.flags = flags}) + frame(4, "TIT2", title, {.flags = flags});
  return id3v2(4, frames, header_flag ? 0x80 : 0);
}

class Unsync : public testing::TestWithParam<UnsyncCase> {};

TEST_P(Unsync, IsUndone) {
  Read r = read_all(GetParam().tag + audio(40));
  EXPECT_EQ(text(r.fields.title), "ÿÿ Ünsync");
  EXPECT_EQ(r.layout.audio_begin, GetParam().tag.size());
}

INSTANTIATE_TEST_SUITE_P(Ways, Unsync,
                         testing::Values(UnsyncCase{"whole_tag_v22", 2, whole_tag(2)},
                                         UnsyncCase{"whole_tag_v23", 3, whole_tag(3)},
                                         UnsyncCase{"frame_flag_v24", 4, v24_frame_flag(false)},
                                         UnsyncCase{"header_flag_v24", 4, v24_frame_flag(true)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Id3v2, ExtendedHeadersAreSkipped) {
  Bytes title = frame(3, "TIT2", text_frame_body(kLatin1, "After ext"));
  // 2.3: a 4-byte size that leaves itself out, here 10 with a CRC.
  Bytes ext3 = Bytes{0, 0, 0, 10, 0x80, 0, 0, 0, 0, 0} + Bytes{0xDE, 0xAD, 0xBE, 0xEF};
  // 2.4: a syncsafe size that counts itself.
  Bytes ext4 = Bytes{0, 0, 0, 6, 1, 0};
  Bytes title4 = frame(4, "TIT2", text_frame_body(kLatin1, "After ext"));
  for (const Bytes& tag : {id3v2(3, ext3 + title, 0x40), id3v2(4, ext4 + title4, 0x40),
                           id3v2(3, unsynchronise(ext3 + title), 0xC0)}) {
    Read r = read_all(tag);
    EXPECT_EQ(text(r.fields.title), "After ext");
  }
}

TEST(Id3v2, FooterCountsInTheTagSize) {
  Bytes tag = id3v2(4, frame(4, "TIT2", text_frame_body(kUtf8, "Footed")), 0x10);
  Read r = read_all(tag + audio(100));
  EXPECT_EQ(r.layout.audio_begin, tag.size());
  EXPECT_EQ(tag.size(), 10 + 7 + 10 + 10u);
  EXPECT_EQ(text(r.fields.title), "Footed");
}

TEST(Id3v2, SeveralTagsInARowMergeFirstTagWins) {
  Bytes first = id3v2(4, frame(4, "TIT2", text_frame_body(kUtf8, "First title")) +
                             frame(4, "COMM", comment_body(kUtf8, "d", "described")) + Bytes(20, 0),
                      0x10);
  Bytes second = id3v2(3, frame(3, "TIT2", text_frame_body(kLatin1, "Second title")) +
                              frame(3, "TPE1", text_frame_body(kLatin1, "Second artist")) +
                              frame(3, "COMM", comment_body(kLatin1, "", "plain")));
  Bytes third = id3v2(2, frame(2, "TAL", text_frame_body(kLatin1, "Third album")));
  Read r = read_all(first + second + third + audio(64));
  EXPECT_EQ(r.layout.audio_begin, first.size() + second.size() + third.size());
  EXPECT_EQ(text(r.fields.title), "First title");
  EXPECT_EQ(text(r.fields.artist), "Second artist");
  EXPECT_EQ(text(r.fields.album), "Third album");
  // An undescribed comment in a later tag beats a described one before it.
  EXPECT_EQ(text(r.fields.comment), "plain");
}

TEST(Id3v2, BrokenV24PlainFrameSizesAreRecognised) {
  // 256 bytes written as a plain number reads as 128 when taken as syncsafe.
  Bytes big(255, 'p');
  Bytes frames = frame(4, "TXXX", Bytes{0} + big, {.plain_v24_size = true}) +
                 frame(4, "TIT2", text_frame_body(kLatin1, "Plain sizes"), {.plain_v24_size = true});
  Read r = read_all(id3v2(4, frames + Bytes(30, 0)));
  EXPECT_EQ(text(r.fields.title), "Plain sizes");
  // And a correct syncsafe size of the same frame still reads right.
  Bytes good = frame(4, "TXXX", Bytes{0} + big) +
               frame(4, "TIT2", text_frame_body(kLatin1, "Syncsafe"));
  EXPECT_EQ(text(read_all(id3v2(4, good)).fields.title), "Syncsafe");
}

TEST(Id3v2, FrameFlagsGroupingLengthCompressionEncryption) {
  Bytes title = text_frame_body(kLatin1, "Grouped");
  // 2.4: group byte and data length indicator before the text.
  Bytes v4 = frame(4, "TIT2", Bytes{7} + Bytes{0, 0, 0, static_cast<uint8_t>(title.size())} + title,
                   {.flags = 0x41});
  EXPECT_EQ(text(read_all(id3v2(4, v4)).fields.title), "Grouped");
  // 2.3: group byte.
  Bytes v3 = frame(3, "TIT2", Bytes{7} + title, {.flags = 0x20});
  EXPECT_EQ(text(read_all(id3v2(3, v3)).fields.title), "Grouped");
  // Compressed or encrypted frames cannot be read and give way to later ones.
  Bytes hidden = frame(3, "TIT2", Bytes{0, 0, 0, 9} + title, {.flags = 0x80}) +
                 frame(3, "TIT2", text_frame_body(kLatin1, "Clear"));
  EXPECT_EQ(text(read_all(id3v2(3, hidden)).fields.title), "Clear");
  Bytes hidden4 = frame(4, "TIT2", Bytes{1} + title, {.flags = 0x04}) +
                  frame(4, "TIT2", text_frame_body(kLatin1, "Clear"));
  EXPECT_EQ(text(read_all(id3v2(4, hidden4)).fields.title), "Clear");
}

Bytes deflated(const Bytes& b) {
  uLongf n = compressBound(static_cast<uLong>(b.size()));
  Bytes out(n);
  if (compress(out.data(), &n, b.data(), static_cast<uLong>(b.size())) != Z_OK) return {};
  out.resize(n);
  return out;
}

Bytes be32(uint32_t v) { return Bytes{uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }

// Compressed frames are inflated, in both versions that have them, as far as
// a text needs; an encrypted frame is passed over for a later one.
TEST(Id3v2, CompressedFramesAreInflated) {
  const Bytes title = text_frame_body(kUtf16, "Packed ÿ title");
  const Bytes packed = deflated(title);
  const uint32_t n = static_cast<uint32_t>(title.size());
  struct Case {
    const char* name;
    Bytes tag;
    std::string title;
  };
  const std::string long_title(511, 'a');
  const Case cases[] = {
      {"v23", id3v2(3, frame(3, "TIT2", be32(n) + packed, {.flags = 0x80})), "Packed ÿ title"},
      {"v23_grouped", id3v2(3, frame(3, "TIT2", be32(n) + Bytes{5} + packed, {.flags = 0xA0})),
       "Packed ÿ title"},
      // 2.4: the data length indicator comes with compression.
      {"v24", id3v2(4, frame(4, "TIT2", Bytes{0, 0, 0, uint8_t(n)} + packed, {.flags = 0x09})),
       "Packed ÿ title"},
      {"v24_unsynchronised",
       id3v2(4, frame(4, "TIT2", Bytes{0, 0, 0, uint8_t(n)} + unsynchronise(packed), {.flags = 0x0B})),
       "Packed ÿ title"},
      // A frame that inflates to megabytes is inflated only as far as the
      // record's text reaches.
      {"inflates_to_megabytes",
       id3v2(3, frame(3, "TIT2", be32(8u << 20) + deflated(Bytes{0} + Bytes(8u << 20, 'a')),
                      {.flags = 0x80})),
       long_title},
      {"encrypted_passed_over",
       id3v2(3, frame(3, "TIT2", Bytes{1} + packed, {.flags = 0x40}) +
                    frame(3, "TIT2", text_frame_body(kLatin1, "Clear"))),
       "Clear"},
  };
  for (const Case& c : cases) EXPECT_EQ(text(read_all(c.tag + audio(100)).fields.title), c.title) << c.name;
}

TEST(Id3v2, TdrcAndTyerEitherGivesTheYearAndEmptyFramesGiveNothing) {
  Bytes frames = frame(4, "TIT2", text_frame_body(kUtf8, "")) +
                 frame(4, "TYER", text_frame_body(kUtf8, "1987")) +
                 frame(4, "TDRC", text_frame_body(kUtf8, "2000"));
  Read r = read_all(id3v2(4, frames) + audio(10) + id3v1("V1 title", "", "", "", "", 0, 255));
  EXPECT_EQ(text(r.fields.year), "1987");
  EXPECT_EQ(text(r.fields.title), "V1 title");
}

}  // namespace
