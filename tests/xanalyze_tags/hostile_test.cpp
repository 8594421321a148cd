// Broken and hostile tags: a clear outcome, never a crash, a hang or a read
// outside the file; and the reader reads only what it needs.

#include <gtest/gtest.h>

#include <random>

#include "tests/support/giant_source.h"
#include "tests/xanalyze_tags/tag_builder.h"
#include "xanalyze/xanalyze.h"

using namespace tagtest;

namespace {

using namespace std::string_view_literals;

// A file in three parts: what the reader must take for head tags, for audio
// and for tail tags.
struct HostileCase {
  const char* name;
  Bytes head;
  Bytes middle;
  Bytes tail;
  const char* title;  // nullptr: none
};
void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

// Writes the value low byte first, as the APE footer's fields are laid out; 2000 (0x7D0) becomes
// D0 07 00 00.
Bytes le32(uint32_t v) { return Bytes{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

// ID3v2.2 names frames with three characters, later versions with four, so the title frame's id
// follows the major version.
Bytes title(int major, const char* t) {
  return frame(major, major == 2 ? "TT2" : "TIT2", text_frame_body(kLatin1, t));
}

// A header that claims more than follows it.
Bytes claimed(int major, uint32_t size, const Bytes& body, uint8_t flags = 0) {
  // Overwrites the header's size with the claimed one, seven bits in each of bytes 6 to 9 so that
  // no byte has its high bit set; 1 << 20 becomes 00 40 00 00.
  Bytes t = id3v2(major, body, flags);
  t[6] = (size >> 21) & 0x7F;
  t[7] = (size >> 14) & 0x7F;
  t[8] = (size >> 7) & 0x7F;
  t[9] = size & 0x7F;
  return t;
}

Bytes ape_footer(uint32_t tag_size, uint32_t items, uint32_t flags = 0) {
  // The preamble and four little-endian fields make 24 bytes, and the resize zeroes the rest of
  // the 32-byte footer; the tag size counts the items and this footer, so 32 + 14 covers one item
  // of 14 bytes.
  Bytes f = bytes("APETAGEX") + le32(2000) + le32(tag_size) + le32(items) + le32(flags);
  f.resize(32, 0);
  return f;
}

// Each empty tag is a bare 10-byte header, so a thousand of them make 10000 bytes that must all be
// passed before the audio.
Bytes many_empty_tags(int n) {
  Bytes out;
  for (int i = 0; i < n; ++i) out = out + id3v2(3, {});
  return out;
}

// The tail tag whose title "v1" the tail-only cases expect.
const Bytes kV1 = id3v1("v1", "", "", "", "", 0, 255);

class Hostile : public testing::TestWithParam<HostileCase> {};

TEST_P(Hostile, ClearOutcome) {
  const HostileCase& c = GetParam();
  // The head must end where the audio begins and the tail begin where it ends, so the layout is
  // checked against the parts' sizes.
  Read r = read_all(c.head + c.middle + c.tail);
  EXPECT_EQ(r.layout.audio_begin, c.head.size());
  EXPECT_EQ(r.layout.audio_end, c.head.size() + c.middle.size());
  // The same placeholder on both sides lets a missing title compare equal to a case's nullptr.
  EXPECT_EQ(r.fields.title.value_or("<none>"), c.title ? c.title : "<none>");
}

// In "size_not_syncsafe" a size byte with its high bit set makes the header no tag, so its bytes
// count as audio; where a walk or header is rejected, the title stays unset even though a title
// frame follows.
INSTANTIATE_TEST_SUITE_P(
    Files, Hostile,
    testing::Values(
        HostileCase{"empty", {}, {}, {}, nullptr},
        HostileCase{"id3_header_cut_short", {}, bytes("ID3\x03\0"sv), {}, nullptr},
        HostileCase{"size_not_syncsafe", {}, bytes("ID3\x03\0\0\0\0\x80\0"sv) + audio(50), {},
                    nullptr},
        // The tag claims a megabyte: it takes the file, and what of it is
        // there is still read.
        HostileCase{"tag_larger_than_file", claimed(3, 1 << 20, title(3, "Partial")), {}, {},
                    "Partial"},
        HostileCase{"frame_past_tag_end",
                    id3v2(3, title(3, "Kept") + bytes("TPE1\x7F\xFF\xFF\xFF\0\0ab"sv)), {}, {},
                    "Kept"},
        HostileCase{"zero_size_frames",
                    id3v2(3, frame(3, "TIT2", {}) + frame(3, "TPE1", {}) + title(3, "After zeros")),
                    audio(5), {}, "After zeros"},
        HostileCase{"garbage_frame_id_ends_walk",
                    id3v2(3, bytes("ti\x01\x02\0\0\0\x05\0\0xxxxx"sv) + title(3, "Unseen")), {},
                    {}, nullptr},
        HostileCase{"extended_header_too_big",
                    id3v2(3, Bytes{0x7F, 0x7F, 0x7F, 0x7F} + title(3, "x"), 0x40), {}, {}, nullptr},
        HostileCase{"extended_header_v24_too_small",
                    id3v2(4, Bytes{0, 0, 0, 2} + title(4, "x"), 0x40), {}, {}, nullptr},
        HostileCase{"v22_compressed_tag", id3v2(2, title(2, "x"), 0x40), {}, {}, nullptr},
        HostileCase{"unknown_major_skipped", id3v2(5, title(3, "x")), audio(20), {}, nullptr},
        HostileCase{"unsync_tag_cut_in_a_frame",
                    id3v2(3, bytes("TIT2\0\0\0\x40\0\0\0\xFF\0\xFF"sv), 0x80), {}, {}, nullptr},
        HostileCase{"thousand_empty_tags", many_empty_tags(1000), audio(10), {}, nullptr},
        HostileCase{"only_id3v1", {}, {}, kV1, "v1"},
        HostileCase{"head_and_tail_no_audio", id3v2(3, title(3, "Head")), {}, kV1, "Head"},
        HostileCase{"ape_larger_than_file", {}, audio(100) + ape_footer(5000, 1), kV1, "v1"},
        HostileCase{"ape_size_below_footer", {}, audio(100) + ape_footer(8, 1), {}, nullptr},
        HostileCase{"ape_item_value_past_tag", {}, audio(100),
                    le32(0xFFFFFF00) + le32(0) + bytes("Title") + Bytes{0} + ape_footer(32 + 14, 1),
                    nullptr},
        HostileCase{"ape_item_count_huge", {}, audio(100),
                    le32(2) + le32(0) + bytes("Title") + Bytes{0} + bytes("ok") +
                        ape_footer(32 + 16, 0xFFFFFFFF),
                    "ok"},
        HostileCase{"ape_key_without_end", {}, audio(100),
                    le32(2) + le32(0) + bytes("TitleTitleTitle") + ape_footer(32 + 23, 1), nullptr},
        // The APE tag would reach back into the ID3v2 tag: not a tag.
        HostileCase{"ape_into_head_tag", id3v2(3, title(3, "Head")), audio(10) + ape_footer(60, 0),
                    {}, "Head"},
        HostileCase{"lyrics2_size_not_digits", {},
                    audio(100) + bytes("LYRICSBEGIN12x456LYRICS200"), kV1, "v1"},
        HostileCase{"lyrics2_size_too_big", {}, audio(100) + bytes("999999LYRICS200"), kV1, "v1"},
        HostileCase{"lyrics1_without_begin", {}, audio(100) + bytes("la la LYRICSEND"), kV1, "v1"}),
    [](const auto& info) { return std::string(info.param.name); });

// The layout's offsets lie past the file or leave too little room for the tail tags; the head tag
// is still read from the file itself, and nothing is taken from the impossible places.
TEST(Hostile, ALayoutThatDoesNotFitTheFileReadsNothingOutside) {
  Bytes file = id3v2(3, title(3, "T")) + audio(50);
  xan::MemorySource src(file);
  xan::TagLayout lay;
  lay.audio_begin = 1 << 30;
  lay.audio_end = 1 << 31;
  lay.id3v1_at = file.size() - 10;
  lay.ape_footer_at = file.size() - 3;
  xan::TagFields f;
  xan::read_tags(src, lay, f);
  EXPECT_EQ(f.title.value_or(""), "T");
  EXPECT_FALSE(f.artist);
}

// Checks only the shape of each sequence: the lead byte gives the length and each following byte
// must be 10xxxxxx; "Ä" is C3 84, where C3 >> 5 is 6, giving two bytes.
bool valid_utf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    uint8_t b = static_cast<uint8_t>(s[i]);
    size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > s.size()) return false;
    for (size_t k = 1; k < len; ++k)
      if ((static_cast<uint8_t>(s[i + k]) & 0xC0) != 0x80) return false;
    i += len;
  }
  return true;
}

