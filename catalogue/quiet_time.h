#pragma once
// When a changed folder is searched again: once every file that changed in
// it has had a quiet time with no further change and its size still the
// same at the end of it, so that a file still being copied waits and a
// burst of changes is searched once. Pure bookkeeping: the clock and the
// sizes are handed in, so that it is tested without a disk or a wait.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/scan.h"

namespace kav {

using FollowClock = std::chrono::steady_clock;

inline constexpr std::chrono::milliseconds kQuietTime{1000};

// A file's size now, -1 when it is not there (or is no file).
using SizeOf = std::function<int64_t(const std::string& folder, const std::string& name)>;

class QuietTime {
 public:
  explicit QuietTime(std::chrono::milliseconds quiet = kQuietTime) : quiet_(quiet) {}

  // A change of the entry `name` of `folder` (a walked path), whose size is
  // now `size`.
  void note(const std::string& folder, const std::string& name, int64_t size,
            FollowClock::time_point now);
  // A folder that came, went or may have changed anywhere below it: its
  // whole tree is searched again.
  void note_tree(const std::string& folder, FollowClock::time_point now);

  // The scopes whose changes are all quiet, each once, and forgotten here;
  // a file whose size changed over its quiet time waits one more. A tree
  // takes in the scopes below it, and waits for them. Only the files of
  // folders quiet as a whole have their sizes looked at, and no more
  // folders are begun once `max_checks` sizes were: after a storm of
  // changes, the sizes of a hundred thousand files are not all looked at
  // in one go on the thread that waits on the watch.
  std::vector<FolderScope> take_due(FollowClock::time_point now, const SizeOf& size_of,
                                    size_t max_checks = SIZE_MAX);

  // When take_due, called at `now`, may next give something: `now` itself
  // when the last take_due left quiet folders unlooked at, else later than
  // now; none while nothing waits, so that nothing needs to wake up.
  std::optional<FollowClock::time_point> next_due(FollowClock::time_point now) const;
  bool empty() const { return folders_.empty(); }

 private:
  struct Change {
    FollowClock::time_point last;
    int64_t size = -1;
  };
  struct Folder {
    std::map<std::string, Change> files;
    std::optional<FollowClock::time_point> tree;  // the last change of the whole tree
    // The last change of anything in it, so that a storm's many files are
    // not gone through to learn when the folder is due.
    FollowClock::time_point last = FollowClock::time_point::min();
    bool quiet = false;  // as take_due found it, until the next change
  };
  bool checks_left_ = false;
  std::chrono::milliseconds quiet_;
  std::map<std::string, Folder> folders_;
};

}  // namespace kav
