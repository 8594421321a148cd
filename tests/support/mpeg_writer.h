#pragma once
// Writes MPEG audio streams and simple tags for tests: frames with real
// headers and lengths (their bodies are filler, not decodable audio), with
// or without an information frame in front.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kav::test {

using Bytes = std::vector<uint8_t>;

struct StreamShape {
  enum class Info { none, xing, info, vbri };
  enum class Padding { spread, never, always };

  uint32_t version = 1;        // 1, 2, 25
  uint32_t layer = 3;          // 1, 2, 3
  uint32_t kbps = 128;         // 0: free format at free_kbps
  uint32_t free_kbps = 0;
  uint32_t sample_rate = 44100;
  uint32_t mode = 1;           // 0 stereo, 1 joint, 2 dual, 3 single channel
  uint32_t frames = 100;       // audio frames, the information frame not counted
  std::vector<uint32_t> vbr_kbps;  // when set, frame i has rate vbr_kbps[i % size]
  Padding padding = Padding::spread;
  bool crc = false;            // protected frames; Layer III ones get their true checksum

  Info info = Info::none;
  std::optional<uint32_t> info_mode;  // the information frame's own mode
  bool lame = true;                   // Xing/Info: add the encoder extension
  bool lame_crc_holds = true;         // its checksum over the frame matches
  uint32_t delay = 576;
  uint32_t end_padding = 1000;
  std::optional<uint32_t> info_frames;  // a header that lies: these numbers instead
  std::optional<uint32_t> info_bytes;
  bool xing_byte_count = true;          // Xing/Info: the byte count is present

  uint32_t trailing_zeros = 0;  // bytes of zeros after the last frame
  // Audio data that holds the bit pattern of the frame's own header this
  // far into each frame (0: nowhere), as real audio data now and then does.
  uint32_t false_header_at = 0;
  bool false_header_once = false;  // only in the first frame
  // Free-format Layer I: the padding slot's length in bytes when it is not
  // the four bytes of a Layer I slot (some writers add one byte, the way
  // decoders size every free-format frame).
  uint32_t free_padding_bytes = 0;
};

// The frames of a stream as described.
Bytes make_stream(const StreamShape& shape);

// Length in bytes of the frame make_stream writes first (the information
// frame when there is one).
uint32_t first_frame_length(const StreamShape& shape);

// An ID3v2.3 tag with Latin-1 text frames (absent fields are left out) and
// `padding` zero bytes after them.
struct SimpleTag {
  std::string title, artist, album, year, comment, genre;
};
Bytes id3v2_tag(const SimpleTag& tag, size_t padding = 0);

// A 128-byte ID3v1.1 tag.
Bytes id3v1_tag(const SimpleTag& tag, uint8_t genre);

// Concatenation, for building files out of parts.
Bytes join(std::initializer_list<Bytes> parts);

// Writes bytes to a file; false on failure.
bool write_file(const std::string& path, const Bytes& bytes);

}  // namespace kav::test
