// Genre texts to the record's number and text.

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "tests/xanalyze_tags/tag_builder.h"
#include "xanalyze/tags/genre.h"

using namespace tagtest;

namespace {

// One table row: the text given to parse_genre_text, whether a genre is expected, and the expected
// number. The expected text is non-empty only in rows whose number is 0.
struct GenreCase {
  const char* input;
  bool present;
  uint32_t number;
  const char* text;  // with number 0
};
// gtest finds this by argument lookup and prints the input in quotes in a failure message, instead
// of the struct's bytes.
void PrintTo(const GenreCase& c, std::ostream* os) { *os << '"' << c.input << '"'; }

class GenreTexts : public testing::TestWithParam<GenreCase> {};

TEST_P(GenreTexts, GiveNumberOrText) {
  const GenreCase& c = GetParam();
  xan::Genre g = xan::parse_genre_text(c.input);
  EXPECT_EQ(g.present, c.present);
  EXPECT_EQ(g.number, c.number);
  EXPECT_EQ(std::string(g.text), c.text);
}

// The rows expect "(254)" to give 254, while "(255)" and "255" give no genre. "(1000)" and "17a"
// are kept as text, and names match regardless of case and surrounding blanks.
INSTANTIATE_TEST_SUITE_P(
    Forms, GenreTexts,
    testing::Values(GenreCase{"(17)", true, 17, ""}, GenreCase{"17", true, 17, ""},
                    GenreCase{"(17)Rock", true, 17, ""}, GenreCase{"(9)Something else", true, 9, ""},
                    GenreCase{"(17)(18)", true, 17, ""}, GenreCase{"rock", true, 17, ""},
                    GenreCase{"HARD ROCK", true, 79, ""}, GenreCase{"Psychadelic", true, 67, ""},
                    GenreCase{"Blues", true, 0, "Blues"}, GenreCase{"blues", true, 0, "Blues"},
                    GenreCase{"0", true, 0, "Blues"}, GenreCase{"(0)", true, 0, "Blues"},
                    GenreCase{"(0)Blues", true, 0, "Blues"}, GenreCase{"(80)", true, 80, ""},
                    GenreCase{"147", true, 147, ""}, GenreCase{"(254)", true, 254, ""},
                    GenreCase{"(RX)", true, 0, "Remix"}, GenreCase{"CR", true, 0, "Cover"},
                    GenreCase{"Synthwave", true, 0, "Synthwave"},
                    GenreCase{"Slow Rock", true, 0, "Slow Rock"},
                    GenreCase{"((Parens)", true, 0, "(Parens)"}, GenreCase{"(1000)", true, 0, "(1000)"},
                    GenreCase{"17a", true, 0, "17a"}, GenreCase{" Jazz ", true, 8, ""},
                    GenreCase{"", false, 0, ""}, GenreCase{"(255)", false, 0, ""},
                    GenreCase{"255", false, 0, ""}),
    // The input's letters and digits, after its place in the list (names must be unique).
    [](const auto& info) {
      // For example, row 6 "HARD ROCK" is named "6_HARDROCK". The index keeps "(17)" and "17"
      // apart, as "0_17" and "1_17".
      std::string name = std::to_string(info.index) + "_";
      for (char c : std::string(info.param.input))
        if (std::isalnum(static_cast<unsigned char>(c))) name += c;
      return name;
    });

TEST(Genre, TconReachesTheFieldsInEachForm) {
  struct Case {
    int major;
    Enc enc;
    const char* tcon;
    uint32_t genre;
    const char* text;
  };
  for (Case c : {Case{2, kLatin1, "(0)", 0, "Blues"}, Case{3, kUtf16, "Chillwave", 0, "Chillwave"},
                 Case{4, kUtf8, "(120)", 120, nullptr}, Case{4, kUtf16be, "Trip-Hop", 27, nullptr}}) {
    Read r = read_all(id3v2(c.major, frame(c.major, c.major == 2 ? "TCO" : "TCON",
                                           text_frame_body(c.enc, c.tcon))));
    EXPECT_EQ(r.fields.genre, c.genre) << c.tcon;
    EXPECT_EQ(r.fields.genre_text.value_or("<none>"), c.text ? c.text : "<none>") << c.tcon;
  }
}

TEST(Genre, LongTextIsCutLikeAnyText) {
  // 509 ASCII bytes followed by two 3-byte characters. The expected text ends after the 509 'g's,
  // so neither following character is kept, not even in part.
  std::string long_genre = std::string(509, 'g') + "日本";
  Read r = read_all(id3v2(4, frame(4, "TCON", text_frame_body(kUtf8, long_genre))));
  EXPECT_EQ(r.fields.genre, 0u);
  EXPECT_EQ(r.fields.genre_text.value_or(""), std::string(509, 'g'));
}

}  // namespace
