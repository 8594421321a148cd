#pragma once
// An analyzer that reads its record from the file's text, one "key=value"
// a line (ms, valid, status, version, layer, bitrate, rate, mode, mono,
// title, artist, album, year, comment, genre, gtext; "\n" and "\t" in values
// stand for those characters). Missing keys take a plain valid stream's
// values; a file that cannot be opened gives XANALYZE_ERR_OPEN.

#include <chrono>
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
  // Runs before the file is opened, to change the tree mid-scan; one call at
  // a time, under the fake's lock: it must not wait on the test.
  std::function<void(const std::string& path)> before_open;
  uint32_t result_version = 1;  // what the analyzer says its results' version is
};

// Reset at each call of fake_analyzer(); read it while a search runs only
// through offered_count().
FakeLog& fake_log();
const AnalyzerApi& fake_analyzer();

// Files the analyzer has been offered so far, safe to ask while a search runs.
size_t offered_count();

// The gate holds a search inside the analyzer, so that a test can stop it
// there and then see which files were never offered: the first `passing`
// files go through, each later one waits (offered, before it is read) until
// the gate opens. It starts open; fake_analyzer() opens it.
void close_gate(int passing);
// Opens the gate for good: the files waiting go on, and so do later ones.
void open_gate();
// Files waiting at the gate now.
int held_count();
// Waits until `count` files wait at the gate. False after `limit`, which is
// there only to end a hung test with a clear failure.
bool wait_until_held(int count, std::chrono::seconds limit = std::chrono::seconds(60));
// True once a file waited longer than the gate's own limit (60 s) and was let
// through without open_gate(): the test hung, whatever it then saw.
bool gate_timed_out();

}  // namespace kav::test
