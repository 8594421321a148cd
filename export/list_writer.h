#pragma once
// The list's lines, handed out in chunks so that a large list is never held
// whole on its way to a file.

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "export/export.h"
#include "export/save_file.h"

namespace kav {

// Receives the next bytes of the list; returns false to stop the writing.
using ListSink = ByteSink;

inline constexpr size_t kListChunkBytes = 64 * 1024;

// Gathers a list's bytes and hands them on whenever about kListChunkBytes
// have come together.
struct ChunkBuffer {
  explicit ChunkBuffer(const ListSink& to) : sink(to) { text.reserve(kListChunkBytes + 4096); }
  // After each row: false once the sink has refused a chunk.
  bool pass_on_if_full() {
    if (text.size() < kListChunkBytes) return true;
    const bool ok = sink(text);
    text.clear();
    return ok;
  }
  bool finish() { return text.empty() || sink(text); }

  const ListSink& sink;
  std::string text;
};

// Writes every line to sink in chunks of about kListChunkBytes. Returns false
// as soon as the sink refuses a chunk.
bool write_list_chunks(const Catalogue& catalogue, const ListLayout& layout, const ListSink& sink);
// The same over the given rows, in the order given. The totals line is the
// catalogue's.
bool write_list_chunks(const Catalogue& catalogue, const ListLayout& layout,
                       std::span<const int> rows, const ListSink& sink);

}  // namespace kav
