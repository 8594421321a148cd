#pragma once
// A file as a ByteSource: one open per file, its head and tail read once into
// buffers that the instance keeps for every file it sees, other ranges read
// on demand.

#include <cstdint>
#include <memory>
#include <vector>

#include "xanalyze/byte_source.h"

namespace xan {

class FileSource final : public ByteSource {
 public:
  enum class OpenResult { ok, cannot_open, not_regular_file, read_error };

  static constexpr size_t kHeadBytes = 64 * 1024;
  static constexpr size_t kTailBytes = 8 * 1024;

  FileSource();
  ~FileSource() override;
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  // Closes the previous file, if any, and opens name relative to the open
  // folder dirfd (openat rules). Never blocks on a FIFO or a device:
  // anything but a regular file is refused.
  OpenResult open(int dirfd, const char* name);
  void close();

  // Whether the open file's size or times differ from those it had when it
  // was opened: it was written while it was read.
  bool changed_since_open() const;

  uint64_t size() const override { return size_; }
  size_t read_at(uint64_t offset, void* out, size_t n) override;
  std::span<const uint8_t> view(uint64_t offset, size_t n) override;
  uint64_t next_data(uint64_t offset) override;

 private:
  size_t pread_full(uint64_t offset, uint8_t* out, size_t n);

  int fd_ = -1;
  uint64_t size_ = 0;
  int64_t mtime_ns_ = 0, ctime_ns_ = 0;
  std::unique_ptr<uint8_t[]> head_;  // kHeadBytes
  std::unique_ptr<uint8_t[]> tail_;  // kTailBytes
  size_t head_len_ = 0;
  uint64_t tail_offset_ = 0;
  size_t tail_len_ = 0;
  bool told_sequential_ = false;
};

}  // namespace xan
