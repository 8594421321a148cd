#pragma once
// Reads an ID3v2 tag's body in order, undoing the whole-tag unsynchronisation
// of versions 2.2 and 2.3 on the way (every 0xFF 0x00 is read as 0xFF). Without
// it, skipping reads nothing, so large pictures cost no reading; with it,
// skipping reads a chunk at a time.

#include <cstddef>
#include <cstdint>

#include "xanalyze/byte_source.h"

namespace xan {

class BodyReader {
 public:
  BodyReader(ByteSource& src, uint64_t begin, uint64_t end, bool unsync)
      : src_(src), pos_(begin), end_(end), unsync_(unsync) {}

  // All n bytes, or false at the end of the body.
  bool read(uint8_t* out, size_t n);
  bool skip(uint64_t n);
  // The position in the file and the bytes left there; the body has at most
  // that many bytes left.
  uint64_t raw_pos() const { return pos_ - (buf_len_ - buf_at_); }
  uint64_t raw_left() const { return end_ - raw_pos(); }

 private:
  bool next(uint8_t& b);
  bool raw_next(uint8_t& b);
  bool refill();

  ByteSource& src_;
  uint64_t pos_;  // the file position after the buffered bytes
  uint64_t end_;
  bool unsync_;
  bool after_ff_ = false;
  size_t buf_at_ = 0, buf_len_ = 0;
  uint8_t buf_[4096];
};

// Undoes unsynchronisation in place; returns the new length.
size_t undo_unsync(uint8_t* p, size_t n);

}  // namespace xan
