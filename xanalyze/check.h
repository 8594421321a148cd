#pragma once
// The check of a whole file: every byte read, every frame walked, and what
// is wrong said by kind, where it starts and how large it is. Nothing is
// ever repaired or written.

#include <cstdint>
#include <string>
#include <vector>

#include "xanalyze/byte_source.h"
#include "xanalyze/tags/tags.h"

namespace xan {

enum class CheckStatus {
  sound,       // nothing found
  note,        // only the metadata or the edges are off; the audio is whole
  damaged,     // audio bytes lost, cut or corrupt
  unreadable,  // no MPEG audio, or the file could not be read
};

enum class ProblemKind {
  truncated,       // the last frame is cut, or the audio ends before its header's byte count
  lost_sync,       // bytes inside the stream that are no frames, zero blocks included
  junk_before,     // bytes between the head tags and the first frame
  junk_after,      // bytes after the last frame that are no known tag
  crc,             // a protected frame whose checksum does not match
  mixed,           // version, layer, sample rate or channel count changes mid-stream
  count_mismatch,  // the information frame's frame or byte count differs from the stream
  no_vbr_header,   // a variable bit rate without an information frame
  few_frames,      // fewer than kFewFrames frames
  no_audio,        // no MPEG audio at all
  tag,             // a tag out of place, cut, doubled or at odds with itself
};

inline constexpr uint64_t kFewFrames = 10;
inline constexpr size_t kMaxProblems = 64;

struct Problem {
  ProblemKind kind = ProblemKind::lost_sync;
  uint64_t offset = 0;  // byte where it starts
  uint64_t frame = 0;   // audio frames before it
  uint64_t ms = 0;      // playing time before it
  uint64_t bytes = 0;   // how many bytes it covers (0 where it has no extent)
  bool damages = false; // whether it costs audio (else it is a note)
  std::string detail;   // a few words for the user, e.g. "1200 frames instead of 1500"
};

struct CheckResult {
  CheckStatus status = CheckStatus::unreadable;
  std::vector<Problem> problems;  // the first kMaxProblems
  uint64_t problem_count = 0;     // all of them
  uint64_t frames = 0;            // audio frames, the information frame not counted
  uint64_t audio_bytes = 0;       // bytes of whole frames, the information frame counted
  uint64_t unidentified_bytes = 0;  // neither frames nor known tags
  uint8_t fingerprint[16] = {};     // XXH3-128 of the audio frames, big-endian; zeros: no audio
  bool read_failed = false;         // a read failed or the file changed size while read
};

// Checks the bytes of src laid out as the tags say. `chunk` is the caller's
// reusable read buffer.
CheckResult check_source(ByteSource& src, const TagLayout& layout, std::vector<uint8_t>& chunk);

// The kind's stable name ("lost_sync"), as lists and scripts show it.
const char* problem_kind_name(ProblemKind kind);
const char* check_status_name(CheckStatus status);

}  // namespace xan
