#pragma once
// An analyzer that reads its record from the file's text, one "key=value"
// a line (ms, valid, status, version, layer, bitrate, rate, mode, mono,
// title, artist, album, year, comment, genre, gtext; "\n" and "\t" in values
// stand for those characters). Missing keys take a plain valid stream's
// values; a file that cannot be opened gives XANALYZE_ERR_OPEN.

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "catalogue/analyzer_api.h"

namespace kav::test {

struct FakeLog {
  int32_t create_status = XANALYZE_OK;
  int create_limit = 1000;  // creations that succeed; later ones say too many
  xanalyzer_handle next_handle = 7;  // then 8, 9...
  int creates = 0;
  std::vector<xanalyzer_handle> destroyed;
  // Paths (the open folder's real path and the name), in the order the
  // workers took them: walk order with one worker.
  std::vector<std::string> offered;
  std::set<xanalyzer_handle> used;  // instances that analysed a file
  // Runs before the file is opened, to change the tree mid-scan; one call at a time.
  std::function<void(const std::string& path)> before_open;
  uint32_t result_version = 1;  // what the analyzer says its results' version is
};

// Reset at each call of fake_analyzer().
FakeLog& fake_log();
const AnalyzerApi& fake_analyzer();

}  // namespace kav::test
