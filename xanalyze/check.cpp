#include "xanalyze/check.h"

#include <xxhash.h>

#include <algorithm>
#include <cstring>

#include "xanalyze/byte_order.h"
#include "xanalyze/frame_sync.h"
#include "xanalyze/stream_reader.h"
#include "xanalyze/vbr_header.h"

namespace xan {
namespace {

// Reads this large while walking: few calls, and the disk streams.
constexpr size_t kCheckChunk = 1 << 20;

// An information frame's byte count may leave out or take in a tag or a
// frame; a difference this small is no finding.
constexpr uint64_t kCountSlackBytes = 4096;

bool mono(const FrameHeader& h) { return h.mode == 3; }

// The standard's CRC-16 (polynomial 0x8005, all ones to start), over whole
// bytes, most significant bit first.
uint16_t mpeg_crc(uint16_t crc, const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    crc ^= static_cast<uint16_t>(p[i] << 8);
    for (int bit = 0; bit < 8; ++bit)
      crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x8005 : crc << 1);
  }
  return crc;
}

// Bytes after the checksum that it covers: Layer III's side information,
// Layer I's bit allocation. Layer II's allocation depends on tables of the
// bit rate and is not checked (0).
uint32_t protected_bytes(const FrameHeader& h, const uint8_t* p) {
  if (h.layer == 3) return side_info_end(h) - 4;
  if (h.layer != 1) return 0;
  if (mono(h)) return 16;  // four bits for each of 32 subbands
  const uint32_t bound = h.mode == 1 ? 4 * (((p[3] >> 4) & 3) + 1) : 32;
  return (4 * (2 * bound + (32 - bound))) / 8;
}

// Whether the frame's stored checksum matches; frames without one pass.
bool crc_holds(const FrameHeader& h, const uint8_t* frame, uint32_t length) {
  if (!h.crc) return true;
  const uint32_t covered = protected_bytes(h, frame);
  if (covered == 0 || 6 + covered > length) return true;
  uint16_t crc = mpeg_crc(0xFFFF, frame + 2, 2);
  crc = mpeg_crc(crc, frame + 6, covered);
  return crc == (uint16_t{frame[4]} << 8 | frame[5]);
}

std::string frames_text(uint64_t found, uint64_t said, const char* what) {
  return std::to_string(said) + " " + what + " instead of " + std::to_string(found);
}

struct Walk {
  ByteSource& src;
  const TagLayout& layout;
  StreamReader r;
  CheckResult out;
  XXH3_state_t* hash = XXH3_createState();

  // Where the walk stands in time: the frames and samples before it.
  uint64_t ms_before_rate = 0;  // up to the last change of sample rate
  uint64_t samples_at_rate = 0;
  uint32_t rate = 0;

  Walk(ByteSource& s, const TagLayout& l, std::vector<uint8_t>& chunk)
      : src(s), layout(l), r(s, l.audio_end, chunk) {
    r.set_read_ahead(kCheckChunk);
    if (hash) XXH3_128bits_reset(hash);
  }
  ~Walk() { XXH3_freeState(hash); }
  Walk(const Walk&) = delete;
  Walk& operator=(const Walk&) = delete;

  uint64_t now_ms() const { return rate ? ms_before_rate + samples_at_rate * 1000 / rate : 0; }

  void pass(const FrameHeader& h) {
    if (h.sample_rate != rate) {
      ms_before_rate = now_ms();
      samples_at_rate = 0;
      rate = h.sample_rate;
    }
    samples_at_rate += h.samples;
  }

  void record(Problem problem) {
    ++out.problem_count;
    if (out.problems.size() < kMaxProblems) out.problems.push_back(std::move(problem));
  }

  // A finding where the walk stands.
  void say(ProblemKind kind, uint64_t offset, uint64_t bytes, bool damages, std::string detail = {}) {
    record({kind, offset, out.frames, now_ms(), bytes, damages, std::move(detail)});
  }

  // A finding about the stream as a whole (a note), placed at its start.
  void say_of_stream(ProblemKind kind, uint64_t offset, std::string detail = {}) {
    record({kind, offset, 0, 0, 0, false, std::move(detail)});
  }

  // A stretch of bytes that are no frames of the stream, at `offset`; inside
  // the audio when more frames follow it. ID3v1 tags in it are said one by
  // one (a loop: a stretch of nothing but such tags must not go deep).
  void unidentified(uint64_t offset, uint64_t bytes, bool inside) {
    out.unidentified_bytes += bytes;
    for (;;) {
      const uint8_t* p = r.at(offset, static_cast<size_t>(std::min<uint64_t>(bytes, 10)));
      if (p && bytes >= 128 && std::memcmp(p, "TAG", 3) == 0) {
        say(ProblemKind::tag, offset, 128, inside,
            inside ? "ID3v1 tag inside the audio" : "ID3v1 tag not at the end");
        offset += 128;
        bytes -= 128;
        if (bytes == 0) return;
        continue;
      }
      if (p && bytes >= 10 && std::memcmp(p, "ID3", 3) == 0) {
        say(ProblemKind::tag, offset, bytes, inside,
            inside ? "ID3v2 tag inside the audio" : "ID3v2 tag after the audio");
      } else if (p && bytes >= 8 && std::memcmp(p, "APETAGEX", 8) == 0) {
        say(ProblemKind::tag, offset, bytes, inside, inside ? "APE tag inside the audio" : "APE tag out of place");
      } else {
        say(inside ? ProblemKind::lost_sync : ProblemKind::junk_after, offset, bytes, inside);
      }
      return;
    }
  }

