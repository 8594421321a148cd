#pragma once
// Forward reading of a byte range in large chunks, so that walking the
// frames of a whole file costs one read call per chunk, never one per frame.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "xanalyze/byte_source.h"

namespace xan {

class StreamReader {
 public:
  // Reads are limited to [0, end). The chunk buffer belongs to the caller so
  // that one allocation serves every file an instance sees.
  StreamReader(ByteSource& src, uint64_t end, std::vector<uint8_t>& chunk)
      : src_(src), end_(end), chunk_(chunk) {}

  // At least n bytes at offset, and as many more as are at hand (`available`
  // tells how many). nullptr when fewer than n bytes exist before the end
  // or the read fails. The pointer stays valid until the next call.
  const uint8_t* at(uint64_t offset, size_t n, size_t* available = nullptr);

  uint64_t end() const { return end_; }
  uint64_t next_data(uint64_t offset) { return std::min(end_, src_.next_data(offset)); }

  // How much a miss reads at once: large while walking, small for a probe.
  void set_read_ahead(size_t bytes) { read_ahead_ = bytes; }

  static constexpr size_t kWalkChunk = 256 * 1024;

 private:
  ByteSource& src_;
  uint64_t end_;
  std::vector<uint8_t>& chunk_;
  uint64_t chunk_offset_ = 0;
  size_t chunk_size_ = 0;
  size_t read_ahead_ = kWalkChunk;
};

}  // namespace xan
