#pragma once
// A music folder that tries every way to break a scan: links into itself
// and to its root, a FIFO, a device and a link to /dev/zero named .mp3, an
// empty file, names that are not UTF-8, a tree 200 levels deep, a path of
// 3 000 bytes and a 2 GiB sparse file; beside them, real MPEG streams.

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/mpeg_writer.h"
#include "tests/support/temp_tree.h"

namespace kav::test {

// A file the scan must list.
struct ListedFile {
  std::string folder;  // relative to the root, "" for the root itself
  std::string name;
  uint64_t bytes = 0;
  uint64_t seconds = 0;  // as the analyzer judges the file alone
};

struct HostileTree {
  HostileTree();
  TempTree dir;
  std::string root;              // dir.root() + "/music"
  std::vector<ListedFile> listed;
  uint64_t total_bytes() const;
  uint64_t total_seconds() const;
};

// Whole seconds of a file as the real analyzer judges it, 0 when refused.
uint64_t analyzer_seconds(const std::string& path);

// A real stream of `frames` frames with an ID3v1 tag.
Bytes stream_file(uint32_t frames, const std::string& title);

inline constexpr uint64_t kSparseBytes = uint64_t{2} << 30;
// A 2 GiB file of which only the head and an ID3v1 tag at the very end are
// written, the rest a hole: nothing at all, a constant stream's first frames,
// or a variable stream's head whose information frame counts the whole file.
enum class SparseHead { nothing, constant, counted };
void write_sparse_file(const std::string& path, SparseHead head);

}  // namespace kav::test