// Damaged copies of a file with every kind of tag: whatever the damage, the
// layout stays inside the file and every text is short, valid UTF-8.
TEST(Hostile, DamagedTagsKeepTheirBounds) {
  // Two head tags, one unsynchronised, with texts in Latin-1, UTF-16, UTF-16BE and UTF-8, so that
  // damage reaches every text decoder.
  Bytes head = id3v2(3, unsynchronise(title(3, "ÿÿ title") +
                                      frame(3, "COMM", comment_body(kUtf16, "", "Comment")) +
                                      frame(3, "TCON", text_frame_body(kUtf16, "(17)Rock"))),
                     0x80) +
               id3v2(4, frame(4, "TPE1", text_frame_body(kUtf8, "Ärtist"), {.flags = 0x03}) +
                            frame(4, "TALB", text_frame_body(kUtf16be, "Album")),
                     0x10);
  // Each kind of tail tag, in the order the locator must peel them from the end.
  Bytes tail = ape({{"Title", "ape"}, {"Genre", "Pop"}}) + lyrics3v2("la") + kV1;
  const Bytes original = head + audio(64) + tail;
  // A fixed seed repeats the same damage on each run, so a failing round number can be rerun.
  std::mt19937 rng(1234);
  // The same fields carry over from round to round, so the checks see whatever they hold after
  // each read.
  xan::TagFields f;
  for (int round = 0; round < 3000; ++round) {
    Bytes file = original;
    int hits = 1 + static_cast<int>(rng() % 4);
    for (int h = 0; h < hits; ++h) {
      size_t at = rng() % file.size();
      // A third of the hits write 0xFF, the byte that unsynchronisation and frame sync turn on.
      file[at] = (rng() % 3 == 0) ? 0xFF : static_cast<uint8_t>(rng());
    }
    // One round in five also cuts the file at a random length, leaving claimed sizes that reach
    // past the end.
    if (rng() % 5 == 0) file.resize(rng() % file.size());
    xan::MemorySource src(file);
    xan::TagLayout lay = xan::locate_tags(src);
    ASSERT_LE(lay.audio_begin, lay.audio_end);
    ASSERT_LE(lay.audio_end, file.size());
    xan::read_tags(src, lay, f);
    for (const auto* s : {&f.title, &f.artist, &f.album, &f.year, &f.comment, &f.genre_text}) {
      if (!*s) continue;
      ASSERT_FALSE((*s)->empty());
      // Any text longer than the file allows must be cut to this limit and never come back empty.
      ASSERT_LE((*s)->size(), xan::kMaxTextBytes);
      ASSERT_TRUE(valid_utf8(**s)) << round;
    }
  }
}

