#pragma once

#include "tools/kavelmund-list/list_request.h"

namespace kav {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // the analyzer did not start, or the list was not written
inline constexpr int kExitUsage = 2;

// Settings, search, sorting and the list; messages go to standard error.
int run_list(const ListRequest& request);

}  // namespace kav