  bool read_failed(uint64_t offset, size_t n) {
    if (offset + n <= layout.audio_end) out.read_failed = true;
    return out.read_failed;
  }
};

// The tags at the head and the tail that are themselves broken.
void check_tags(Walk& w) {
  ByteSource& src = w.src;
  const uint64_t size = src.size();
  uint8_t h[10];
  uint64_t at = 0;
  int id3v2_tags = 0;
  while (at + 10 <= size && src.read_at(at, h, 10) == 10 && std::memcmp(h, "ID3", 3) == 0 &&
         (h[6] | h[7] | h[8] | h[9]) < 0x80) {
    const uint64_t tag_size = 10 + read_syncsafe32(h + 6) + ((h[5] & 0x10) ? 10 : 0);
    if (++id3v2_tags == 2) w.say(ProblemKind::tag, at, tag_size, false, "two ID3v2 tags");
    if (at + tag_size > size) {
      w.say(ProblemKind::tag, at, tag_size, true, "ID3v2 tag runs past the end of the file");
      break;
    }
    at += tag_size;
  }
  if (w.layout.ape_footer_at != kNoTag) {
    uint8_t footer[32], header[32];
    if (src.read_at(w.layout.ape_footer_at, footer, 32) == 32) {
      const uint32_t tag_size = read_le32(footer + 12);
      const bool has_header = (read_le32(footer + 20) & 0x80000000u) != 0;
      const uint64_t header_at = w.layout.ape_footer_at + 32 - tag_size - 32;
      if (has_header && tag_size + 32 <= w.layout.ape_footer_at + 32 &&
          (src.read_at(header_at, header, 32) != 32 || std::memcmp(header, "APETAGEX", 8) != 0 ||
           read_le32(header + 12) != tag_size || read_le32(header + 16) != read_le32(footer + 16)))
        w.say(ProblemKind::tag, header_at, tag_size + 32, false, "APE header and footer disagree");
    }
  }
}

// The first confirmed frame of any stream from `from` on, looked for in
// windows, each past the holes of a sparse file, so that a terabyte of hole
// costs a few calls rather than a terabyte of zeros read.
bool find_next_frame(Walk& w, uint64_t from, uint64_t end, SyncedFrame& out) {
  constexpr uint64_t kSearchWindow = 4 << 20;
  from = w.r.next_data(from);
  while (from < end) {
    const uint64_t limit = std::min(end, from + kSearchWindow);
    if (find_frame(w.r, from, limit, nullptr, {}, out)) return true;
    from = std::max(limit, w.r.next_data(limit));
  }
  return false;
}