// Counts what the reader asks for.
class CountingSource final : public xan::ByteSource {
 public:
  // Counts the bytes a read returns, not the bytes it asks for.
  explicit CountingSource(const Bytes& b) : inner_(b) {}
  uint64_t size() const override { return inner_.size(); }
  size_t read_at(uint64_t offset, void* out, size_t n) override {
    size_t got = inner_.read_at(offset, out, n);
    bytes_read += got;
    return got;
  }
  uint64_t bytes_read = 0;

 private:
  xan::MemorySource inner_;
};

// The picture frame holds an encoding byte, a MIME type, a picture type and an empty description
// before 200000 bytes of data.
TEST(ReadsLittle, PicturesAndAudioAreNotRead) {
  Bytes picture = Bytes{0} + bytes("image/jpeg") + Bytes{0, 3, 0} + audio(200000);
  Bytes head = id3v2(3, frame(3, "APIC", picture) + title(3, "After picture") +
                            frame(3, "TPE1", text_frame_body(kLatin1, "A")) + Bytes(100000, 0));
  // About 800 kB of picture, padding and audio lie between the tags; reading under 2 KiB means
  // frames are skipped by their sizes and neither padding nor audio is scanned.
  Bytes file = head + audio(500000) + ape({{"Album", "Ape album"}}) + kV1;
  CountingSource src(file);
  xan::TagLayout lay = xan::locate_tags(src);
  xan::TagFields f;
  xan::read_tags(src, lay, f);
  EXPECT_EQ(f.title.value_or(""), "After picture");
  EXPECT_EQ(f.album.value_or(""), "Ape album");
  EXPECT_LT(src.bytes_read, 2048u);
}

}  // namespace

