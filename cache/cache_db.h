#pragma once
// The cache file's layout and the statements the search needs, on one SQLite
// connection. A connection serves one thread at a time; the search keeps one
// for reading on its walk and one for writing on a thread of its own.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cache/cache_entry.h"

struct sqlite3;
struct sqlite3_stmt;

namespace kav {

// What a failed call says about the cache.
enum class CacheFault {
  none,
  busy,    // another program holds the lock: go on without writing, say nothing
  broken,  // not a readable database of ours: the default file is set aside
  other,   // unreadable, read-only, full, newer layout...: leave it, say so
};

class CacheDb {
 public:
  // Opens the file, making it or its layout when it holds none. On failure
  // null, with fault and problem (the reason, without the path) set.
  static std::unique_ptr<CacheDb> open(const std::string& file, CacheFault& fault,
                                       std::string& problem);
  ~CacheDb();
  CacheDb(const CacheDb&) = delete;
  CacheDb& operator=(const CacheDb&) = delete;

  // The entries of one folder (by its absolute path), in byte order of
  // their names. False on a failure (see fault()).
  bool read_folder(const std::string& folder, std::vector<CacheEntry>& out);

  // Writing, always inside begin() ... commit().
  bool begin();
  bool put(const std::string& folder, const CacheEntry& entry);
  bool remove(const std::string& folder, const std::string& name);
  bool remove_folder(const std::string& folder);
  bool commit();
  void rollback();

  // The folders below root (root itself included) that hold entries, one
  // index seek each; at most `most` of them.
  bool folders_under(const std::string& root, std::vector<std::string>& out,
                     size_t most = SIZE_MAX);

  // How many entries lie below root: in root's own folder and, with
  // subfolders, in every folder below it; with only_mp3 only those whose
  // names end in ".mp3" (in any ASCII case). An index range each. False on a
  // failure.
  bool count_under(const std::string& root, bool subfolders, bool only_mp3, uint64_t& out);

  CacheFault fault() const { return fault_; }
  const std::string& problem() const { return problem_; }

 private:
  CacheDb() = default;
  bool fail(int code);
  sqlite3_stmt* prepared(int which, const char* sql);

  sqlite3* db_ = nullptr;
  std::vector<sqlite3_stmt*> statements_;
  CacheFault fault_ = CacheFault::none;
  std::string problem_;
};

// Renames a broken cache file (with its journal) out of the way, so that the
// next search makes a new one; its name when done, else "".
std::string set_aside(const std::string& file);

}  // namespace kav
