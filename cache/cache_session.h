#pragma once
// The cache of analyses during one search of one root. The walk fetches each
// folder's entries as it enters it (one range read per folder, so memory
// holds only the folders in flight); the workers believe or replace them;
// the new entries are written in batches, inside transactions, by a thread
// of its own, so neither the walk nor a worker waits for the disk. A search
// that ends without being stopped removes the entries below its root that it
// did not meet.
//
// Whatever goes wrong with the file, the search goes on as without a cache:
// another program's lock stops the writing in silence; anything else also
// stops the reading, and is told once (problem()).

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "cache/cache_db.h"
#include "cache/cache_entry.h"
#include "cache/medium.h"

namespace kav {

class CacheSession;

// One folder's entries as the walk found them on entering it.
class CachedFolder {
 public:
  CachedFolder(CacheSession& session, std::string path, std::vector<CacheEntry> entries,
               dev_t device, uint64_t medium);
  // Hands the names no worker asked for to the session, for pruning.
  ~CachedFolder();
  CachedFolder(const CachedFolder&) = delete;
  CachedFolder& operator=(const CachedFolder&) = delete;

  const std::string& path() const { return path_; }
  // The entry of `name`, if any; marks it as met. Any thread.
  const CacheEntry* meet(std::string_view name) const;
  // The medium of a file of this folder, by the device its stat gave; 0
  // for a file on another device than its folder (a file mounted over).
  uint64_t medium_of(dev_t device) const { return device == device_ ? medium_ : 0; }

 private:
  CacheSession& session_;
  const std::string path_;
  const std::vector<CacheEntry> entries_;  // by name, byte order
  std::unique_ptr<std::atomic<bool>[]> met_;
  const dev_t device_;
  const uint64_t medium_;
};

// Which of the files below the root a search would have met: what it did
// not meet is pruned only where it would have.
struct SearchReach {
  // A folder, by its path below the root ("" for the root itself).
  std::function<bool(std::string_view relative_folder)> folder;
  std::function<bool(std::string_view name)> file;
  // The trees (by their paths below the root) in which gone folders may
  // be; unset: the root's. A search of a few folders lists the folders the
  // cache holds below those alone, not below the root, so that its cost
  // does not grow with the rest of the cache.
  std::optional<std::vector<std::string>> trees;
};

class CacheSession {
 public:
  // Null when the file cannot be used; problem then says why ("PATH: reason"),
  // or is empty when another program's lock was all that stood in the way.
  // root: the searched folder's absolute path without "." or ".." parts.
  // medium_of: how the medium of a device is found, once per device.
  static std::unique_ptr<CacheSession> start(const std::string& file, const std::string& root,
                                             uint32_t result_version, std::string& problem,
                                             MediumOf medium_of = medium_identity);
  ~CacheSession();  // finishes as a stopped search, if finish() was not called
  CacheSession(const CacheSession&) = delete;
  CacheSession& operator=(const CacheSession&) = delete;

  const std::string& root() const { return root_; }
  // Once `after` has passed while the search still runs, counts on a thread
  // and connection of its own the files the cache holds below the root that
  // a search of these options would meet again: an estimate of the search's
  // length, which a short search never pays for. known() gives it from
  // then on; 0 before, or when the cache knows none.
  void count_known_after(std::chrono::milliseconds after, bool subfolders, bool only_mp3);
  uint64_t known() const { return known_.load(std::memory_order_relaxed); }
  uint32_t result_version() const { return result_version_; }

  // On entering a folder, by absolute path; on the walk's thread.
  std::shared_ptr<const CachedFolder> enter(const std::string& folder);

  // A file's new analysis (none: refused) and the check of its frames, when
  // one was made, looked at no earlier than the search's start. Never waits
  // for the disk. Any thread.
  void store(const std::string& folder, std::string name, const FileCheck& check,
             std::optional<Analysis> analysis, CheckRef checked = nullptr);

  // After the last file: writes what is left and, for a complete search,
  // prunes; then closes. Every CachedFolder must be gone by now.
  void finish(bool complete, const SearchReach& reach);

  // "PATH: reason" when the cache stopped being used; "" otherwise.
  std::string problem() const;

 private:
  friend class CachedFolder;
  struct Pending {
    std::string folder;
    CacheEntry entry;
  };
  CacheSession(std::string file, std::string root, uint32_t version, MediumOf medium_of,
               std::unique_ptr<CacheDb> reader);
  void unmet(const std::string& folder, std::vector<std::string> names);
  void note(const CacheDb& db);  // a failure of either connection
  void note(CacheFault fault, const std::string& why);
  // Opens the writing thread's connection when first needed; false (told)
  // when it cannot be opened.
  bool writer_open();
  void write_thread();
  bool write_batch(std::vector<Pending>& batch);
  void prune();
  void stop_counting();

  const std::string file_;
  const std::string root_;
  const uint32_t result_version_;
  const int64_t started_ns_;
  const MediumOf medium_of_;
  std::vector<std::pair<dev_t, uint64_t>> media_;  // each device's medium; the walk's thread
  std::unique_ptr<CacheDb> reader_;  // the walk's
  std::unique_ptr<CacheDb> writer_;  // the writing thread's, once it has something to write

  mutable std::mutex lock_;
  std::condition_variable wake_;
  std::vector<Pending> pending_;
  std::vector<std::pair<std::string, std::vector<std::string>>> unmet_;  // folder, names
  std::vector<std::string> entered_;  // folders the walk entered
  bool finishing_ = false;
  bool complete_ = false;
  const SearchReach* reach_ = nullptr;
  std::atomic<bool> reading_{true};   // off once the file failed, or with nothing stored under the root
  std::atomic<bool> writing_{true};   // off once the file failed or was locked
  bool broken_ = false;               // set the default file aside when done
  bool stored_before_ = true;         // entries under the root when the search began
  std::string problem_;
  std::thread writer_thread_;
  std::condition_variable counter_wake_;
  bool counting_stopped_ = false;
  std::atomic<uint64_t> known_{0};
  std::thread counter_thread_;
};

}  // namespace kav
