#pragma once
// A byte source of several GiB that holds real bytes only in a few places
// (its head, its tail, or wherever a test puts them) and reads zeros
// everywhere else, as a sparse file does: size fields that drive loops show
// up in the bytes read and the reads made.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "xanalyze/byte_source.h"

namespace kav::test {

class GiantSource final : public xan::ByteSource {
 public:
  struct Part {
    uint64_t at;
    std::span<const uint8_t> bytes;
  };

  // `holes_known`: the source tells where its zeros are, as a sparse file's
  // file system does.
  GiantSource(uint64_t size, std::vector<Part> parts, bool holes_known = true)
      : size_(size), parts_(std::move(parts)), holes_known_(holes_known) {
    for (const Part& p : parts_) size_ = std::max<uint64_t>(size_, p.at + p.bytes.size());
  }
  GiantSource(uint64_t size, std::span<const uint8_t> head, std::span<const uint8_t> tail,
              bool holes_known = true)
      : GiantSource(size, {{0, head}, {std::max<uint64_t>(size, head.size() + tail.size()) - tail.size(), tail}},
                    holes_known) {}

  uint64_t size() const override { return size_; }

  size_t read_at(uint64_t offset, void* out, size_t n) override {
    ++reads;
    if (offset >= size_) return 0;
    n = static_cast<size_t>(std::min<uint64_t>(n, size_ - offset));
    bytes_read += n;
    auto* o = static_cast<uint8_t*>(out);
    std::memset(o, 0, n);
    for (const Part& p : parts_) {
      const uint64_t from = std::max(p.at, offset);
      const uint64_t to = std::min(p.at + p.bytes.size(), offset + n);
      if (from < to)
        std::memcpy(o + (from - offset), p.bytes.data() + (from - p.at), static_cast<size_t>(to - from));
    }
    return n;
  }

  uint64_t next_data(uint64_t offset) override {
    if (!holes_known_) return offset;
    uint64_t next = size_;
    for (const Part& p : parts_) {
      if (offset < p.at + p.bytes.size()) next = std::min(next, std::max(offset, p.at));
    }
    return next;
  }

  uint64_t bytes_read = 0;
  uint64_t reads = 0;

 private:
  uint64_t size_;
  std::vector<Part> parts_;
  bool holes_known_;
};

}  // namespace kav::test
