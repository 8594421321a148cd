// The library's C interface: instances live in a table and are named by
// number, so that a stale or made-up handle can never reach memory. The
// table is shared by every thread; a call holds its instance for its whole
// length, so a release from another thread cannot pull it away mid-call.

#include <fcntl.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "xanalyze/analyzer.h"
#include "xanalyze/xanalyze.h"

#define XANALYZE_EXPORT __attribute__((visibility("default")))

namespace {

constexpr size_t kMaxInstances = 256;

struct Slot {
  xanalyzer_handle number = 0;
  std::shared_ptr<xan::Analyzer> analyzer;
};

struct Table {
  std::mutex lock;
  std::vector<Slot> slots;
  xanalyzer_handle last_number = 0;
};

Table& table() {
  static Table t;
  return t;
}

// Call with the lock held.
Slot* find(Table& t, xanalyzer_handle number) {
  if (number == 0) return nullptr;
  for (Slot& s : t.slots)
    if (s.number == number) return &s;
  return nullptr;
}

}  // namespace

extern "C" XANALYZE_EXPORT uint32_t xanalyze_result_version(void) {
  return XANALYZE_RESULT_VERSION;
}

extern "C" XANALYZE_EXPORT int32_t xanalyzer_new(xanalyzer_handle* handle) {
  if (!handle) return XANALYZE_ERR_ARGUMENT;
  // A failed creation leaves 0, which the release that follows ignores.
  *handle = 0;
  Table& t = table();
  std::lock_guard<std::mutex> guard(t.lock);
  if (t.slots.size() >= kMaxInstances) return XANALYZE_ERR_TOO_MANY;
  std::shared_ptr<xan::Analyzer> a;
  try {
    a = std::make_shared<xan::Analyzer>();
  } catch (const std::bad_alloc&) {
    return XANALYZE_ERR_NO_MEMORY;
  }
  // Numbers are not reused while the process lives, short of 2^32 creations.
  do {
    ++t.last_number;
  } while (t.last_number == 0 || find(t, t.last_number));
  t.slots.push_back(Slot{t.last_number, std::move(a)});
  *handle = t.last_number;
  return XANALYZE_OK;
}

namespace {

std::shared_ptr<xan::Analyzer> instance(xanalyzer_handle handle) {
  Table& t = table();
  std::lock_guard<std::mutex> guard(t.lock);
  Slot* s = find(t, handle);
  return s ? s->analyzer : nullptr;
}

int32_t process(xanalyzer_handle handle, int dirfd, const char* name, xanalyze_record& record) {
  const std::shared_ptr<xan::Analyzer> a = instance(handle);
  if (!a) return XANALYZE_ERR_HANDLE;
  try {
    return xan::analyze_file(*a, name, record, dirfd);
  } catch (const std::bad_alloc&) {
    std::memset(&record, 0, sizeof record);
    return XANALYZE_ERR_NO_MEMORY;
  }
}

int32_t describe(xanalyzer_handle handle, int dirfd, const char* name, xanalyze_facts& facts) {
  const std::shared_ptr<xan::Analyzer> a = instance(handle);
  if (!a) return XANALYZE_ERR_HANDLE;
  try {
    return xan::describe_file(*a, name, facts, dirfd);
  } catch (const std::bad_alloc&) {
    facts = xanalyze_facts{};
    return XANALYZE_ERR_NO_MEMORY;
  }
}

int32_t check(xanalyzer_handle handle, int dirfd, const char* name, xanalyze_check& out) {
  const std::shared_ptr<xan::Analyzer> a = instance(handle);
  if (!a) return XANALYZE_ERR_HANDLE;
  try {
    return xan::check_file(*a, name, out, dirfd);
  } catch (const std::bad_alloc&) {
    out = xanalyze_check{};
    out.status = XANALYZE_CHECK_UNREADABLE;
    return XANALYZE_ERR_NO_MEMORY;
  }
}

// The size rule of the structs that grow: filled whole here, then only the
// part the caller's struct has is copied (a caller built with an older header
// owns no more than that), and the size filled is written back.
template <class Sized>
void hand_back(Sized& mine, Sized& callers) {
  mine.size = static_cast<uint32_t>(std::min<size_t>(callers.size, sizeof mine));
  std::memcpy(&callers, &mine, mine.size);
}

static_assert(sizeof(xanalyze_check) == XANALYZE_CHECK_SIZE_1, "xanalyze_check must end with its last field");

// A version that ended in padding would leave bytes that a later field
// could take without changing the size, and a caller could not tell whether
// they were filled. Names the last field: a field appended moves it.
static_assert(sizeof(xanalyze_facts) == offsetof(xanalyze_facts, duration_source) + sizeof(uint32_t),
              "xanalyze_facts must end with its last field");
static_assert(offsetof(xanalyze_facts, record) == 2 * sizeof(uint32_t),
              "the record must follow size and vbr_header_kind without padding");

}  // namespace

