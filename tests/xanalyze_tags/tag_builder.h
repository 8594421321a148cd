#pragma once
// Byte builders for tag fixtures: each test makes exactly the bytes it needs.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "xanalyze/tags/tags.h"

namespace tagtest {

using Bytes = std::vector<uint8_t>;

Bytes bytes(std::string_view s);
Bytes operator+(Bytes a, const Bytes& b);

// ID3v2 text encodings as the frames carry them.
enum Enc : uint8_t { kLatin1 = 0, kUtf16 = 1, kUtf16be = 2, kUtf8 = 3 };

// text (UTF-8 here, Latin-1 only for code points below 256) in that
// encoding, UTF-16 with a little-endian byte order mark.
Bytes encode(Enc enc, std::string_view utf8);
Bytes text_frame_body(Enc enc, std::string_view utf8);
Bytes comment_body(Enc enc, std::string_view desc, std::string_view text);

struct FrameOpt {
  uint8_t flags = 0;         // the second flag byte (format flags)
  bool plain_v24_size = false;  // the broken 2.4 writers' plain size
};
Bytes frame(int major, std::string_view id, const Bytes& body, FrameOpt opt = {});

// Header (and footer when the flags ask for one) around body, whose size the
// header states.
Bytes id3v2(int major, const Bytes& body, uint8_t flags = 0);
Bytes unsynchronise(const Bytes& b);

Bytes id3v1(std::string_view title, std::string_view artist, std::string_view album,
            std::string_view year, std::string_view comment, int track, uint8_t genre);

struct ApeItem {
  std::string key;
  std::string value;
  bool binary = false;
};
Bytes ape(const std::vector<ApeItem>& items, int version = 2000, bool header = true);
Bytes lyrics3v2(std::string_view lyrics);
Bytes lyrics3v1(std::string_view lyrics);

// Stand-in for audio between the tags: no tag reader may take it for a tag.
Bytes audio(size_t n);

struct Read {
  xan::TagLayout layout;
  xan::TagFields fields;
};
Read read_all(const Bytes& file);

}  // namespace tagtest
