#pragma once
// A cache entry, all but its name, as the bytes of one column: one record
// to write and read instead of two dozen columns, which is what makes
// filling an empty cache cost little beside the search itself.

#include <string>
#include <string_view>

#include "cache/cache_entry.h"

namespace kav {

std::string entry_bytes(const CacheEntry& entry);

// False when the bytes are not an entry this program wrote (cut short,
// or too long): such an entry is passed over, never half believed. The
// name is left as it was.
bool read_entry_bytes(std::string_view bytes, CacheEntry& entry);

}  // namespace kav