// Walks the frames from the first one found to the end of the audio.
void walk_frames(Walk& w) {
  const uint64_t begin = w.layout.audio_begin, end = w.layout.audio_end;
  SyncedFrame first;
  if (begin >= end || !find_next_frame(w, begin, end, first)) {
    if (begin < end) w.out.unidentified_bytes += end - begin;
    w.say(ProblemKind::no_audio, begin, end > begin ? end - begin : 0, true);
    return;
  }
  if (first.offset > begin) {
    w.out.unidentified_bytes += first.offset - begin;
    w.say(ProblemKind::junk_before, begin, first.offset - begin, false);
  }

  FrameHeader like = first.header;
  FreeSize free = first.free;
  VbrHeader info;
  bool first_frame = true;
  bool lost_sync = false;
  bool cut = false;
  bool variable = false;
  uint8_t audio_rate_index = 0xFF;
  uint64_t pos = first.offset;
  while (pos < end) {
    FrameHeader h;
    const uint8_t* p = pos + 4 <= end ? w.r.at(pos, 4) : nullptr;
    if (!p && w.read_failed(pos, 4)) return;
    const bool ours = p && parse_frame_header(p, h) && same_stream(like, h) &&
                      frame_size(h, free) >= 4 && (h.free_format() || h.length > 4);
    if (!ours) {
      // The next frame of any stream: this one's, or another's that takes over.
      SyncedFrame next;
      if (!find_next_frame(w, pos + 1, end, next)) {
        w.unidentified(pos, end - pos, false);
        break;
      }
      if (next.offset > pos) {
        w.unidentified(pos, next.offset - pos, true);
        lost_sync = true;
      }
      if (!same_stream(like, next.header))
        w.say(ProblemKind::mixed, next.offset, 0, true,
              "MPEG " + std::to_string(next.header.version) + " layer " + std::to_string(next.header.layer) +
                  ", " + std::to_string(next.header.sample_rate) + " Hz from here");
      // The frame length the search measured where the stream took up again.
      if (next.free.base != 0 || !same_stream(like, next.header)) free = next.free;
      like = next.header;
      pos = next.offset;
      continue;
    }
    const uint32_t length = frame_size(h, free);
    if (pos + length > end) {
      w.say(ProblemKind::truncated, pos, pos + length - end, true,
            std::to_string(end - pos) + " of " + std::to_string(length) + " bytes of the last frame");
      w.out.unidentified_bytes += end - pos;
      cut = true;
      break;
    }
    const uint8_t* frame = w.r.at(pos, length);
    if (!frame) {
      w.read_failed(pos, length);
      return;
    }
    if (mono(h) != mono(like)) {
      w.say(ProblemKind::mixed, pos, 0, true, mono(h) ? "one channel from here" : "two channels from here");
      like = h;
    }
    w.out.audio_bytes += length;
    if (first_frame) {
      first_frame = false;
      info = parse_vbr_header(h, frame, length);
      if (info.kind != VbrHeader::Kind::none) {
        pos += length;
        continue;
      }
    }
    if (!crc_holds(h, frame, length)) w.say(ProblemKind::crc, pos, length, true);
    if (audio_rate_index == 0xFF) audio_rate_index = h.bitrate_index;
    variable = variable || h.bitrate_index != audio_rate_index;
    if (w.hash) XXH3_128bits_update(w.hash, frame, length);
    w.pass(h);
    ++w.out.frames;
    pos += length;
  }

  const bool has_info = info.kind != VbrHeader::Kind::none;
  if (info.has_frames && info.frames != w.out.frames)
    w.say_of_stream(ProblemKind::count_mismatch, first.offset, frames_text(w.out.frames, info.frames, "frames"));
  if (info.has_bytes) {
    const uint64_t said = info.bytes;
    // A stream cut short with whole frames says so only here; lost bytes
    // inside it, or a cut frame at its end, have been said already.
    if (!lost_sync && !cut && w.out.audio_bytes + kCountSlackBytes < said)
      w.say(ProblemKind::truncated, end, said - w.out.audio_bytes, true,
            std::to_string(w.out.audio_bytes) + " of " + std::to_string(said) + " bytes");
    else if (!cut && (said + kCountSlackBytes < w.out.audio_bytes || w.out.audio_bytes + kCountSlackBytes < said))
      w.say_of_stream(ProblemKind::count_mismatch, first.offset, frames_text(w.out.audio_bytes, said, "bytes"));
  }
  if (variable && !has_info) w.say_of_stream(ProblemKind::no_vbr_header, first.offset);
  if (w.out.frames < kFewFrames)
    w.say_of_stream(ProblemKind::few_frames, first.offset, std::to_string(w.out.frames) + " frames");
}

}  // namespace

CheckResult check_source(ByteSource& src, const TagLayout& layout, std::vector<uint8_t>& chunk) {
  Walk w(src, layout, chunk);
  check_tags(w);
  walk_frames(w);
  CheckResult& out = w.out;
  if (out.frames > 0 && w.hash) {
    XXH128_canonical_t canonical;
    XXH128_canonicalFromHash(&canonical, XXH3_128bits_digest(w.hash));
    std::memcpy(out.fingerprint, canonical.digest, sizeof out.fingerprint);
  }
  const bool damaged = std::any_of(out.problems.begin(), out.problems.end(),
                                   [](const Problem& p) { return p.damages; });
  if (out.read_failed || out.frames == 0)
    out.status = CheckStatus::unreadable;
  else if (damaged)
    out.status = CheckStatus::damaged;
  else
    out.status = out.problem_count > 0 ? CheckStatus::note : CheckStatus::sound;
  return std::move(w.out);
}

const char* problem_kind_name(ProblemKind kind) {
  switch (kind) {
    case ProblemKind::truncated: return "truncated";
    case ProblemKind::lost_sync: return "lost_sync";
    case ProblemKind::junk_before: return "junk_before";
    case ProblemKind::junk_after: return "junk_after";
    case ProblemKind::crc: return "crc";
    case ProblemKind::mixed: return "mixed";
    case ProblemKind::count_mismatch: return "count_mismatch";
    case ProblemKind::no_vbr_header: return "no_vbr_header";
    case ProblemKind::few_frames: return "few_frames";
    case ProblemKind::no_audio: return "no_audio";
    case ProblemKind::tag: return "tag";
  }
  return "";
}

const char* check_status_name(CheckStatus status) {
  switch (status) {
    case CheckStatus::sound: return "sound";
    case CheckStatus::note: return "note";
    case CheckStatus::damaged: return "damaged";
    case CheckStatus::unreadable: return "unreadable";
  }
  return "";
}

}  // namespace xan
