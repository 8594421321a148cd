#pragma once
// State shared by the catalogue, the list actions, the export and the window.

#include <cstdint>
#include <string>

#include "common/columns.h"

namespace kav {

// How the cells write numbers and folders: the settings' FormatDuration,
// FormatBytes, FormatMBytes and FormatDirectory, each value the number the
// settings file gives it. catalogue/cell_formats writes each number format
// and reads it back; common/paths shows folders and finds them again.
enum class DurationFormat {
  Letters = 0,          // 3m05s, 1h02m05s
  LettersWithHours = 1, // 0h03m05s
  Colons = 2,           // 3:05, 1:02:05
  ColonsWithHours = 3,  // 0:03:05
  Seconds = 4,          // 185
};
enum class BytesFormat {
  Grouped = 0,  // 1.500.000
  Plain = 1,    // 1500000
};
enum class MBytesFormat {
  Whole = 0,          // nearest whole MiB, halves up
  OneDecimal = 1,     // MiB, decimals cut, not rounded
  TwoDecimals = 2,
  ThreeDecimals = 3,
};
enum class DirectoryFormat {
  FullPath = 0,   // the folder's path as walked
  BelowRoot = 1,  // the path less the search's root
};

// Read once from the settings file at start; they never change afterwards.
struct DisplayOptions {
  DurationFormat duration = DurationFormat::Letters;
  BytesFormat bytes = BytesFormat::Grouped;
  MBytesFormat mbytes = MBytesFormat::TwoDecimals;
  DirectoryFormat directory = DirectoryFormat::FullPath;
};

// What the last search ran with.
struct ScanState {
  std::string root;   // the folder text as typed
  std::string label;  // volume label of the root's file system, "" if none
  // False while the label has not been asked of the system, which a search
  // may leave until a row needs it (ScanRequest::label).
  bool label_asked = true;
  bool subfolders = true;
  bool only_mp3 = true;
  bool folder_mode = false;
};

// A sum of file sizes. One size is below 2^63 (off_t), but two sparse files
// of 8 EiB already add up past 2^64: sums of bytes are kept in 128 bits,
// where no table's sum can wrap, so every total shown is exact.
using ByteCount = unsigned __int128;

// Counts and seconds in 64 bits, bytes in 128, so that no sum wraps on
// large libraries.
struct Totals {
  uint64_t files = 0;
  uint64_t folders = 0;
  ByteCount bytes = 0;
  uint64_t seconds = 0;
  // Files whose every frame was checked, and of those the damaged (or
  // unreadable) and the sound ones with notes.
  uint64_t checked = 0;
  uint64_t damaged = 0;
  uint64_t noted = 0;
};

}  // namespace kav
