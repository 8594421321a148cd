#include "xanalyze/file_source.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace xan {
namespace {

int64_t ns_of(const timespec& t) { return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; }

}  // namespace

// Left unfilled: zeroing them would touch every page of each instance's
// buffers before any file needs them (a search of an empty folder made
// four instances for nothing).
FileSource::FileSource()
    : head_(std::make_unique_for_overwrite<uint8_t[]>(kHeadBytes)),
      tail_(std::make_unique_for_overwrite<uint8_t[]>(kTailBytes)) {}

FileSource::~FileSource() { close(); }

void FileSource::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  size_ = 0;
  head_len_ = 0;
  tail_offset_ = 0;
  tail_len_ = 0;
  told_sequential_ = false;
}

FileSource::OpenResult FileSource::open(int dirfd, const char* name) {
  close();
  // O_NONBLOCK: opening a FIFO for reading must not wait for a writer.
  fd_ = ::openat(dirfd, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd_ < 0) return OpenResult::cannot_open;
  struct stat st;
  if (fstat(fd_, &st) != 0) {
    close();
    return OpenResult::cannot_open;
  }
  if (!S_ISREG(st.st_mode)) {
    close();
    return OpenResult::not_regular_file;
  }
  size_ = static_cast<uint64_t>(st.st_size);
  mtime_ns_ = ns_of(st.st_mtim);
  ctime_ns_ = ns_of(st.st_ctim);
  // Ask for the tail while the head is being read: on a cold disk both
  // reads are then in flight at once instead of one after the other.
  if (size_ > kHeadBytes)
    posix_fadvise(fd_, static_cast<off_t>(size_ - std::min<uint64_t>(size_, kTailBytes)),
                  static_cast<off_t>(kTailBytes), POSIX_FADV_WILLNEED);

  const size_t head_want = static_cast<size_t>(std::min<uint64_t>(size_, kHeadBytes));
  head_len_ = pread_full(0, head_.get(), head_want);
  if (head_len_ < head_want) {
    close();
    return OpenResult::read_error;
  }
  if (size_ > head_len_) {
    tail_offset_ = std::max<uint64_t>(head_len_, size_ - kTailBytes);
    const size_t tail_want = static_cast<size_t>(size_ - tail_offset_);
    tail_len_ = pread_full(tail_offset_, tail_.get(), tail_want);
    if (tail_len_ < tail_want) {
      close();
      return OpenResult::read_error;
    }
  } else {
    tail_offset_ = size_;
  }
  return OpenResult::ok;
}

size_t FileSource::pread_full(uint64_t offset, uint8_t* out, size_t n) {
  size_t done = 0;
  while (done < n) {
    const ssize_t got = ::pread(fd_, out + done, n - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}

bool FileSource::changed_since_open() const {
  struct stat st;
  if (fd_ < 0 || fstat(fd_, &st) != 0) return true;
  return static_cast<uint64_t>(st.st_size) != size_ || ns_of(st.st_mtim) != mtime_ns_ ||
         ns_of(st.st_ctim) != ctime_ns_;
}

std::span<const uint8_t> FileSource::view(uint64_t offset, size_t n) {
  if (offset <= head_len_ && n <= head_len_ - offset)
    return {head_.get() + offset, head_len_ - static_cast<size_t>(offset)};
  if (offset >= tail_offset_ && offset - tail_offset_ <= tail_len_ &&
      n <= tail_len_ - (offset - tail_offset_)) {
    const size_t at = static_cast<size_t>(offset - tail_offset_);
    return {tail_.get() + at, tail_len_ - at};
  }
  return {};
}

uint64_t FileSource::next_data(uint64_t offset) {
  if (fd_ < 0 || offset >= size_) return offset;
  const off_t data = ::lseek(fd_, static_cast<off_t>(offset), SEEK_DATA);
  if (data >= 0) return std::max<uint64_t>(offset, static_cast<uint64_t>(data));
  // No data after offset: all the rest is a hole. Any other failure (a file
  // system that cannot tell) leaves the bytes to be read.
  return errno == ENXIO ? size_ : offset;
}

size_t FileSource::read_at(uint64_t offset, void* out, size_t n) {
  if (offset >= size_) return 0;
  n = static_cast<size_t>(std::min<uint64_t>(n, size_ - offset));
  std::span<const uint8_t> held = view(offset, n);
  if (held.size() >= n) {
    std::memcpy(out, held.data(), n);
    return n;
  }
  if (fd_ < 0) return 0;
  if (!told_sequential_) {
    // Reads beyond the head and tail are frame walks, which go through the
    // file in order: let the kernel read ahead further.
    posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
    told_sequential_ = true;
  }
  return pread_full(offset, static_cast<uint8_t*>(out), n);
}

}  // namespace xan
