#include "catalogue/folder_entries.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

namespace kav {
namespace {

unsigned char folded(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u + 32) : u;
}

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

std::vector<FolderEntry> read_folder(int dirfd) {
  std::vector<FolderEntry> entries;
  // The stream owns the descriptor it is given, so it gets a copy; the copy
  // shares the position, hence the rewind.
  const int own = fcntl(dirfd, F_DUPFD_CLOEXEC, 0);
  if (own < 0) return entries;
  DIR* dir = fdopendir(own);
  if (!dir) {
    close(own);
    return entries;
  }
  rewinddir(dir);
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    entries.push_back({std::string(name), entry->d_type});
  }
  closedir(dir);
  std::sort(entries.begin(), entries.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return name_before(a.name, b.name); });
  return entries;
}

}  // namespace kav
