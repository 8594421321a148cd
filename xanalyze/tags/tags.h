#pragma once
// Tag reading for the analyzer: where the tags of an MP3 file stand, and the
// few texts the catalogue shows (title, artist, album, year, comment, genre).
//
// Each field comes from the head ID3v2 tag(s), else from an APE tag, else from
// ID3v1. Several ID3v2 tags in a row are merged field by field: the first tag
// that has a field gives it (an ID3v2 tag appended at the tail comes last). Within ID3v2, the comment is the first comment
// frame with an empty description, else the first comment frame. A frame with
// several values (NUL-separated) gives its first value. An empty text counts as
// no text, so the next tag kind may fill that field.

#include <cstdint>
#include <optional>
#include <string>

#include "xanalyze/byte_source.h"

namespace xan {

inline constexpr uint64_t kNoTag = ~uint64_t{0};

struct TagLayout {
  // The audio lies in [audio_begin, audio_end). audio_begin is the first byte
  // after the ID3v2 tag(s) at offset 0 (junk may still follow); audio_end is
  // the first byte of the tail tags (ID3v1, APE, Lyrics3), the file size if
  // there are none.
  uint64_t audio_begin = 0;
  uint64_t audio_end = 0;
  // Where the tail tags that hold fields were found, kNoTag when absent.
  uint64_t id3v1_at = kNoTag;       // the 128 bytes starting "TAG"
  uint64_t ape_footer_at = kNoTag;  // the 32-byte APE footer
  uint64_t id3v2_tail_at = kNoTag;  // an ID3v2 tag appended with a footer
};

// Never reads outside [0, src.size()); hostile sizes end the walk, they are
// not trusted. Reads within the limits xanalyze.h states, as read_tags does.
TagLayout locate_tags(ByteSource& src);

// Texts are UTF-8, at most 511 bytes, cut on a character boundary; control
// characters are kept as the tag has them.
struct TagFields {
  std::optional<std::string> title, artist, album, year, comment;
  uint32_t genre = 0;                     // ID3v1 genre number; 0 = none or see genre_text
  std::optional<std::string> genre_text;  // with genre 0: "Blues", or a text outside the list
  void clear();                           // keeps the strings' capacity for the next file

  // Storage handed back and forth with the fields above (and one working
  // string) so that reading one file after another does not allocate in the
  // steady state.
  std::string spare[7];
};

inline constexpr size_t kMaxTextBytes = 511;

void read_tags(ByteSource& src, const TagLayout& layout, TagFields& out);

}  // namespace xan
