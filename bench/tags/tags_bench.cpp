// Tag reading over every .mp3 below KAV_CORPUS (a library bench/make-library makes),
// warm cache. Each iteration is one pass over all files; items are files,
// per second of wall time (the reading is mostly system time).
//
//   floor        open, read the first 64 KiB and the last 128 bytes, close
//   ours_pread   locate_tags + read_tags, every read a pread
//   ours_buffer  the same from a 64 KiB head and 4 KiB tail read up front,
//                as the analyzer holds them
//   taglib       TagLib's MPEG::File, tags only (no audio properties)

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <filesystem>
#include <string>
#include <vector>

#include "xanalyze/tags/tags.h"

#ifdef KAV_HAVE_TAGLIB
#include <taglib/mpegfile.h>
#include <taglib/tag.h>
#endif

namespace {

// Times tag reading over every .mp3 below the corpus root, one pass over the whole sorted list per
// iteration, reported as files per second of real time. The list is built once and shared by every
// benchmark. floor only opens files and reads fixed head and tail blocks, as a baseline. ours runs
// locate_tags and then read_tags through a ByteSource adapter that is reset to each newly opened
// descriptor. The buffered adapter answers reads from its own copies of the file's first 64 KiB
// and last 4 KiB, and calls pread for anything else.
const std::vector<std::string>& corpus() {
  static const std::vector<std::string> files = [] {
    std::vector<std::string> out;
    const char* root = std::getenv("KAV_CORPUS");
    std::error_code ec;
    // Without a root the process exits with status 2 before any benchmark runs.
    if (!root || !*root) {
      std::fprintf(stderr, "tags-bench: set KAV_CORPUS to a library (bench/make-library makes one)\n");
      std::exit(2);
    }
    auto it = std::filesystem::recursive_directory_iterator(root, ec);
    // An error ends the walk quietly and keeps the files found so far.
    for (; !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      std::string ext = it->path().extension().string();
      // The extension is lowercased, so ".MP3" is listed too.
      std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
      if (ext == ".mp3" && it->is_regular_file(ec)) out.push_back(it->path().string());
    }
    // Sorting fixes the order of each pass whatever order the directories return.
    std::sort(out.begin(), out.end());
    return out;
  }();
  return files;
}

class FdSource final : public xan::ByteSource {
 public:
  void reset(int fd, uint64_t size) {
    fd_ = fd;
    size_ = size;
  }
  uint64_t size() const override { return size_; }
  size_t read_at(uint64_t offset, void* out, size_t n) override {
    // Offsets at or past the end read nothing, and a failed pread also returns 0, so callers see
    // errors as short reads.
    if (offset >= size_) return 0;
    ssize_t r = pread(fd_, out, n, static_cast<off_t>(offset));
    return r < 0 ? 0 : static_cast<size_t>(r);
  }

 private:
  int fd_ = -1;
  uint64_t size_ = 0;
};

class BufferedSource final : public xan::ByteSource {
 public:
  void reset(int fd, uint64_t size) {
    fd_ = fd;
    size_ = size;
    // A failed pread (-1) is clamped to 0, so the head holds nothing and every read falls through
    // to pread.
    head_len_ = std::max<ssize_t>(0, pread(fd, head_, sizeof head_, 0));
    // For a 10000-byte file the tail starts at 5904; files of 4096 bytes or less have their tail
    // start at 0, overlapping the head.
    tail_at_ = size > sizeof tail_ ? size - sizeof tail_ : 0;
    tail_len_ = std::max<ssize_t>(0, pread(fd, tail_, sizeof tail_, static_cast<off_t>(tail_at_)));
  }
  uint64_t size() const override { return size_; }
  size_t read_at(uint64_t offset, void* out, size_t n) override {
    if (offset >= size_) return 0;
    // The request is clipped to the end of the file: size 100, offset 90, n 64 gives n = 10.
    n = static_cast<size_t>(std::min<uint64_t>(n, size_ - offset));
    // Only a range lying wholly inside one buffer is copied; a range straddling a buffer's edge
    // goes to pread.
    if (offset + n <= head_len_) {
      std::memcpy(out, head_ + offset, n);
      return n;
    }
    if (offset >= tail_at_ && offset + n <= tail_at_ + tail_len_) {
      std::memcpy(out, tail_ + (offset - tail_at_), n);
      return n;
    }
    ssize_t r = pread(fd_, out, n, static_cast<off_t>(offset));
    return r < 0 ? 0 : static_cast<size_t>(r);
  }

 private:
  int fd_ = -1;
  uint64_t size_ = 0;
  uint8_t head_[64 * 1024];
  uint8_t tail_[4096];
  size_t head_len_ = 0;
  uint64_t tail_at_ = 0;
  size_t tail_len_ = 0;
};

uint64_t file_size(int fd) {
  struct stat st;
  // If fstat fails the size is 0, so both sources read nothing from that file.
  return fstat(fd, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

void report(benchmark::State& state) {
  // Items count every listed file, including those that failed to open.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(corpus().size()));
  state.counters["files"] = static_cast<double>(corpus().size());
}

void floor(benchmark::State& state) {
  static char head[65536];
  char tail[128];
  for (auto _ : state) {
    for (const std::string& path : corpus()) {
      int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) continue;
      uint64_t size = file_size(fd);
      benchmark::DoNotOptimize(pread(fd, head, sizeof head, 0));
      // Files of 128 bytes or less skip the tail read.
      if (size > sizeof tail)
        benchmark::DoNotOptimize(pread(fd, tail, sizeof tail, static_cast<off_t>(size - sizeof tail)));
      close(fd);
    }
  }
  report(state);
}

template <class Source>
void ours(benchmark::State& state) {
  xan::TagFields fields;
  // The buffered source holds 68 KiB of arrays, so it is made on the heap.
  auto src = std::make_unique<Source>();
  for (auto _ : state) {
    for (const std::string& path : corpus()) {
      int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) continue;
      // reset must come first: it sets the descriptor and size, and the buffered source reads its
      // head and tail here.
      src->reset(fd, file_size(fd));
      xan::TagLayout layout = xan::locate_tags(*src);
      xan::read_tags(*src, layout, fields);
      benchmark::DoNotOptimize(fields.title);
      close(fd);
    }
  }
  report(state);
}

#ifdef KAV_HAVE_TAGLIB
void taglib(benchmark::State& state) {
  for (auto _ : state) {
    for (const std::string& path : corpus()) {
      // false leaves the audio properties unread, so only tags are compared.
      TagLib::MPEG::File file(path.c_str(), false);
      if (!file.isValid()) continue;
      TagLib::Tag* tag = file.tag();
      TagLib::String title = tag->title();
      benchmark::DoNotOptimize(title);
      benchmark::DoNotOptimize(tag->artist());
      benchmark::DoNotOptimize(tag->album());
      benchmark::DoNotOptimize(tag->year());
      benchmark::DoNotOptimize(tag->comment());
      benchmark::DoNotOptimize(tag->genre());
    }
  }
  report(state);
}
BENCHMARK(taglib)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

// Real time is used because most of the reading is system time, not this process's CPU time.
BENCHMARK(floor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ours<FdSource>)->Name("ours_pread")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ours<BufferedSource>)->Name("ours_buffer")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
