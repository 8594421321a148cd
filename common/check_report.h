#pragma once
// What the catalogue keeps of the check of one file: every frame walked,
// what is wrong by kind, and the fingerprint of its audio. Made once from
// the analyzer's answer, kept in the cache with the file's entry, shared
// by the row that shows it; never changed once made.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kav {

// In the order a sort puts them first: damage before notes before sound.
enum class CheckStatus : uint8_t { damaged, unreadable, note, sound };

struct CheckProblem {
  std::string kind;   // the analyzer's stable name: "lost_sync"
  bool damages = false;  // it costs audio; else a note
  uint64_t offset = 0;   // the byte where it starts
  uint64_t frame = 0;    // audio frames before it
  uint64_t ms = 0;       // playing time before it
  uint64_t bytes = 0;    // bytes it covers; 0 where it has no extent
  std::string detail;    // a few words from the analyzer, often empty
  bool operator==(const CheckProblem&) const = default;
};

struct CheckReport {
  CheckStatus status = CheckStatus::unreadable;
  uint64_t frames = 0;
  uint64_t audio_bytes = 0;
  uint64_t unidentified_bytes = 0;
  uint64_t problem_count = 0;          // all found; problems holds the first ones
  std::array<uint8_t, 16> fingerprint{};  // of the audio frames; zeros: no audio
  std::vector<CheckProblem> problems;
  bool changed = false;  // the file changed while it was read (then unreadable)
  bool operator==(const CheckReport&) const = default;
};

// Rows and cache entries share one report: it is made once and never changed.
using CheckRef = std::shared_ptr<const CheckReport>;

// "sound", "note", "damaged", "unreadable": the words lists and scripts read.
const char* check_status_name(CheckStatus status);

}  // namespace kav
