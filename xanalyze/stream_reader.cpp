/*
 * Serves byte ranges below end_ from one of three places: the last chunk read, the source's
 * in-memory view, or a fresh read of at least read_ahead_ bytes into the caller's buffer, which
 * then becomes the new chunk.
 */
#include "xanalyze/stream_reader.h"

#include <algorithm>

namespace xan {

const uint8_t* StreamReader::at(uint64_t offset, size_t n, size_t* available) {
  // Written as n > end_ - offset so that offset + n cannot overflow.
  if (offset > end_ || n > end_ - offset) return nullptr;
  const uint64_t left = end_ - offset;

  if (offset >= chunk_offset_ && offset + n <= chunk_offset_ + chunk_size_) {
    if (available) *available = static_cast<size_t>(chunk_offset_ + chunk_size_ - offset);
    return chunk_.data() + (offset - chunk_offset_);
  }

  // The source's in-memory bytes first (a file's head and tail).
  std::span<const uint8_t> direct = src_.view(offset, n);
  if (direct.size() >= n) {
    if (available) *available = static_cast<size_t>(std::min<uint64_t>(direct.size(), left));
    return direct.data();
  }

  const size_t wanted = static_cast<size_t>(std::min<uint64_t>(left, std::max(n, read_ahead_)));
  if (chunk_.size() < wanted) chunk_.resize(std::max(wanted, kWalkChunk));
  const size_t got = src_.read_at(offset, chunk_.data(), wanted);
  chunk_offset_ = offset;
  chunk_size_ = got;
  // A short read still records the chunk, so later calls that fit inside its bytes can use it.
  if (got < n) return nullptr;
  if (available) *available = got;
  return chunk_.data();
}

}  // namespace xan