extern "C" XANALYZE_EXPORT int32_t xanalyzer_process_file(xanalyzer_handle handle, const char* path,
                                          xanalyze_record* record, int32_t flags_a,
                                          int32_t flags_b, int32_t flags_c) {
  if (!record) return XANALYZE_ERR_ARGUMENT;
  std::memset(record, 0, sizeof *record);
  if (!path || flags_a != 0 || flags_b != 0 || flags_c != 4) return XANALYZE_ERR_ARGUMENT;
  return process(handle, AT_FDCWD, path, *record);
}

extern "C" XANALYZE_EXPORT int32_t xanalyzer_process_file_at(xanalyzer_handle handle, int dirfd,
                                                             const char* name,
                                                             xanalyze_record* record) {
  if (!record) return XANALYZE_ERR_ARGUMENT;
  std::memset(record, 0, sizeof *record);
  if (!name) return XANALYZE_ERR_ARGUMENT;
  return process(handle, dirfd, name, *record);
}

extern "C" XANALYZE_EXPORT int32_t xanalyzer_describe_file_at(xanalyzer_handle handle, int dirfd,
                                                              const char* name,
                                                              xanalyze_facts* facts) {
  if (!facts || facts->size < XANALYZE_FACTS_SIZE_1) return XANALYZE_ERR_ARGUMENT;
  xanalyze_facts mine{};
  const int32_t status = name ? describe(handle, dirfd, name, mine) : XANALYZE_ERR_ARGUMENT;
  hand_back(mine, *facts);
  return status;
}

extern "C" XANALYZE_EXPORT int32_t xanalyzer_check_file_at(xanalyzer_handle handle, int dirfd,
                                                           const char* name, xanalyze_check* out) {
  if (!out || out->size < XANALYZE_CHECK_SIZE_1) return XANALYZE_ERR_ARGUMENT;
  xanalyze_check mine{};
  const int32_t status = name ? check(handle, dirfd, name, mine) : XANALYZE_ERR_ARGUMENT;
  if (status == XANALYZE_ERR_ARGUMENT || status == XANALYZE_ERR_HANDLE) mine.status = XANALYZE_CHECK_UNREADABLE;
  hand_back(mine, *out);
  return status;
}

extern "C" XANALYZE_EXPORT const char* xanalyze_problem_kind_name(uint32_t kind) {
  return kind <= XANALYZE_PROBLEM_TAG ? xan::problem_kind_name(static_cast<xan::ProblemKind>(kind)) : "";
}

extern "C" XANALYZE_EXPORT int32_t xanalyzer_delete(xanalyzer_handle handle) {
  // Freed after the lock is let go, or later by a call still using it.
  std::shared_ptr<xan::Analyzer> gone;
  Table& t = table();
  std::lock_guard<std::mutex> guard(t.lock);
  for (size_t i = 0; i < t.slots.size(); ++i) {
    if (handle != 0 && t.slots[i].number == handle) {
      gone = std::move(t.slots[i].analyzer);
      t.slots.erase(t.slots.begin() + static_cast<std::ptrdiff_t>(i));
      return XANALYZE_OK;
    }
  }
  return XANALYZE_ERR_HANDLE;
}
