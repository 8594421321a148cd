#pragma once
// Files that are the same recording twice, found among the listed rows in
// two ways, for both front ends:
// - same audio: the fingerprints of their checks are equal (a copy renamed,
//   retagged, with or without ID3v1 or APE tags, with its Xing frame
//   rewritten); rows without a check are left out (the front ends check
//   them first);
// - same song: artist and title equal once case, accents, spacing and
//   punctuation are folded away, durations within a tolerance; rows
//   without an artist or a title are left out.
// Nothing is ever deleted from the disk.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue.h"

namespace kav {

enum class DuplicateWay { audio, song };

// "audio" and "song", the words of --duplicates; none for another word.
std::optional<DuplicateWay> duplicate_way_named(std::string_view word);

inline constexpr uint32_t kDefaultDuplicateMs = 2000;

struct DuplicateGroups {
  // The rows in groups (table rows), group after group in the order of
  // each group's first row in the table; inside a group the copy to keep
  // first (see keep_first_before), then the others.
  std::vector<int> rows;
  std::vector<uint32_t> group;  // per entry of rows: its group's number, from 1
  std::vector<uint32_t> sizes;  // per group (index number - 1): its files
  ByteCount extra_bytes = 0;    // what the copies after each group's first take
};

// The groups among rows (table rows, ascending; file mode only). tolerance_ms:
// how far apart two durations of the same song may be.
DuplicateGroups find_duplicates(const Catalogue& catalogue, std::span<const int> rows, DuplicateWay way,
                                uint32_t tolerance_ms = kDefaultDuplicateMs);

// Artist or title as the same-song way compares them: case folded, accents
// dropped, runs of spaces and punctuation made one space, trimmed.
std::string folded_words(std::string_view text);

// The Group cell of a row: "3 (2)", group 3 of 2 files.
std::string group_cell(uint32_t group, uint32_t size);

// Writes each grouped row's Group cell and clears every other row's; the
// rows' order is the caller's.
void mark_groups(Catalogue& catalogue, const DuplicateGroups& groups);

// Only the rows in groups, group after group, each with its Group cell;
// the totals are the groups' (for a list of the duplicates alone).
void keep_only_groups(Catalogue& catalogue, const DuplicateGroups& groups);

}  // namespace kav
