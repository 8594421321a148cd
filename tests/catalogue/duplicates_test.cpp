// Duplicates among the listed rows, over generated streams checked by the
// real analyzer: which files each way groups, and which copy comes first.

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <tuple>
#include <set>
#include <string>

#include "catalogue/search.h"
#include "list_actions/duplicates.h"
#include "tests/support/mpeg_writer.h"
#include "tests/support/stream_shapes.h"
#include "tests/support/temp_tree.h"

namespace kav {
namespace {

using test::Bytes;
using test::SimpleTag;
using test::StreamShape;

// A minimal APEv2 tag (one item, footer only), as a tagger appends it.
Bytes ape_tag() {
  const auto le32 = [](Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  const std::string key = "Title";
  const std::string value = "Dawn";
  Bytes item;
  le32(item, static_cast<uint32_t>(value.size()));
  le32(item, 0);
  item.insert(item.end(), key.begin(), key.end());
  item.push_back(0);
  item.insert(item.end(), value.begin(), value.end());
  Bytes tag = item;
  const std::string magic = "APETAGEX";
  tag.insert(tag.end(), magic.begin(), magic.end());
  le32(tag, 2000);
  le32(tag, static_cast<uint32_t>(item.size() + 32));
  le32(tag, 1);
  le32(tag, 0);
  tag.resize(tag.size() + 8, 0);
  return tag;
}

StreamShape track(uint32_t kbps, uint32_t frames) {
  return test::constant_stream(1, 3, kbps, 44100, 1, frames, StreamShape::Info::info);
}

// The file names of each group, in the order the groups list them.
std::vector<std::vector<std::string>> named_groups(const Catalogue& cat, const DuplicateGroups& g) {
  std::vector<std::vector<std::string>> out;
  for (size_t i = 0; i < g.rows.size(); ++i) {
    if (out.size() < g.group[i]) out.emplace_back();
    out.back().emplace_back(cat.table.cell(g.rows[i], Column::FileName));
  }
  return out;
}

class Duplicates : public testing::Test {
 protected:
  void SetUp() override {
    const SimpleTag tag{"Heavy", "Dawn", "", "", "", ""};
    const Bytes audio = test::make_stream(track(128, 300));
    StreamShape rewritten = track(128, 300);
    rewritten.info_frames = 123;  // its Xing count rewritten (and wrong)
    // a: the original; b-e: the same audio, otherwise changed.
    file("a.mp3", test::join({test::id3v2_tag(tag), audio}));
    file("b_renamed_retagged.mp3", test::join({test::id3v2_tag({"Other", "Else", "", "", "", ""}), audio}));
    file("c_id3v1_added.mp3", test::join({test::id3v2_tag(tag), audio, test::id3v1_tag(tag, 1)}));
    file("d_no_tags.mp3", audio);
    file("j_ape_added.mp3", test::join({test::id3v2_tag(tag), audio, ape_tag()}));
    file("e_xing_rewritten.mp3", test::join({test::id3v2_tag(tag), test::make_stream(rewritten)}));
    // The same song at another bit rate: other audio.
    file("f_192k.mp3", test::join({test::id3v2_tag(tag), test::make_stream(track(192, 300))}));
    // Equal titles, other artists: never the same song.
    file("g_other_artist.mp3",
         test::join({test::id3v2_tag({"Heavy", "Dusk", "", "", "", ""}), test::make_stream(track(160, 300))}));
    // "HEAVY" by "dawn!" and "Héavy" (a Latin-1 tag) by "Dawn", 1.9 s and
    // 2.04 s longer than the 7.8 s of the others.
    file("h_longer_1_9.mp3", test::join({test::id3v2_tag({"HEAVY", "dawn!", "", "", "", ""}),
                                         test::make_stream(track(96, 373))}));
    file("i_longer_2_1.mp3", test::join({test::id3v2_tag({"H\xe9" "avy", "Dawn", "", "", "", ""}),
                                         test::make_stream(track(96, 378))}));
    ScanRequest request{tree_.root(), true, true, false};
    request.check = true;
    ASSERT_TRUE(run_search(cat_, request, real_analyzer()).ok);
    for (int i = 0; i < cat_.table.row_count(); ++i) rows_.push_back(i);
  }
  void file(const std::string& name, const Bytes& bytes) { test::write_file(tree_.path(name), bytes); }

  test::TempTree tree_;
  Catalogue cat_;
  std::vector<int> rows_;
};

TEST_F(Duplicates, SameAudioIgnoresTagsNamesAndTheInformationFrame) {
  const DuplicateGroups g = find_duplicates(cat_, rows_, DuplicateWay::audio);
  ASSERT_EQ(named_groups(cat_, g).size(), 1u);
  const std::vector<std::string> group = named_groups(cat_, g)[0];
  EXPECT_EQ(std::set<std::string>(group.begin(), group.end()),
            (std::set<std::string>{"a.mp3", "b_renamed_retagged.mp3", "c_id3v1_added.mp3", "d_no_tags.mp3",
                                   "e_xing_rewritten.mp3", "j_ape_added.mp3"}));
  EXPECT_GT(g.extra_bytes, 0u);
}

TEST_F(Duplicates, SameSongFoldsWordsWithinTheTolerance) {
  // a..f (7.8 s) and h (1.9 s longer) are one song; i is 2.04 s longer than
  // the others, but only 0.13 s longer than h, so it joins by way of h.
  // With a tolerance of 1 s h and i stay apart from the rest.
  const DuplicateGroups wide = find_duplicates(cat_, rows_, DuplicateWay::song);
  const auto song = named_groups(cat_, wide);
  ASSERT_EQ(song.size(), 1u);
  // The copy to keep first: the highest bit rate of the sound ones.
  EXPECT_EQ(song[0].front(), "f_192k.mp3");
  const std::set<std::string> names(song[0].begin(), song[0].end());
  EXPECT_FALSE(names.count("g_other_artist.mp3"));
  EXPECT_FALSE(names.count("b_renamed_retagged.mp3"));  // its tags name another song
  EXPECT_TRUE(names.count("h_longer_1_9.mp3"));

  const DuplicateGroups narrow = find_duplicates(cat_, rows_, DuplicateWay::song, 1000);
  const auto groups = named_groups(cat_, narrow);
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(std::set<std::string>(groups[1].begin(), groups[1].end()),
            (std::set<std::string>{"h_longer_1_9.mp3", "i_longer_2_1.mp3"}));
}

// Rows made by hand: the same song's tolerance, tags missing, and one
// group of very many files.
Catalogue song_rows(const std::vector<std::tuple<const char*, const char*, uint32_t>>& rows) {
  Catalogue cat;
  for (const auto& [artist, title, ms] : rows) {
    std::array<std::string_view, kColumnCount> cells{};
    cells[index_of(Column::Artist)] = artist;
    cells[index_of(Column::Title)] = title;
    cells[index_of(Column::FileName)] = "x.mp3";
    const int row = cat.table.add_row(cells);
    cat.table.set_duration_ms(row, ms);
  }
  return cat;
}

std::vector<int> all_rows(const Catalogue& cat) {
  std::vector<int> rows(static_cast<size_t>(cat.table.row_count()));
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<int>(i);
  return rows;
}

TEST(SameSong, DurationsWithinTheToleranceAndTagsPresent) {
  const struct {
    const char* name;
    const char* artist;
    uint32_t second_ms;
    uint32_t tolerance_ms;
    bool grouped;
  } cases[] = {
      {"1.9 s apart", "Band", 61900, kDefaultDuplicateMs, true},
      {"2.1 s apart", "Band", 62100, kDefaultDuplicateMs, false},
      {"exactly the tolerance", "Band", 62000, kDefaultDuplicateMs, true},
      {"2.1 s apart, 3 s allowed", "Band", 62100, 3000, true},
      {"no artist", "", 60000, kDefaultDuplicateMs, false},
  };
  for (const auto& c : cases) {
    const Catalogue cat = song_rows({{c.artist, "Song", 60000}, {c.artist, "Song", c.second_ms}});
    const DuplicateGroups g = find_duplicates(cat, all_rows(cat), DuplicateWay::song, c.tolerance_ms);
    EXPECT_EQ(g.sizes.size(), c.grouped ? 1u : 0u) << c.name;
  }
}

TEST(SameSong, TenThousandCopiesAreOneGroup) {
  std::vector<std::tuple<const char*, const char*, uint32_t>> rows(10000, {"Band", "Song", 60000});
  rows.emplace_back("Band", "Other", 60000);
  const Catalogue cat = song_rows(rows);
  const DuplicateGroups g = find_duplicates(cat, all_rows(cat), DuplicateWay::song);
  ASSERT_EQ(g.sizes, std::vector<uint32_t>{10000});
  EXPECT_EQ(g.rows.front(), 0);  // equal in all else, the table's first
}

TEST(DuplicateWords, FoldCaseAccentsSpacingAndPunctuation) {
  const struct {
    const char* text;
    const char* folded;
  } cases[] = {
      {"  Héllo,   World! ", "hello world"},
      {"ROCK-N-ROLL", "rock n roll"},
      {"Ça va?", "ca va"},
      {"", ""},
      {"!!!", ""},
      {"\xff\xfe", ""},  // bytes that are not UTF-8 are no words: such a tag groups nothing
  };
  for (const auto& c : cases) EXPECT_EQ(folded_words(c.text), c.folded) << c.text;
}

}  // namespace
}  // namespace kav
