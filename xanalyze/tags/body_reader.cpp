/*
 * Keeps a 4096-byte window over the tag body, and pos_ is the file position just after that
 * window. With unsynchronisation, bytes pass one at a time through next, which drops a 0x00 that
 * follows 0xFF. Without it, read goes straight to the source and skip only moves pos_.
 */
#include "xanalyze/tags/body_reader.h"

#include <algorithm>
#include <cstring>

namespace xan {

bool BodyReader::refill() {
  if (pos_ >= end_) return false;
  size_t want = static_cast<size_t>(std::min<uint64_t>(sizeof buf_, end_ - pos_));
  size_t got = src_.read_at(pos_, buf_, want);
  if (got == 0) return false;
  pos_ += got;
  buf_at_ = 0;
  buf_len_ = got;
  return true;
}

bool BodyReader::raw_next(uint8_t& b) {
  if (buf_at_ == buf_len_ && !refill()) return false;
  b = buf_[buf_at_++];
  return true;
}

bool BodyReader::next(uint8_t& b) {
  if (!raw_next(b)) return false;
  // after_ff_ carries across refills, so a 0xFF at the end of one window still drops the 0x00 that
  // opens the next one. The byte after the dropped 0x00 is returned in its place.
  if (after_ff_ && b == 0x00 && !raw_next(b)) return false;
  after_ff_ = b == 0xFF;
  return true;
}

bool BodyReader::read(uint8_t* out, size_t n) {
  if (unsync_) {
    for (size_t i = 0; i < n; ++i)
      if (!next(out[i])) return false;
    return true;
  }
  if (n > end_ - pos_) return false;
  if (src_.read_at(pos_, out, n) != n) return false;
  pos_ += n;
  return true;
}

bool BodyReader::skip(uint64_t n) {
  if (unsync_) {
    // Up to and through the next 0xFF at a time: only the 0x00 after one is
    // not counted.
    while (n > 0) {
      if (buf_at_ == buf_len_ && !refill()) return false;
      if (after_ff_ && buf_[buf_at_] == 0x00) {
        ++buf_at_;
        after_ff_ = false;
        continue;
      }
      const uint8_t* p = buf_ + buf_at_;
      const size_t span = static_cast<size_t>(std::min<uint64_t>(n, buf_len_ - buf_at_));
      const void* ff = std::memchr(p, 0xFF, span);
      // k counts the bytes consumed, up to and including the first 0xFF found, or the whole span
      // if there is none. For example, n=10 with 0xFF at index 3 gives k=4 and leaves n=6.
      const size_t k = ff ? static_cast<size_t>(static_cast<const uint8_t*>(ff) - p) + 1 : span;
      buf_at_ += k;
      n -= k;
      after_ff_ = ff != nullptr;
    }
    return true;
  }
  if (n > end_ - pos_) return false;
  pos_ += n;
  return true;
}

size_t undo_unsync(uint8_t* p, size_t n) {
  size_t w = 0;
  for (size_t r = 0; r < n; ++r) {
    p[w++] = p[r];
    // Skipping r drops the 0x00, and since w never passes r, the copy never overwrites a byte that
    // is still to be read.
    if (p[r] == 0xFF && r + 1 < n && p[r + 1] == 0x00) ++r;
  }
  return w;
}

}  // namespace xan
