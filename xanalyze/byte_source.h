#pragma once
// Where the analyzer's parts get a file's bytes from: the real file (with its
// head and tail kept in memory) or, in tests, a buffer.

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

namespace xan {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual uint64_t size() const = 0;
  // Reads up to n bytes at offset into out; returns how many were read,
  // fewer only at the end of the data or on a read error.
  virtual size_t read_at(uint64_t offset, void* out, size_t n) = 0;
  // The bytes from offset on without a copy, when the source already holds at
  // least n of them in memory (it may hand more: all it holds from there);
  // an empty span otherwise (then use read_at).
  virtual std::span<const uint8_t> view(uint64_t offset, size_t n) {
    (void)offset;
    (void)n;
    return {};
  }
  // The first offset from `offset` on that may hold data other than zeros:
  // past the holes of a sparse file, where the source knows them; else
  // offset itself.
  virtual uint64_t next_data(uint64_t offset) { return offset; }
};

class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  uint64_t size() const override { return bytes_.size(); }
  size_t read_at(uint64_t offset, void* out, size_t n) override {
    if (offset >= bytes_.size()) return 0;
    size_t k = static_cast<size_t>(std::min<uint64_t>(n, bytes_.size() - offset));
    std::memcpy(out, bytes_.data() + offset, k);
    return k;
  }
  std::span<const uint8_t> view(uint64_t offset, size_t n) override {
    if (offset > bytes_.size() || n > bytes_.size() - offset) return {};
    return bytes_.subspan(static_cast<size_t>(offset));
  }

 private:
  std::span<const uint8_t> bytes_;
};

}  // namespace xan
