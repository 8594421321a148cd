#pragma once
// Watching the folders of a search for changes (inotify): which folders can
// be watched, and what the events mean to the search. Folders it cannot
// watch (over the limit on watches, or on a file system that does not
// report changes made elsewhere) are handed back to be looked at again on a
// timer instead. No thread and no timer of its own: the caller waits on
// fd() and reads what came.
//
// A root that went is waited for: its nearest remaining ancestor is watched
// for the names that lead back to it, and the mount table for a disk
// mounted again (both only while it is gone, and both events: no timer).

#include <atomic>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "catalogue/walk_rules.h"

namespace kav {

struct WatchOptions {
  WalkOptions walk;
  // Most watches this process may hold; 0: the system's per-user limit
  // (/proc/sys/fs/inotify/max_user_watches).
  uint64_t max_watches = 0;
  // Whether a folder lies on a file system that does not report changes
  // made elsewhere; unset: its kind by statfs (NFS, SMB/CIFS, FUSE).
  std::function<bool(const std::string& folder)> remote;
  // Folders whose entries changed at or after this time (nanoseconds since
  // the epoch; 0: none asked) are told: what changed between the search and
  // the watch would otherwise go unseen.
  int64_t changed_since_ns = 0;
  // Set: the walk ends early, leaving the rest unwatched, once it is true
  // (the watch is being dropped).
  const std::atomic<bool>* stop = nullptr;
};

// The kind of the file system of a folder when it does not report changes
// made elsewhere ("NFS", "SMB", "FUSE"...); "" when it does, or is unknown.
std::string remote_file_system(const std::string& folder);

// Taken when a search begins, for changed_since_ns: now, less a second for
// the coarse clock file systems date changes with.
int64_t changes_seen_from();

// The system's limit on watches per user; 0 when it cannot be read.
uint64_t system_watch_limit();

// What add_tree could not watch.
struct WatchReport {
  size_t watched = 0;  // folders now watched, in all
  size_t over_limit = 0;  // folders left unwatched for want of watches
  uint64_t limit = 0;     // the limit on watches that applied
  std::vector<std::string> remote;  // tops of trees on a file system that does not report
  std::string remote_kind;          // the first of them's kind
  std::vector<std::string> over;    // folders over the limit
  std::vector<std::string> changed;  // folders changed since changed_since_ns
};

// What cannot be followed as it happens, in words, one sentence each (no
// capital, no full stop): the window's status line and the list tool's
// standard error say the same. Nothing when all is watched.
std::vector<std::string> watch_limit_texts(const WatchReport& report, int recheck_seconds);
// A followed folder that can no longer be read.
std::string unreadable_folder_text(const std::string& folder, int error);

// What a change means to the search.
struct FolderEvent {
  enum class Kind {
    file,       // the entry `name` of `folder` changed; `size` now, -1 when gone
    tree,       // `folder` came, went or moved: its tree is searched again
    overflow,   // events were lost: the whole tree is searched again
    root_gone,  // the watched root went (deleted, moved or unmounted)
    root_back,  // the root that went is there again: watch it with add_tree
  };
  Kind kind;
  std::string folder;
  std::string name;
  int64_t size = -1;
};

class FolderWatch {
 public:
  FolderWatch();
  ~FolderWatch();
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  // Ready when something may have come; -1 when the system gives no
  // watcher, and error() says why.
  int fd() const { return wait_fd_; }
  int error() const { return error_; }

  // The first tree watched is the root: its going is told as root_gone.
  // Watches `folder` and the folders below it the search enters, each once;
  // nothing while the root is gone.
  WatchReport add_tree(const std::string& folder, const WatchOptions& options);
  // Between root_gone and root_back.
  bool root_waited_for() const { return waiting_; }
  // Stops watching a folder and everything below it (it went or moved away).
  void remove_tree(const std::string& folder);

  // What is waiting (up to 64 KiB of events: fd() stays ready
  // while more wait), without waiting; nothing when nothing came.
  std::vector<FolderEvent> read_events();

  size_t watch_count() const { return paths_.size(); }

 private:
  void translate(int wd, uint32_t mask, const std::string& name, std::vector<FolderEvent>& out);
  void wait_for_root(bool unmounted, std::vector<FolderEvent>& out);
  void look_for_root(std::vector<FolderEvent>& out);
  void stop_waiting();

  int fd_ = -1;       // inotify
  int wait_fd_ = -1;  // epoll: inotify, and the mount table while the root is gone
  int error_ = 0;
  std::string root_;
  int root_wd_ = -1;
  WatchOptions options_;
  uint64_t limit_ = 0;
  bool rooted_ = false;  // root_ is known: the first tree was added
  std::unordered_map<int, std::string> paths_;  // watch → folder, as the walk names it
  // While the root is gone.
  bool waiting_ = false;
  int ancestor_wd_ = -1;  // the nearest folder above the root that is there
  int mounts_fd_ = -1;    // /proc/self/mountinfo, ready at each change of mounts
  // After an unmount, the folder the disk was mounted on, which is not the
  // root come back.
  std::pair<uint64_t, uint64_t> mount_point_{0, 0};
};

}  // namespace kav
