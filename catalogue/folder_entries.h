#pragma once
// One folder's entries, in the order the walk takes them.

#include <string>
#include <string_view>
#include <vector>

namespace kav {

struct FolderEntry {
  std::string name;   // bytes as the file system holds them
  unsigned char type;  // dirent d_type: DT_DIR, DT_REG, DT_LNK, DT_UNKNOWN...
};

// Name order ignoring ASCII case; names equal but for case in byte order,
// so "Rock" comes before "rock" on every machine.
bool name_before(std::string_view a, std::string_view b);

// The entries of the open folder dirfd, less "." and "..", in name order.
// dirfd stays open. Empty when it cannot be read; *complete (when given)
// then says false, so that an empty folder and an unreadable one differ.
std::vector<FolderEntry> read_folder(int dirfd, bool* complete = nullptr);

}  // namespace kav