namespace {

// Tags in sparse giants that claim sizes and counts driving the readers'
// loops: each file costs a bounded amount of reading whatever it claims.
TEST(ReadsLittle, GiantClaimsCostBoundedReading) {
  // A three-gigabyte file of which only the given parts hold bytes.
  constexpr uint64_t kGiant = 3'000'000'000ull;
  // An APE footer claiming a tag of 4 GiB less a little and 2^32 - 1 items.
  const Bytes ape_tail = ape_footer(0xFFFFFF00u, 0xFFFFFFFFu) + kV1;
  // ID3v2.3 tags with unsynchronisation, 2^28 bytes each, each holding one
  // unwanted frame as long as the tag: twelve in a row.
  const uint32_t tag_body = (1u << 28) - 1;
  // The header sets the unsynchronisation flag and the largest sync-safe size, 2^28 - 1; the PRIV
  // frame's 10-byte header plus its body of tag_body - 10 bytes fill the tag exactly.
  Bytes unsync_tag = bytes("ID3\x03\0\x80"sv) + Bytes{0x7F, 0x7F, 0x7F, 0x7F} + bytes("PRIV") +
                     Bytes{uint8_t((tag_body - 10) >> 24), uint8_t((tag_body - 10) >> 16),
                           uint8_t((tag_body - 10) >> 8), uint8_t(tag_body - 10), 0, 0};
  std::vector<kav::test::GiantSource::Part> twelve;
  // Each tag begins right after the previous tag's 10-byte header and body, so the locator finds
  // them back to back.
  for (uint64_t i = 0; i < 12; ++i) twelve.push_back({i * (10 + uint64_t{tag_body}), unsync_tag});

  struct Case {
    const char* name;
    kav::test::GiantSource src;
  };
  Case cases[] = {
      {"ape_claims", kav::test::GiantSource(kGiant, {}, ape_tail)},
      {"twelve_unsynchronised_tags", kav::test::GiantSource(kGiant, twelve)},
  };
  for (Case& c : cases) {
    xan::TagLayout lay = xan::locate_tags(c.src);
    xan::TagFields f;
    xan::read_tags(c.src, lay, f);
    // Under 16 MiB read, although the claims run to gigabytes.
    EXPECT_LT(c.src.bytes_read, 16u << 20) << c.name;
    // The number of read calls is capped as well, so countless small reads cannot replace one big
    // one.
    EXPECT_LE(c.src.reads, 2u * XANALYZE_TAG_READ_CALLS) << c.name;
  }
}

}  // namespace
