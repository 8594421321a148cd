#pragma once
// The tags at the end of a file: ID3v1, APE (v1 and v2), Lyrics3 (v1, v2) and
// an ID3v2 tag appended with a footer.

#include <cstdint>

#include "xanalyze/byte_source.h"
#include "xanalyze/tags/tags.h"

namespace xan {

struct TailTags {
  uint64_t begin = 0;  // first byte of the tail tags; the file size if none
  uint64_t id3v1_at = kNoTag;
  uint64_t ape_footer_at = kNoTag;
  uint64_t id3v2_at = kNoTag;
};

// Tail tags never reach below floor (the end of the head tags).
TailTags locate_tail(ByteSource& src, uint64_t floor);

// Fill the fields still empty.
void read_id3v1(ByteSource& src, uint64_t at, TagFields& out);
void read_ape(ByteSource& src, uint64_t footer_at, TagFields& out);

}  // namespace xan
