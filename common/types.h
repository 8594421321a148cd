#pragma once
// State shared by the catalogue, the list actions, the export and the window.

#include <cstdint>
#include <string>

#include "common/columns.h"

namespace kav {

// Read once from the settings file at start; they never change afterwards.
struct DisplayOptions {
  int duration = 0;   // FormatDuration, 0..4
  int bytes = 0;      // FormatBytes, 0..1
  int mbytes = 2;     // FormatMBytes, 0..3
  int directory = 0;  // FormatDirectory, 0..1
};

// What the last search ran with.
struct ScanState {
  std::string root;   // the folder text as typed
  std::string label;  // volume label of the root's file system, "" if none
  bool subfolders = true;
  bool only_mp3 = true;
  bool folder_mode = false;
};

// 64-bit so that neither sizes nor sums wrap on large libraries.
struct Totals {
  uint64_t files = 0;
  uint64_t folders = 0;
  uint64_t bytes = 0;
  uint64_t seconds = 0;
};

}  // namespace kav
