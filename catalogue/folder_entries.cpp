#include "catalogue/folder_entries.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>

#include "common/ascii.h"

namespace kav {
namespace {

unsigned char folded(char c) { return static_cast<unsigned char>(ascii_lower(c)); }

}  // namespace

bool name_before(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const unsigned char x = folded(a[i]);
    const unsigned char y = folded(b[i]);
    if (x != y) return x < y;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

std::vector<FolderEntry> read_folder(int dirfd, bool* complete) {
  std::vector<FolderEntry> entries;
  if (complete) *complete = false;
  // Straight from the kernel: a directory stream would cost a copy of the
  // descriptor and a rewind per folder, a tenth of a whole walk.
  alignas(dirent64) char buffer[32768];
  if (lseek(dirfd, 0, SEEK_SET) != 0) return entries;
  for (;;) {
    const ssize_t n = getdents64(dirfd, buffer, sizeof buffer);
    if (n < 0) {
      entries.clear();  // a folder that cannot be read is not half listed
      return entries;
    }
    if (n == 0) break;
    for (ssize_t at = 0; at < n;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
      at += entry->d_reclen;
      const std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      entries.push_back({std::string(name), entry->d_type});
    }
  }
  std::sort(entries.begin(), entries.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return name_before(a.name, b.name); });
  if (complete) *complete = true;
  return entries;
}

}  // namespace kav
