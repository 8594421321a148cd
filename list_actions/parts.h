#pragma once
// Work over many rows split into parts, one thread each, while the caller
// waits: for the list actions that look at every row of a large table
// (the filter, the sort's keys). The table is only read meanwhile.

#include <cstddef>
#include <functional>

namespace kav {

// How many parts `count` items make: one per `per_part` items, at most one
// per core (and eight), at least one.
size_t part_count(size_t count, size_t per_part);

// Calls fn(part, from, to) for each of `parts` consecutive ranges of
// [0, count), part 0 on the calling thread, and returns once all are done.
void for_each_part(size_t count, size_t parts, const std::function<void(size_t part, size_t from, size_t to)>& fn);

}  // namespace kav
