#pragma once

#include "tools/kavelmund-list/list_request.h"

namespace kav {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // the analyzer did not start, or the list was not written
inline constexpr int kExitUsage = 2;
inline constexpr int kExitDamaged = 3;  // with --check: a listed file is damaged, nothing else failed
inline constexpr int kExitSignalBase = 128;  // stopped by signal N: 128 + N, as shells report it

// Settings, search, sorting and the list; messages go to standard error.
int run_list(const ListRequest& request);

}  // namespace kav
