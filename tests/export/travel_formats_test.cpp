// CSV, JSON Lines and M3U8 written from awkward cells and read back by real
// parsers: Python's csv and json modules (tests/export/read_back.py).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <map>
#include <string>
#include <vector>

#include "catalogue/cell_formats.h"
#include "export/export.h"
#include "export/formats.h"
#include "tests/export/sample_catalogues.h"
#include "tests/support/display_formats.h"
#include "tests/support/empty_row.h"
#include "tests/support/temp_tree.h"

namespace kav {
namespace {

namespace fs = std::filesystem;

// A text cell and what each format must give back for it.
struct Awkward {
  // The name labels each case in SCOPED_TRACE and keys the URI table in the playlist test.
  const char* name;
  std::string cell;
  std::string spaced;   // control characters as spaces: CSV raw, M3U8
  std::string guarded;  // CSV: an apostrophe before what a spreadsheet would run
  std::string json;     // the JSON string's text; differs only where cell is not UTF-8
};

// Each field is one format's expectation. For CrLf, spaced turns \r and \n into one space each
// ("one  two"), while JSON keeps them, escaped. For LeadingTab, guarded is "' x": the apostrophe
// is added for the tab that began the cell, which itself becomes a space.
const Awkward kAwkward[] = {
    {"Comma", "Hello, world", "Hello, world", "Hello, world", "Hello, world"},
    {"Quote", "say \"hi\"", "say \"hi\"", "say \"hi\"", "say \"hi\""},
    {"CrLf", "one\r\ntwo", "one  two", "one  two", "one\r\ntwo"},
    {"Formula", "=1+2", "=1+2", "'=1+2", "=1+2"},
    {"Dash", "-rf", "-rf", "'-rf", "-rf"},
    {"NegativeLooking", "-5", "-5", "'-5", "-5"},
    {"Plus", "+49 30", "+49 30", "'+49 30", "+49 30"},
    {"At", "@home", "@home", "'@home", "@home"},
    {"LeadingTab", "\tx", " x", "' x", "\tx"},
    {"NonAscii", "\xc3\x9c" "ber caf\xc3\xa9 \xe2\x98\x95 \xf0\x9f\x8e\xb5",
     "\xc3\x9c" "ber caf\xc3\xa9 \xe2\x98\x95 \xf0\x9f\x8e\xb5",
     "\xc3\x9c" "ber caf\xc3\xa9 \xe2\x98\x95 \xf0\x9f\x8e\xb5",
     "\xc3\x9c" "ber caf\xc3\xa9 \xe2\x98\x95 \xf0\x9f\x8e\xb5"},
    // Latin-1 "café À": each byte that is not UTF-8 becomes one U+FFFD.
    {"Latin1", "caf\xe9 \xc0", "caf\xe9 \xc0", "caf\xe9 \xc0", "caf\xef\xbf\xbd \xef\xbf\xbd"},
    {"CutCharacterAndSurrogate", "ab\xe2\x82|\xed\xa0\x80", "ab\xe2\x82|\xed\xa0\x80",
     "ab\xe2\x82|\xed\xa0\x80",
     "ab\xef\xbf\xbd\xef\xbf\xbd|\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
    {"Backslash", "C:\\music\\", "C:\\music\\", "C:\\music\\", "C:\\music\\"},
    {"Empty", "", "", "", ""},
};

// By the table's own rule, json equals cell exactly when the cell is valid UTF-8.
bool valid_utf8(const Awkward& a) { return a.json == a.cell; }

// Two lowercase hex digits per byte, high nibble first: "é" (c3 a9) gives "c3a9". Comparing in hex
// keeps control bytes and non-UTF-8 bytes from Python's output exact, and stops them from
// splitting lines.
std::string hex(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string h;
  for (unsigned char c : bytes) {
    h.push_back(kHex[c >> 4]);
    h.push_back(kHex[c & 15]);
  }
  return h;
}

// Python's reading of a written list, one line per record.
std::vector<std::string> read_back(const char* format, const std::string& bytes) {
  // The bytes go to a file unchanged, in binary. The reader script's stderr is merged into its
  // output, so a failing exit status shows the reason in the test failure.
  test::TempTree tree;
  const std::string file = tree.path("list");
  std::ofstream(file, std::ios::binary) << bytes;
  const std::string command = std::string(KAV_PYTHON3) + " " + KAV_READ_BACK + " " + format +
                              " '" + file + "' 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  std::string out;
  char buffer[4096];
  while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  const int status = ::pclose(pipe);
  EXPECT_EQ(status, 0) << out;
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Joins with "|", keeping empty texts as empty fields: {"a", "", "b"} gives "a||b".
std::string fields(const std::vector<std::string>& texts) {
  std::string line;
  for (size_t i = 0; i < texts.size(); ++i) line += (i ? "|" : "") + texts[i];
  return line;
}

// One row per awkward text, all its texts that text, with numbers beside.
Catalogue awkward_catalogue() {
  Catalogue c;
  c.scan.root = "/music";
  for (const Awkward& a : kAwkward) {
    const Cells cells = {a.cell, "13.595.822.109", "3m05s", "MPEG1 layer 3", "128", "Joint Stereo",
                         "44,100", a.cell, a.cell, "", "", "", "", "", "CD1"};
    // add_row returns the new row's index, which set_cell then uses to overwrite the path cell.
    const int r = c.table.add_row(cells);
    const std::string path = "/music/" + a.cell;
    c.table.set_cell(r, Column::Path, path);
  }
  return c;
}

// Ten entries: columns 1, 2, 3, 5, 7, 8, 9, 10 and 14, then 0 for an empty field, with a header.
// They match the ten header fields, the last one empty.
const ListOptions kLayout{"1,2,3,5,7,8,9,10,14,0", ";", true, false};

// The sink always returns true, so writing never stops early; the chunks are joined in table
// order.
std::string csv_of(const Catalogue& c, const CsvOptions& options, const ListOptions& o = kLayout) {
  std::string out;
  write_csv_chunks(c, make_layout(o), options, table_order(c.table), [&](std::string_view chunk) {
    out.append(chunk);
    return true;
  });
  return out;
}

std::string json_lines_of(const Catalogue& c, const ListOptions& o = kLayout) {
  std::string out;
  write_json_lines_chunks(c, make_layout(o), table_order(c.table), [&](std::string_view chunk) {
    out.append(chunk);
    return true;
  });
  return out;
}

std::string playlist_of(const Catalogue& c, const PlaylistPlaces& places) {
  std::string out;
  write_playlist_chunks(c, places, table_order(c.table), [&](std::string_view chunk) {
    out.append(chunk);
    return true;
  });
  return out;
}

class AwkwardCells : public testing::Test {
 protected:
  void SetUp() override {
    if (std::string(KAV_PYTHON3).empty()) GTEST_SKIP() << "python3 was not found when configuring";
  }
  const Catalogue catalogue_ = awkward_catalogue();
};

TEST_F(AwkwardCells, CsvReadsBackAsTheCells) {
  const std::string header = fields({hex("File Name"), hex("Bytes"), hex("Duration"), hex("Kbps"),
                                     hex("KHz"), hex("Title"), hex("Artist"), hex("Album"),
                                     hex("Path"), ""});
  for (const bool raw : {false, true}) {
    SCOPED_TRACE(raw ? "raw, with a byte-order mark" : "guarded");
    // raw writes a byte-order mark and leaves cells unguarded. The same header is expected both
    // ways, so the mark must not appear as part of the first field name.
    const std::string csv = csv_of(catalogue_, {.bom = raw, .raw = raw});
    EXPECT_EQ(csv.substr(csv.size() - 2), "\r\n");
    const std::vector<std::string> records = read_back("csv", csv);
    // One record per awkward row, plus the header.
    ASSERT_EQ(records.size(), std::size(kAwkward) + 1);
    EXPECT_EQ(records[0], header);
    for (size_t i = 0; i < std::size(kAwkward); ++i) {
      const Awkward& a = kAwkward[i];
      SCOPED_TRACE(a.name);
      const std::string& text = raw ? a.spaced : a.guarded;
      // The numbers leave as plain numbers: 13595822109 bytes, 185 s and "44.1" for "44,100". The
      // path always begins with '/', so it takes no apostrophe and uses the spaced text even when
      // guarded.
      EXPECT_EQ(records[i + 1],
                fields({hex(text), hex("13595822109"), hex("185"), hex("128"), hex("44.1"), hex(text),
                        hex(text), "", hex("/music/" + a.spaced), ""}));
    }
  }
}

TEST_F(AwkwardCells, JsonLinesReadBackAsTheCellsWithTheirBytes) {
  // JSON Lines has no header record, and the empty 0 entry gives no key, so each record has nine
  // fields.
  const std::vector<std::string> records = read_back("jsonl", json_lines_of(catalogue_));
  ASSERT_EQ(records.size(), std::size(kAwkward));
  for (size_t i = 0; i < std::size(kAwkward); ++i) {
    const Awkward& a = kAwkward[i];
    SCOPED_TRACE(a.name);
    // A text that is not UTF-8 is followed by its bytes.
    const auto text = [&](const std::string& key, const std::string& cell, const std::string& json) {
      std::string f = key + "=s:" + hex(json);
      if (cell != json) f += "|" + key + "_b64=b:" + hex(cell);
      return f;
    };
    EXPECT_EQ(records[i],
              fields({text("file_name", a.cell, a.json), "bytes=n:13595822109", "duration_s=n:185",
                      "kbps=n:128", "khz=n:44.1", text("title", a.cell, a.json),
                      text("artist", a.cell, a.json), "album=s:",
                      text("path", "/music/" + a.cell, "/music/" + a.json)}));
    // A row carries _b64 fields exactly when its cell is not valid UTF-8.
    EXPECT_EQ(valid_utf8(a), records[i].find("_b64") == std::string::npos);
  }
}

TEST(AwkwardPlaylist, KeepsOneEntryPerRow) {
  // Absolute paths under /music. Each row's folder is /music/<cell>, and its file name is the cell
  // again.
  const std::string playlist =
      playlist_of(awkward_catalogue(), {"/music", "", "", PlaylistPaths::Absolute});
  // A path that is no plain UTF-8 text is a file:// URI, its bytes
  // percent-encoded: a control character as a space would name another file.
  const std::map<std::string, std::string> as_uri = {{"CrLf", "one%0D%0Atwo"},
                                                     {"LeadingTab", "%09x"},
                                                     {"Latin1", "caf%E9%20%C0"},
                                                     {"CutCharacterAndSurrogate", "ab%E2%82%7C%ED%A0%80"}};
  std::string expected = "#EXTM3U\n";
  for (const Awkward& a : kAwkward) {
    // Title and artist are the awkward text; empty tags would give the file name.
    expected += "#EXTINF:185," + (a.cell.empty() ? "" : a.spaced + " - " + a.spaced) + "\n";
    const auto uri = as_uri.find(a.name);
    if (uri != as_uri.end())
      expected += "file:///music/" + uri->second + "/" + uri->second + "\n";
    else
      expected += "/music/" + a.spaced + (a.cell.empty() ? "" : "/" + a.spaced) + "\n";
  }
  EXPECT_EQ(playlist, expected);
}

// Durations and bytes in every display format leave as the numbers they
// were made from, the numbers the totals add up.
TEST(TravelNumbers, AreTheNumbersTheCellsWereMadeFrom) {
  // There are seven durations and six byte counts, so row 6 (2 seconds) takes bytes[0] again via i
  // % 6.
  const uint64_t seconds[] = {0, 59, 185, 3725, 400000, 1, 2};
  // A folder's bytes may pass 64 bits (files of 8 EiB, sparse).
  const struct {
    ByteCount value;
    const char* number;
  } bytes[] = {{0, "0"},
               {999, "999"},
               {13595822109ull, "13595822109"},
               {18446744073709551615ull, "18446744073709551615"},
               {ByteCount{1} << 64, "18446744073709551616"},
               {~ByteCount{0}, "340282366920938463463374607431768211455"}};
  // Each pairing of duration format and bytes format must give the same numbers in the CSV.
  for (DurationFormat duration : test::kDurationFormats) {
    for (BytesFormat grouped : test::kBytesFormats) {
      DisplayOptions options;
      options.duration = duration;
      options.bytes = grouped;
      Catalogue c(kDefaultWidths, options);
      std::string expected = "Bytes,Duration\r\n";
      for (size_t i = 0; i < std::size(seconds); ++i) {
        const int r = test::add_empty_row(c.table);
        const auto& b = bytes[i % std::size(bytes)];
        c.table.set_cell(r, Column::Bytes, bytes_text(b.value, options));
        c.table.set_cell(r, Column::Duration, duration_text(seconds[i], options));
        expected += std::string(b.number) + "," + std::to_string(seconds[i]) + "\r\n";
      }
      // Columns 2 and 3 with a header. The empty separator yields commas in the expected output.
      EXPECT_EQ(csv_of(c, {}, {"2,3", "", true, false}), expected)
          << "FormatDuration " << static_cast<int>(duration) << ", FormatBytes " << static_cast<int>(grouped);
    }
  }
}

TEST(TravelNumbers, FolderRowsCarryFilesAndMegabytesAsNumbers) {
  const Catalogue c = folder_mode_catalogue();
  // Folder mode renames columns 8 and 14 to files and mbytes. "2,00" becomes 2, "1h00m00s" becomes
  // 3600, and the empty kHz cell becomes null. The 0 entry and the repeated 1 at the end add
  // nothing to a record.
  EXPECT_EQ(json_lines_of(c, {"1,8,14,2,3,7,0,1", "", false, false}),
            "{\"path\":\"/music/x\",\"files\":2,\"mbytes\":2,\"bytes\":2097152,\"duration_s\":3600,"
            "\"khz\":null}\n"
            "{\"path\":\"/music\",\"files\":1,\"mbytes\":1,\"bytes\":1048576,\"duration_s\":125,"
            "\"khz\":null}\n");
  // In CSV, the 0 entry is kept as an empty field, both in the header and in each row.
  EXPECT_EQ(csv_of(c, {}, {"1,8,14,0", "", true, false}),
            "Path,Files,MBytes,\r\n/music/x,2,2,\r\n/music,1,1,\r\n");
  // A folder-mode catalogue has no files to list, so no playlist is offered; the file-mode sample
  // can make one.
  EXPECT_FALSE(playlist_possible(c));
  EXPECT_TRUE(playlist_possible(file_mode_catalogue()));
}

TEST(TravelRows, AreWrittenInTheOrderGiven) {
  const Catalogue c = file_mode_catalogue();
  // Row indexes chosen by the caller: {1} writes only a.mp3, and {1, 0} writes a.mp3 before b.mp3,
  // against the table's own order.
  const int shown[] = {1};
  std::string out;
  write_csv_chunks(c, make_layout({"1", "", false, false}), {}, shown, [&](std::string_view chunk) {
    out.append(chunk);
    return true;
  });
  EXPECT_EQ(out, "a.mp3\r\n");
  const int both[] = {1, 0};
  out.clear();
  write_json_lines_chunks(c, make_layout({"1", "", false, false}), both, [&](std::string_view chunk) {
    out.append(chunk);
    return true;
  });
  EXPECT_EQ(out, "{\"file_name\":\"a.mp3\"}\n{\"file_name\":\"b.mp3\"}\n");
}

// Files on disk, some behind a link: each relative path, read from the
// playlist's folder as a player would, reaches its file.
TEST(Playlist, RelativePathsReachTheFilesFromThePlaylistsFolder) {
  test::TempTree tree;
  tree.file("music/rock/a.mp3", "a");
  tree.file("music/#1 hits/b.mp3", "b");
  tree.file("elsewhere/c.mp3", "c");
  // c.mp3 lies outside the music root and is reached only through the linked folder.
  tree.link("music/linked", "../elsewhere");
  tree.folder("lists/sub");
  Catalogue c;
  c.scan.root = tree.path("music");
  struct File { std::string folder, name, duration, artist, title; };
  const File files[] = {{"rock", "a.mp3", "3m05s", "Artist", "Title"},
                        {"#1 hits", "b.mp3", "1h00m01s", "", ""},
                        {"linked", "c.mp3", "0m00s", "", "Only title"}};
  for (const File& f : files) {
    const int r = test::add_empty_row(c.table);
    c.table.set_cell(r, Column::FileName, f.name);
    c.table.set_cell(r, Column::Duration, f.duration);
    c.table.set_cell(r, Column::Artist, f.artist);
    c.table.set_cell(r, Column::Title, f.title);
    c.table.set_cell(r, Column::Path, c.scan.root + "/" + f.folder);
  }
  // 3m05s is 185 s, and 1h00m01s is 3601 s. With both tags the text is "Artist - Title"; with
  // neither it is the file name; with the title alone it is just the title.
  const std::string expected_infos[] = {"#EXTINF:185,Artist - Title", "#EXTINF:3601,b.mp3",
                                        "#EXTINF:0,Only title"};
  // The playlist is saved outside the music tree, inside one song's folder, and at the music root.
  for (const std::string target : {"lists/sub/all.m3u8", "music/rock/all.m3u8", "music/all.m3u8"}) {
    SCOPED_TRACE(target);
    const std::string list = tree.path(target);
    const std::string text =
        playlist_of(c, playlist_places(c, list, PlaylistPaths::Relative));
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "#EXTM3U");
    for (size_t i = 0; i < std::size(files); ++i) {
      std::getline(in, line);
      EXPECT_EQ(line, expected_infos[i]);
      std::getline(in, line);
      EXPECT_NE(line.front(), '/');
      // An M3U line beginning with '#' would be read as a directive; the "#1 hits" folder makes
      // the relative path for b.mp3 face this.
      EXPECT_NE(line.front(), '#');
      // The path is resolved from the playlist's own folder, as a player would, and must reach a,
      // b and c, the last through the link.
      EXPECT_EQ(test::read_file(fs::path(list).parent_path() / line), std::string(1, "abc"[i]))
          << line;
    }
    // No line follows the three entries.
    EXPECT_FALSE(std::getline(in, line));
  }
  // Absolute: the root as named, links kept.
  const std::string absolute = playlist_of(c, playlist_places(c, "-", PlaylistPaths::Absolute));
  EXPECT_NE(absolute.find("\n" + c.scan.root + "/linked/c.mp3\n"), std::string::npos) << absolute;
  // Saved in or above every file's folder: relative; elsewhere absolute.
  const std::string above = playlist_of(c, playlist_places(c, tree.path("music/x.m3u8"),
                                                           PlaylistPaths::RelativeWhenBelow));
  EXPECT_NE(above.find("\nrock/a.mp3\n"), std::string::npos) << above;
  const std::string beside = playlist_of(c, playlist_places(c, tree.path("lists/x.m3u8"),
                                                            PlaylistPaths::RelativeWhenBelow));
  EXPECT_NE(beside.find("\n" + c.scan.root + "/rock/a.mp3\n"), std::string::npos) << beside;
}

}  // namespace
}  // namespace kav
