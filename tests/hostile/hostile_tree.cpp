/*
 * Builds a music folder under a temporary tree that mixes real MPEG streams with links, special
 * files, odd names, very deep and very long paths and a sparse 2 GiB file. Each stream that a scan
 * should list is recorded in `listed` with its size and the seconds the real analyzer gives it
 * alone. total_bytes and total_seconds sum those records, so tests can compare a scan's totals
 * against them.
 */
#include "tests/hostile/hostile_tree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include "xanalyze/xanalyze.h"

namespace kav::test {
namespace {

namespace fs = std::filesystem;

void must(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(what);
}

}  // namespace

// Returns 0 if the handle cannot be made, the file is refused, or it lasts 1000 ms or less.
// Otherwise it returns whole seconds, cut down: 2599 ms gives 2.
uint64_t analyzer_seconds(const std::string& path) {
  xanalyzer_handle h = 0;
  if (xanalyzer_new(&h) != XANALYZE_OK) return 0;
  xanalyze_record r{};
  const int32_t status = xanalyzer_process_file(h, path.c_str(), &r, 0, 0, 4);
  xanalyzer_delete(h);
  if (status != XANALYZE_OK || !r.valid || r.duration_ms <= 1000) return 0;
  return r.duration_ms / 1000;
}

Bytes stream_file(uint32_t frames, const std::string& title) {
  StreamShape shape;
  shape.frames = frames;
  return join({make_stream(shape), id3v1_tag({title, "Artist", "", "", "", ""}, 17)});
}

void write_sparse_file(const std::string& path, SparseHead head) {
  StreamShape shape;
  shape.frames = 40;
  if (head == SparseHead::counted) {
    shape.info = StreamShape::Info::xing;
    // The information frame claims the whole file but the 128-byte tag as frames. (2^31 − 128) /
    // 418 = 5 137 520 frames, with the fraction dropped.
    shape.info_bytes = uint32_t(kSparseBytes - 128);
    shape.info_frames = uint32_t((kSparseBytes - 128) / 418);  // 128 kbit/s frames
  }
  must(write_file(path, head == SparseHead::nothing ? Bytes{} : make_stream(shape)),
       "write sparse head");
  const Bytes tail = id3v1_tag({"Sparse", "Hole", "", "", "", ""}, 17);
  // The file is opened without O_TRUNC, so the head just written stays. Writing the tag at offset
  // 2 GiB minus its size extends the file and leaves a hole between the head and the tag.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  must(fd >= 0, "open sparse");
  const bool ok = ::pwrite(fd, tail.data(), tail.size(), off_t(kSparseBytes - tail.size())) ==
                  ssize_t(tail.size());
  ::close(fd);
  must(ok, "write sparse tail");
}

HostileTree::HostileTree() : root(dir.root() + "/music") {
  auto add = [&](const std::string& folder, const std::string& name, const Bytes& bytes) {
    const fs::path where = folder.empty() ? fs::path(root) : fs::path(root) / folder;
    fs::create_directories(where);
    must(write_file((where / name).string(), bytes), "write stream");
    // Each added file is judged by the real analyzer right after it is written.
    listed.push_back({folder, name, bytes.size(), analyzer_seconds((where / name).string())});
  };

  add("", "a.mp3", stream_file(200, "A"));
  // The literal is split after \xff because a following 'a' would otherwise be read as part of the
  // hex escape.
  add("caf\xe9", "n\xff" "ame.mp3", stream_file(120, "Latin-1 names"));

  // Links back into the tree and to its root end the walk there.
  fs::create_directories(fs::path(root) / "sub");
  fs::create_directory_symlink(root, fs::path(root) / "sub" / "to_root");
  // The relative target "../sub" resolves from inside sub back to sub itself.
  fs::create_directory_symlink("../sub", fs::path(root) / "sub" / "loop");
  add("sub", "b.mp3", stream_file(90, "B"));

  // Not files to read: each must be passed over without blocking.
  must(::mkfifo((root + "/fifo.mp3").c_str(), 0644) == 0, "mkfifo");
  fs::create_symlink("/dev/zero", fs::path(root) / "zero.mp3");
  ::mknod((root + "/null.mp3").c_str(), S_IFCHR | 0644, makedev(1, 3));  // where allowed
  must(write_file(root + "/empty.mp3", {}), "write empty");

  std::string deep = "deep";
  // "deep" plus 199 "/d" parts makes 200 levels.
  for (int level = 1; level < 200; ++level) deep += "/d";
  add(deep, "bottom.mp3", stream_file(80, "Deep"));

  std::string longer = "long";
  while (root.size() + longer.size() < 3000) longer += "/" + std::string(240, 'p');
  add(longer, "far.mp3", stream_file(70, "Far"));

  write_sparse_file(root + "/sparse.mp3", SparseHead::counted);
  // The sparse file is recorded here directly with its full 2 GiB size, since it is not written
  // through `add`.
  listed.push_back({"", "sparse.mp3", kSparseBytes, analyzer_seconds(root + "/sparse.mp3")});
}

uint64_t HostileTree::total_bytes() const {
  uint64_t sum = 0;
  for (const ListedFile& f : listed) sum += f.bytes;
  return sum;
}

uint64_t HostileTree::total_seconds() const {
  uint64_t sum = 0;
  for (const ListedFile& f : listed) sum += f.seconds;
  return sum;
}

}  // namespace kav::test
