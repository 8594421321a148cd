#include "catalogue/quiet_time.h"

#include <algorithm>

namespace kav {

void QuietTime::note(const std::string& folder, const std::string& name, int64_t size,
                     FollowClock::time_point now) {
  Folder& changed = folders_[folder];
  Change& change = changed.files[name];
  change.last = now;
  change.size = size;
  changed.last = std::max(changed.last, now);
  changed.quiet = false;
}

void QuietTime::note_tree(const std::string& folder, FollowClock::time_point now) {
  Folder& changed = folders_[folder];
  changed.tree = now;
  changed.last = std::max(changed.last, now);
  changed.quiet = false;
}

std::vector<FolderScope> QuietTime::take_due(FollowClock::time_point now, const SizeOf& size_of,
                                             size_t max_checks) {
  // First each folder on its own: quiet when every change in it is.
  size_t checks = 0;
  checks_left_ = false;
  for (auto& [path, folder] : folders_) {
    // Found quiet before and not changed since (a change is noted, which
    // ends it): it is not looked at again. A tree over a storm's folders
    // waits for them all, and were they all looked at again at each turn,
    // a turn's share of sizes would never reach past the first ones.
    if (folder.quiet) continue;
    if (now - folder.last < quiet_) continue;
    if (checks >= max_checks) {
      checks_left_ = true;
      continue;
    }
    bool all = true;
    for (auto& [name, change] : folder.files) {
      const int64_t size = size_of ? size_of(path, name) : change.size;
      ++checks;
      if (size != change.size) {  // still growing (or shrinking): one more quiet time
        change.size = size;
        change.last = now;
        folder.last = now;
        all = false;
      }
    }
    folder.quiet = all;
  }
  // Then the trees, which wait for every folder below them. There are few:
  // a tree is noted only for a folder that came or went.
  std::vector<std::string> trees;
  for (const auto& [path, folder] : folders_)
    if (folder.tree) trees.push_back(path);
  std::vector<FolderScope> due;
  std::vector<std::string> taken;
  for (const std::string& path : trees) {
    const FolderScope tree{path, true};
    bool all = true;
    for (const auto& [other, folder] : folders_)
      if (!folder.quiet && scope_covers(tree, other)) all = false;
    // A tree below another tree goes with it.
    for (const std::string& other : trees)
      if (other != path && scope_covers({other, true}, path)) all = false;
    if (!all) continue;
    due.push_back(tree);
    for (const auto& [other, f] : folders_)
      if (scope_covers(tree, other)) taken.push_back(other);
  }
  for (const std::string& path : taken) folders_.erase(path);
  std::vector<std::string> waiting_trees;
  for (const std::string& path : trees)
    if (folders_.count(path)) waiting_trees.push_back(path);
  for (auto it = folders_.begin(); it != folders_.end();) {
    const bool under_tree = std::any_of(waiting_trees.begin(), waiting_trees.end(), [&](const std::string& t) {
      return scope_covers({t, true}, it->first);
    });
    if (!it->second.tree && it->second.quiet && !under_tree) {
      due.push_back({it->first, false});
      it = folders_.erase(it);
      continue;
    }
    ++it;
  }
  return due;
}

std::optional<FollowClock::time_point> QuietTime::next_due(FollowClock::time_point now) const {
  if (folders_.empty()) return std::nullopt;
  if (checks_left_) return now;
  // A folder waits for the last of its changes: one wake-up per folder,
  // not one per file of a burst.
  std::optional<FollowClock::time_point> next;
  for (const auto& [path, folder] : folders_) {
    const FollowClock::time_point at = folder.last + quiet_;
    if (at > now && (!next || at < *next)) next = at;
  }
  return next ? *next : now + quiet_;
}

}  // namespace kav
