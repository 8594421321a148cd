#pragma once
// One file as the cache of analyses holds it, and the rule that says when
// it is believed.

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>

#include "common/analysis.h"
#include "common/check_report.h"

namespace kav {

// What must still be true of a file for its kept analysis to be its own.
struct FileCheck {
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t size = 0;
  int64_t mtime_ns = 0;  // modification time, nanoseconds since the epoch
  int64_t ctime_ns = 0;  // status-change time
  // The medium the file lies on (cache/medium.h): device and inode name the
  // slot it is mounted in, and another disc in the same slot has the same.
  // 0: unknown, and never believed.
  uint64_t medium = 0;
  bool operator==(const FileCheck&) const = default;
};

inline FileCheck check_of(const struct stat& st, uint64_t medium) {
  auto ns = [](const timespec& t) { return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; };
  return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
          static_cast<uint64_t>(st.st_size), ns(st.st_mtim), ns(st.st_ctim), medium};
}

struct CacheEntry {
  std::string name;  // the file's name in its folder, bytes as walked
  FileCheck check;
  uint32_t result_version = 0;  // the analyzer's, when it analysed the file
  int64_t written_ns = 0;       // no later than the moment the file was looked at
  std::optional<Analysis> analysis;  // none: the analyzer refused the file
  CheckRef checked;  // the check of every frame, when one was made of this very file
};

// A file whose times fall less than this before the entry's moment, or after
// it, may have changed since within the same tick of a coarse clock (one
// second, or two on FAT), so its entry is not believed.
inline constexpr int64_t kRacyNs = 2'000'000'000;

// The entry describes the file as it is now: every part of the check the
// same, on a known medium, the same result version, and both times safely
// older than the entry.
inline bool believed(const CacheEntry& entry, const FileCheck& now, uint32_t result_version) {
  const int64_t safe_before = entry.written_ns - kRacyNs;
  return entry.result_version == result_version && now.medium != 0 && entry.check == now &&
         entry.check.mtime_ns <= safe_before && entry.check.ctime_ns <= safe_before;
}

}  // namespace kav
