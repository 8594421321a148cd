#pragma once
// ID3v2 tags at the head of a file (2.2, 2.3, 2.4).

#include <cstdint>

#include "xanalyze/byte_source.h"
#include "xanalyze/tags/tags.h"

namespace xan {

struct Id3v2Header {
  uint8_t major = 0;
  uint8_t flags = 0;
  uint64_t body_size = 0;  // after the 10-byte header, footer not included
  uint64_t total_size = 0; // header, body and footer
};

// The 10 bytes at h start an ID3v2 tag.
bool parse_id3v2_header(const uint8_t* h, Id3v2Header& out);

// The first byte after the ID3v2 tags in a row from offset 0, clamped to the
// file: a tag that claims more bytes than the file has takes the rest of it.
uint64_t head_tags_end(ByteSource& src);

// Fills the fields still empty from the tags in [0, head_end), then from the
// tag at appended_at (kNoTag: none), walking frame headers and reading only
// the frames it needs.
void read_id3v2(ByteSource& src, uint64_t head_end, uint64_t appended_at, TagFields& out);

}  // namespace xan
