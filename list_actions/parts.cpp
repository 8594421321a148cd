/*
 * Splits a row count into thread-sized parts and runs a callback over each part's index range in
 * parallel.
 */
#include "list_actions/parts.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace kav {

size_t part_count(size_t count, size_t per_part) {
  // hardware_concurrency may report 0, so at least one core is assumed.
  const size_t cores = std::max(1u, std::thread::hardware_concurrency());
  return std::clamp<size_t>(count / std::max<size_t>(per_part, 1), 1, std::min<size_t>(cores, 8));
}

void for_each_part(size_t count, size_t parts, const std::function<void(size_t, size_t, size_t)>& fn) {
  parts = std::max<size_t>(parts, 1);
  std::vector<std::thread> threads;
  threads.reserve(parts - 1);
  for (size_t part = 1; part < parts; ++part)
    threads.emplace_back([&, part] { fn(part, part * count / parts, (part + 1) * count / parts); });
  fn(0, 0, count / parts);
  for (std::thread& thread : threads) thread.join();
}

}  // namespace kav
