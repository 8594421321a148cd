#pragma once
// The analyzer target's seeds, made here rather than kept as files: one of
// each kind of input the analyzer has a path for, and files longer than
// its 64 KiB head read, so that the separate tail read is seeded too.

#include <string>
#include <utility>
#include <vector>

#include "tests/support/mpeg_writer.h"

namespace kav::fuzz {

// Named seeds, each a whole file's bytes.
std::vector<std::pair<std::string, test::Bytes>> analyzer_seeds();

}  // namespace kav::fuzz
