#pragma once
// A byte source of several GiB that holds real bytes only at its head and
// its tail and reads zeros everywhere else, as a sparse file does: size
// fields that drive loops show up in the bytes read and the calls made.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>

#include "xanalyze/byte_source.h"

namespace kav::test {

class GiantSource final : public xan::ByteSource {
 public:
  // `holes_known`: the source tells where its zeros are, as a sparse file's
  // file system does.
  GiantSource(uint64_t size, std::span<const uint8_t> head, std::span<const uint8_t> tail,
              bool holes_known = true)
      : size_(std::max<uint64_t>(size, head.size() + tail.size())),
        head_(head),
        tail_(tail),
        holes_known_(holes_known) {}

  uint64_t size() const override { return size_; }

  size_t read_at(uint64_t offset, void* out, size_t n) override {
    ++reads;
    if (offset >= size_) return 0;
    n = static_cast<size_t>(std::min<uint64_t>(n, size_ - offset));
    bytes_read += n;
    auto* o = static_cast<uint8_t*>(out);
    std::memset(o, 0, n);
    copy_part(head_, 0, offset, o, n);
    copy_part(tail_, size_ - tail_.size(), offset, o, n);
    return n;
  }

  uint64_t next_data(uint64_t offset) override {
    if (!holes_known_ || offset < head_.size()) return offset;
    return std::max(offset, size_ - tail_.size());
  }

  uint64_t bytes_read = 0;
  uint64_t reads = 0;

 private:
  static void copy_part(std::span<const uint8_t> part, uint64_t at, uint64_t offset, uint8_t* out,
                        size_t n) {
    const uint64_t from = std::max(at, offset);
    const uint64_t to = std::min(at + part.size(), offset + n);
    if (from < to)
      std::memcpy(out + (from - offset), part.data() + (from - at), static_cast<size_t>(to - from));
  }

  uint64_t size_;
  std::span<const uint8_t> head_, tail_;
  bool holes_known_;
};

}  // namespace kav::test
