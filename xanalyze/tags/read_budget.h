#pragma once
// A byte source that stops giving bytes once a budget of bytes and reads is
// spent, so that no size field in a tag, however large, makes the reading of
// a file unbounded. Bytes the source already holds in memory cost nothing.

#include <cstdint>
#include <cstring>

#include "xanalyze/byte_source.h"
#include "xanalyze/xanalyze.h"

namespace xan {

class BudgetedSource final : public ByteSource {
 public:
  explicit BudgetedSource(ByteSource& inner) : inner_(inner) {}

  uint64_t size() const override { return inner_.size(); }
  std::span<const uint8_t> view(uint64_t offset, size_t n) override { return inner_.view(offset, n); }

  // Short (as at the end of the data) once the budget is spent.
  size_t read_at(uint64_t offset, void* out, size_t n) override {
    std::span<const uint8_t> held = inner_.view(offset, n);
    if (held.size() >= n) {
      std::memcpy(out, held.data(), n);
      return n;
    }
    if (calls_left_ == 0 || bytes_left_ == 0) return 0;
    --calls_left_;
    if (n > bytes_left_) n = static_cast<size_t>(bytes_left_);
    const size_t got = inner_.read_at(offset, out, n);
    bytes_left_ -= got;
    return got;
  }

 private:
  ByteSource& inner_;
  uint64_t bytes_left_ = XANALYZE_TAG_READ_BYTES;
  uint32_t calls_left_ = XANALYZE_TAG_READ_CALLS;
};

}  // namespace xan
