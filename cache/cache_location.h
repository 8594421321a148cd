#pragma once
// Where the cache of analyses lives when no other file is named.

#include <string>

namespace kav {

inline constexpr const char* kCacheFileName = "analyses.sqlite";

struct CacheLocation {
  std::string file;     // "" when no folder for it could be found or made
  std::string problem;  // why not: "PATH: reason"
};

// $XDG_CACHE_HOME/kavelmund/analyses.sqlite, or ~/.cache/kavelmund/ when the
// variable is unset or not absolute; the folders are made (mode 0700) when
// missing.
CacheLocation default_cache_location();

}  // namespace kav
