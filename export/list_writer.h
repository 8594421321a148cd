#pragma once
// The list's lines, handed out in chunks so that a large list is never held
// whole on its way to a file.

#include <string>
#include <string_view>

#include "export/export.h"
#include "export/save_file.h"

namespace kav {

// Receives the next bytes of the list; returns false to stop the writing.
using ListSink = ByteSink;

inline constexpr size_t kListChunkBytes = 64 * 1024;

// Writes every line to sink in chunks of about kListChunkBytes. Returns false
// as soon as the sink refuses a chunk.
bool write_list_chunks(const Catalogue& catalogue, const ListLayout& layout, const ListSink& sink);

}  // namespace kav
