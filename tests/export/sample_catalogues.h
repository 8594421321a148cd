#pragma once
// Small catalogues built by hand, as a file-mode and a folder-mode search
// would leave them.

#include <array>
#include <string_view>

#include "catalogue/catalogue.h"

namespace kav {

using Cells = std::array<std::string_view, kColumnCount>;

inline Catalogue file_mode_catalogue() {
  Catalogue c;
  c.scan.root = "/music";
  c.scan.label = "CD1";
  c.table.set_folder_mode(false);
  const Cells rows[] = {
      {"b.mp3", "1.234", "3m05s", "MPEG1 layer 3", "128", "Joint Stereo", "44,100", "Titel B",
       "Artist", "Album", "1999", "Comment", "Rock", "/music/x", "CD1"},
      {"a.mp3", "999", "0m59s", "MPEG2 layer 3", "64", "Single Channel", "22,050", "",
       "", "", "", "", "", "/music", "CD1"},
  };
  for (const Cells& r : rows) c.table.add_row(std::span<const std::string_view, kColumnCount>(r));
  c.totals = {2, 0, 2233, 244};
  return c;
}

inline Catalogue folder_mode_catalogue() {
  Catalogue c;
  c.scan.root = "/music";
  c.scan.label = "CD1";
  c.scan.folder_mode = true;
  c.table.set_folder_mode(true);
  const Cells rows[] = {
      {"/music/x", "2.097.152", "1h00m00s", "", "", "", "", "2", "", "", "", "", "", "2,00", "CD1"},
      {"/music", "1.048.576", "2m05s", "", "", "", "", "1", "", "", "", "", "", "1,00", "CD1"},
  };
  for (const Cells& r : rows) c.table.add_row(std::span<const std::string_view, kColumnCount>(r));
  c.totals = {3, 2, 3145728, 3725};
  return c;
}

// Each catalogue as a list of columns "1,2,3" with ";", a header and the
// totals: worked out by hand from the cells and totals above.
inline constexpr std::string_view kFileModeList =
    "File Name;Bytes;Duration\r\n"
    "b.mp3;1.234;3m05s\r\n"
    "a.mp3;999;0m59s\r\n"
    ";2.233;4m04s\r\n";
inline constexpr std::string_view kFolderModeList =
    "Path;Bytes;Duration\r\n"
    "/music/x;2.097.152;1h00m00s\r\n"
    "/music;1.048.576;2m05s\r\n"
    ";3.145.728;1h02m05s\r\n";

}  // namespace kav
