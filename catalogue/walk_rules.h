#pragma once
// Which entries a search meets: the folders it enters and the files it
// offers to the analyzer. The walk follows these rules, and the cache prunes
// by them, so that a search never forgets what another kind of search kept.

#include <string_view>

#include "common/paths.h"

namespace kav {

struct WalkOptions {
  bool subfolders = true;
  bool only_mp3 = true;
};

// A subfolder called `name` of a folder the search is in. Dot folders hold
// what programs keep for themselves (trash, thumbnails, settings).
inline bool enters_folder(std::string_view name, const WalkOptions& options) {
  return options.subfolders && !name.empty() && name.front() != '.';
}

// A plain file called `name` of a folder the search is in.
inline bool offers_file(std::string_view name, const WalkOptions& options) {
  return !options.only_mp3 || ends_in_mp3(name);
}

// A folder by its path below the root ("" for the root itself): whether the
// search enters it, which it does when it enters each folder on the way.
inline bool reaches_folder(std::string_view relative, const WalkOptions& options) {
  while (!relative.empty()) {
    const size_t slash = relative.find('/');
    if (!enters_folder(relative.substr(0, slash), options)) return false;
    if (slash == std::string_view::npos) break;
    relative.remove_prefix(slash + 1);
  }
  return true;
}

}  // namespace kav
