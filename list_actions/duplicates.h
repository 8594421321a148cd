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
#include "list_actions/sort.h"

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

// The rows (table rows, ascending) whose files have no check yet: what the
// same-audio way checks before it groups.
std::vector<int> rows_to_check(const Catalogue& catalogue);

// Artist or title as the same-song way compares them: case folded, accents
// dropped, runs of spaces and punctuation made one space, trimmed.
std::string folded_words(std::string_view text);

// The Group cell of a row: "3 (2)", group 3 of 2 files.
std::string group_cell(uint32_t group, uint32_t size);
// The group number a row's Group cell names; 0 for none.
uint32_t group_number(const ResultTable& table, int row);

// Writes each grouped row's Group cell and clears every other row's; the
// rows' order is the caller's. No groups: every Group cell cleared.
void mark_groups(Catalogue& catalogue, const DuplicateGroups& groups);

// The order that puts the grouped rows first, group after group as the
// groups list them, then the others as they are.
RowOrder groups_first_order(int row_count, const DuplicateGroups& groups);

// What the Group cells say now, after rows went or came back: the groups
// that still have two files or more, their rows (table rows, ascending),
// and what the copies after each group's best take. A cell whose group
// changed size is rewritten; a group of one keeps its cell (its other files
// may come back) but is no group.
struct GroupedRows {
  std::vector<int> rows;
  uint32_t groups = 0;
  ByteCount extra_bytes = 0;
};
GroupedRows grouped_rows(Catalogue& catalogue);

// A sort's order (new row i is old row order[i]) made to keep each group
// together: groups in the order of their numbers, the others after, each
// keeping the sort's order among its rows.
void keep_groups_together(const Catalogue& catalogue, RowOrder& order);

// The order of a sort by the Group column: groups by number, ascending or
// not, each with its copy to keep first, then the rows in no group.
RowOrder group_order(const Catalogue& catalogue, bool ascending);

// Only the rows in groups, group after group, each with its Group cell;
// the totals are the groups' (for a list of the duplicates alone).
void keep_only_groups(Catalogue& catalogue, const DuplicateGroups& groups);

}  // namespace kav
