#include "xanalyze/tags/body_reader.h"

#include <algorithm>

namespace xan {

bool BodyReader::raw_next(uint8_t& b) {
  if (buf_at_ == buf_len_) {
    if (pos_ >= end_) return false;
    size_t want = static_cast<size_t>(std::min<uint64_t>(sizeof buf_, end_ - pos_));
    size_t got = src_.read_at(pos_, buf_, want);
    if (got == 0) return false;
    pos_ += got;
    buf_at_ = 0;
    buf_len_ = got;
  }
  b = buf_[buf_at_++];
  return true;
}

bool BodyReader::next(uint8_t& b) {
  if (!raw_next(b)) return false;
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
    uint8_t b;
    for (uint64_t i = 0; i < n; ++i)
      if (!next(b)) return false;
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
    if (p[r] == 0xFF && r + 1 < n && p[r + 1] == 0x00) ++r;
  }
  return w;
}

}  // namespace xan
