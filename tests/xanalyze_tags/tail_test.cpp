// Tags at the tail (ID3v1, APE, Lyrics3), where the audio ends, and which
// tag gives each field.

#include <gtest/gtest.h>

#include "tests/xanalyze_tags/tag_builder.h"

using namespace tagtest;

namespace {

std::string text(const std::optional<std::string>& s) { return s ? *s : "<none>"; }

// The tail in each of its usual orders; audio_end must land on the audio's end.
struct TailCase {
  const char* name;
  Bytes tail;
  bool has_v1;
  bool has_ape;
};
void PrintTo(const TailCase& c, std::ostream* os) { *os << c.name; }

// Track 3 selects the ID3v1.1 layout; genre byte 17.
Bytes v1() { return id3v1("T", "A", "B", "2000", "C", 3, 17); }
Bytes ape_tag(bool header = true) { return ape({{"Title", "Ape"}}, 2000, header); }
// Flag 0x10 adds a footer, which is what lets the reader find this tag from the end of the file.
Bytes appended() {
  return id3v2(4, frame(4, "TPE1", text_frame_body(kUtf8, "Appended artist")), 0x10);
}

class TailOrders : public testing::TestWithParam<TailCase> {};

// The head tag and 1000 audio bytes are fixed and only the tail varies, so audio_end must be
// head.size() + 1000 whatever tags follow.
TEST_P(TailOrders, AudioEndsWhereTheTailTagsBegin) {
  const TailCase& c = GetParam();
  Bytes head = id3v2(3, frame(3, "TIT2", text_frame_body(kLatin1, "x")));
  Bytes file = head + audio(1000) + c.tail;
  Read r = read_all(file);
  EXPECT_EQ(r.layout.audio_begin, head.size());
  EXPECT_EQ(r.layout.audio_end, head.size() + 1000);
  EXPECT_EQ(r.layout.id3v1_at != xan::kNoTag, c.has_v1);
  EXPECT_EQ(r.layout.ape_footer_at != xan::kNoTag, c.has_ape);
  if (c.has_v1) {
    // ID3v1 sits in the file's last 128 bytes whatever comes before it.
    EXPECT_EQ(r.layout.id3v1_at, file.size() - 128);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Orders, TailOrders,
    testing::Values(TailCase{"none", {}, false, false},
                    TailCase{"id3v1", v1(), true, false},
                    TailCase{"ape_with_header", ape_tag(), false, true},
                    TailCase{"ape_without_header", ape_tag(false), false, true},
                    TailCase{"ape_v1_tag", ape({{"Title", "x"}}, 1000, false), false, true},
                    TailCase{"ape_then_id3v1", ape_tag() + v1(), true, true},
                    TailCase{"lyrics2_then_id3v1", lyrics3v2("la la") + v1(), true, false},
                    TailCase{"lyrics1_then_id3v1", lyrics3v1("la la") + v1(), true, false},
                    TailCase{"ape_lyrics2_id3v1", ape_tag() + lyrics3v2("la") + v1(), true, true},
                    TailCase{"lyrics2_ape_id3v1", lyrics3v2("la") + ape_tag() + v1(), true, true},
                    TailCase{"appended_id3v2", appended(), false, false},
                    TailCase{"appended_id3v2_ape_id3v1", appended() + ape_tag() + v1(), true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Id3v1, FieldsAreLatin1TrimmedAndTrackSafe) {
  // 1.1 with a track number; spaces and NULs pad the fields.
  Read r = read_all(audio(500) + id3v1("Überfall   ", "Art ist", "", "1999", "Short comment", 7, 9));
  EXPECT_EQ(text(r.fields.title), "Überfall");
  EXPECT_EQ(text(r.fields.artist), "Art ist");
  EXPECT_FALSE(r.fields.album);  // all NULs: no album
  EXPECT_EQ(text(r.fields.year), "1999");
  EXPECT_EQ(text(r.fields.comment), "Short comment");
  EXPECT_EQ(r.fields.genre, 9u);
  EXPECT_FALSE(r.fields.genre_text);
  // 1.0 with a comment of the full 30 bytes.
  std::string c30(30, 'c');
  // Track 0 keeps the 1.0 layout, so all 30 comment bytes count. An empty year gives no field.
  Read full = read_all(audio(500) + id3v1("t", "a", "b", "", c30, 0, 80));
  EXPECT_EQ(text(full.fields.comment), c30);
  EXPECT_FALSE(full.fields.year);
  EXPECT_EQ(full.fields.genre, 80u);
}

TEST(Id3v1, GenreByteStandsAsItIs) {
  struct Case {
    uint8_t byte;
    uint32_t genre;
    const char* text;
  };
  // Only byte 0 is expected to give a genre text. The other bytes give the number alone, whether
  // or not they fall in a named range.
  for (Case c : {Case{0, 0, "Blues"}, Case{1, 1, nullptr}, Case{79, 79, nullptr},
                 Case{147, 147, nullptr}, Case{255, 255, nullptr}}) {
    Read r = read_all(audio(10) + id3v1("t", "", "", "", "", 0, c.byte));
    EXPECT_EQ(r.fields.genre, c.genre) << int(c.byte);
    EXPECT_EQ(text(r.fields.genre_text), c.text ? c.text : "<none>") << int(c.byte);
  }
}

TEST(Ape, ItemsAreReadByKeyIgnoringCase) {
  // Keys come in mixed case. The 3000-byte binary cover must be stepped over by its stated size to
  // reach the items after it. The comment value holds a NUL, and only the part before it counts. A
  // genre text with no number leaves genre at 0 and keeps the text.
  Bytes tag = ape({{"TITLE", "Ape title ✓"},
                   {"Cover Art (Front)", std::string(3000, '\xFF'), true},
                   {"artist", "Ape artist"},
                   {"Album", "Ape album"},
                   {"Year", "2011"},
                   {"Comment", std::string("multi\0value", 11)},
                   {"Genre", "Synthwave"}});
  Read r = read_all(audio(300) + tag);
  EXPECT_EQ(text(r.fields.title), "Ape title ✓");
  EXPECT_EQ(text(r.fields.artist), "Ape artist");
  EXPECT_EQ(text(r.fields.album), "Ape album");
  EXPECT_EQ(text(r.fields.year), "2011");
  EXPECT_EQ(text(r.fields.comment), "multi");
  EXPECT_EQ(r.fields.genre, 0u);
  EXPECT_EQ(text(r.fields.genre_text), "Synthwave");

  // An APE version 1000 tag without a header sits before the ID3v1 block. Its title wins over the
  // ID3v1 "T".
  Read v1_tag = read_all(audio(300) + ape({{"Title", "Old item"}}, 1000, false) + v1());
  EXPECT_EQ(text(v1_tag.fields.title), "Old item");
}

TEST(Ape, BinaryItemUnderATextKeyIsNotAText) {
  // A binary item under Title gives no title. A genre of "(20)" gives the number 20.
  Read r = read_all(audio(10) + ape({{"Title", "bin", true}, {"Genre", "(20)"}}));
  EXPECT_FALSE(r.fields.title);
  EXPECT_EQ(r.fields.genre, 20u);
}

// Each field from ID3v2, else APE, else ID3v1.
TEST(Precedence, Id3v2ThenApeThenId3v1PerField) {
  Bytes head = id3v2(4, frame(4, "TIT2", text_frame_body(kUtf8, "v2 title")) +
                            frame(4, "TCON", text_frame_body(kUtf8, "Rock")));
  Bytes ape_tag = ape({{"Title", "ape title"}, {"Artist", "ape artist"}, {"Genre", "Pop"},
                       {"Comment", "ape comment"}});
  // This tag has track 1 and genre byte 0, each lower in rank than the APE and ID3v2 values above
  // it.
  Bytes tail = id3v1("v1 title", "v1 artist", "v1 album", "1990", "v1 comment", 1, 0);
  Read r = read_all(head + audio(200) + ape_tag + tail);
  EXPECT_EQ(text(r.fields.title), "v2 title");
  EXPECT_EQ(text(r.fields.artist), "ape artist");
  EXPECT_EQ(text(r.fields.album), "v1 album");
  EXPECT_EQ(text(r.fields.year), "1990");
  EXPECT_EQ(text(r.fields.comment), "ape comment");
  // The genre comes from the ID3v2 TCON text "Rock", not from APE's "Pop" or the ID3v1 byte.
  EXPECT_EQ(r.fields.genre, 17u);
  EXPECT_FALSE(r.fields.genre_text);

  // Without the ID3v2 genre the APE one rules, without both the ID3v1 byte.
  Read no_v2 = read_all(audio(200) + ape_tag + tail);
  EXPECT_EQ(no_v2.fields.genre, 13u);
  Read only_v1 = read_all(audio(200) + tail);
  EXPECT_EQ(only_v1.fields.genre, 0u);
  EXPECT_EQ(text(only_v1.fields.genre_text), "Blues");
}

TEST(Precedence, AppendedId3v2ComesAfterTheHeadTagsAndBeforeApe) {
  Bytes head = id3v2(3, frame(3, "TIT2", text_frame_body(kLatin1, "Head title")));
  Bytes tail = id3v2(4, frame(4, "TIT2", text_frame_body(kUtf8, "Tail title")) +
                            frame(4, "TPE1", text_frame_body(kUtf8, "Tail artist")),
                     0x10) +
               ape({{"Artist", "Ape artist"}, {"Album", "Ape album"}});
  // The head tag gives the title. The appended ID3v2 gives the artist over APE's. Only APE has an
  // album.
  Read r = read_all(head + audio(100) + tail);
  EXPECT_EQ(text(r.fields.title), "Head title");
  EXPECT_EQ(text(r.fields.artist), "Tail artist");
  EXPECT_EQ(text(r.fields.album), "Ape album");
}

TEST(Fields, NothingStaysFromTheFileBefore) {
  // One TagFields is reused for both files, so read_tags on the untagged file must clear
  // everything the tagged file set.
  xan::TagFields f;
  Bytes tagged = id3v2(3, frame(3, "TIT2", text_frame_body(kLatin1, "Old")) +
                              frame(3, "TCON", text_frame_body(kLatin1, "Synthwave"))) +
                 audio(10) + id3v1("t", "a", "b", "1999", "c", 0, 3);
  Bytes bare = audio(400);
  for (const Bytes* file : {&tagged, &bare}) {
    xan::MemorySource src(*file);
    xan::read_tags(src, xan::locate_tags(src), f);
  }
  EXPECT_FALSE(f.title || f.artist || f.album || f.year || f.comment || f.genre_text);
  EXPECT_EQ(f.genre, 0u);
}

}  // namespace
