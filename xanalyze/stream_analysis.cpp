#include "xanalyze/stream_analysis.h"

#include <algorithm>

#include "xanalyze/frame_sync.h"
#include "xanalyze/stream_reader.h"
#include "xanalyze/vbr_header.h"

namespace xan {
namespace {

// Decoders hold back this many samples at the start on top of the encoder's
// delay; gapless players skip both, so a stream cut short loses them too.
constexpr uint64_t kDecoderDelay = 529;

// How far a header's byte count may stray from the file before it is not
// believed: less than one second of the slowest stream.
constexpr uint64_t kByteSlack = 1024;

// How many bytes to look at in the middle and at the end of a stream that
// seems constant: a few frames each, and the end within a file's kept tail.
constexpr uint64_t kProbeBytes = 4 * 1024;
constexpr uint64_t kHeadCheckBytes = 16 * 1024;

struct Stream {
  StreamReader& r;
  uint64_t begin;  // first audio frame (after an information frame)
  uint64_t end;
  FrameHeader format;
  uint32_t free_base;
};

uint32_t nominal_bitrate(const Stream& s) {
  return s.format.free_format() ? free_format_bitrate(s.format, s.free_base) : s.format.bitrate;
}

uint32_t average_bitrate(uint64_t bytes, uint64_t samples, uint32_t sample_rate) {
  if (!samples) return 0;
  return static_cast<uint32_t>((bytes * 8 * sample_rate + samples / 2) / samples);
}

// Bytes of `frames` frames of a constant stream, padding spread as encoders spread it.
uint64_t constant_bytes(const Stream& s, uint64_t frames) {
  return frames * s.format.samples * nominal_bitrate(s) / (8ull * s.format.sample_rate);
}

// Whether the information header describes this file, not the file it was
// cut from or part of.
bool header_fits(const Stream& s, const VbrHeader& v, uint32_t info_frame_len) {
  const uint64_t stream_bytes = s.end - s.begin + info_frame_len;
  const auto near = [&](uint64_t expected) {
    return stream_bytes + kByteSlack >= expected && stream_bytes <= expected + kByteSlack;
  };
  if (v.has_bytes) return near(v.bytes);
  if (v.kind == VbrHeader::Kind::info) return near(constant_bytes(s, v.frames) + info_frame_len);
  // Without a byte count, at least the smallest frames must fit.
  const uint64_t smallest = s.format.layer == 1 ? 4 : 1;
  return uint64_t(v.frames) * smallest <= stream_bytes;
}

// Whether every frame of [from, to) has the bit rate of the stream's first
// frame, looking at no more than `budget` bytes. Stops at the first break in
// the chain of frames (a resync is the walk's job).
bool frames_constant(const Stream& s, uint64_t from, uint64_t to, uint64_t budget) {
  const FrameHeader& f = s.format;
  uint64_t pos = from;
  const uint64_t stop = std::min(to, from + budget);
  while (pos < stop && pos + 4 <= s.end) {
    FrameHeader h;
    if (!header_at(s.r, pos, f, h)) return pos > from;
    if (h.bitrate_index != f.bitrate_index) return false;
    pos += frame_size(h, s.free_base);
  }
  return true;
}

// Sees the stream as constant when its head, middle and end agree; a file
// that varies only elsewhere is rare, and its duration is still close.
bool looks_constant(const Stream& s) {
  const uint64_t length = s.end - s.begin;
  if (!frames_constant(s, s.begin, s.end, kHeadCheckBytes)) return false;
  if (length <= kHeadCheckBytes) return true;
  s.r.set_read_ahead(2 * kProbeBytes);
  const uint64_t probes[2] = {s.begin + length / 2, std::max(s.begin, s.end - kProbeBytes)};
  for (uint64_t at : probes) {
    SyncedFrame f;
    if (!find_frame(s.r, at, std::min(s.end, at + kProbeBytes), &s.format, s.free_base, f))
      continue;
    if (!frames_constant(s, f.offset, s.end, kProbeBytes)) return false;
  }
  return true;
}

struct MpegWalk {
  uint64_t frames = 0;
  uint64_t bytes = 0;
  bool variable = false;
};

MpegWalk walk_mpeg_frames(const Stream& s) {
  MpegWalk w;
  const StreamFrames frames(s.format, s.free_base);
  s.r.set_read_ahead(StreamReader::kWalkChunk);
  uint64_t pos = s.begin;
  while (pos + 4 <= s.end) {
    size_t avail = 0;
    const uint8_t* p = s.r.at(pos, 4, &avail);
    if (!p) break;
    // Every frame whose header lies in the bytes at hand.
    size_t off = 0;
    bool lost = false;
    while (off + 4 <= avail) {
      uint8_t rate = 0;
      const uint32_t len = frames.length_at(p + off, rate);
      if (!len) {
        lost = true;
        break;
      }
      // A frame cut off by the end still decodes, padded out.
      ++w.frames;
      w.bytes += std::min<uint64_t>(len, s.end - (pos + off));
      if (rate != s.format.bitrate_index) w.variable = true;
      off += len;
    }
    pos += off;
    if (!lost) continue;
    SyncedFrame f;
    // A gap longer than the junk allowed before the first frame ends the
    // stream: a sparse or zero-filled giant is not read to its end.
    if (!find_frame(s.r, pos + 1, std::min(s.end, pos + 1 + kMaxJunk), &s.format, s.free_base, f))
      break;
    pos = f.offset;
  }
  return w;
}

void set_duration(StreamInfo& info, uint64_t samples) {
  info.samples = samples;
  info.duration_ms = samples * 1000 / info.format.sample_rate;
}

}  // namespace

StreamInfo analyze_stream(ByteSource& src, uint64_t begin, uint64_t end,
                          std::vector<uint8_t>& chunk) {
  StreamInfo info;
  end = std::min(end, src.size());
  if (begin >= end) return info;
  StreamReader r(src, end, chunk);
  // The sync search and the header checks need a few frames; only a walk
  // reads large chunks.
  r.set_read_ahead(kProbeBytes * 2);
  SyncedFrame first;
  if (!find_frame(r, begin, begin + kMaxJunk, nullptr, 0, first)) return info;

  const uint32_t first_len = frame_size(first.header, first.free_base);
  const uint8_t* frame = r.at(first.offset, first_len);
  const VbrHeader vbr = frame ? parse_vbr_header(first.header, frame, first_len) : VbrHeader{};

  Stream s{r, first.offset, end, first.header, first.free_base};
  if (vbr.kind != VbrHeader::Kind::none) {
    s.begin += first_len;
    FrameHeader h;
    if (header_at(r, s.begin, first.header, h)) s.format = h;
  }
  info.valid = true;
  info.first_frame = first.offset;
  info.format = s.format;
  const uint64_t spf = s.format.samples;

  if (vbr.has_frames && vbr.frames > 0 && header_fits(s, vbr, first_len)) {
    info.method = StreamInfo::Method::vbr_header;
    uint64_t samples = uint64_t(vbr.frames) * spf;
    const uint64_t trim = uint64_t(vbr.encoder_delay) + vbr.end_padding;
    samples = samples > trim ? samples - trim : 0;
    set_duration(info, samples);
    if (vbr.kind == VbrHeader::Kind::info) {
      info.bitrate = nominal_bitrate(s);
    } else {
      info.variable = true;
      const uint64_t bytes =
          vbr.has_bytes && vbr.bytes > first_len ? vbr.bytes - first_len : s.end - s.begin;
      info.bitrate = average_bitrate(bytes, uint64_t(vbr.frames) * spf, s.format.sample_rate);
    }
    return info;
  }

  if (vbr.kind == VbrHeader::Kind::none && looks_constant(s)) {
    info.method = StreamInfo::Method::constant_bytes;
    const uint64_t bytes = s.end - s.begin;
    const uint64_t per_frame_num = std::max<uint64_t>(1, spf * nominal_bitrate(s));
    // Rounded: padding slots make a whole stream a fraction of a byte
    // shorter or longer than its frame count times the mean frame length.
    const uint64_t frames = (bytes * 8 * s.format.sample_rate + per_frame_num / 2) / per_frame_num;
    set_duration(info, frames * spf);
    info.bitrate = nominal_bitrate(s);
    return info;
  }

  info.method = StreamInfo::Method::frame_walk;
  const MpegWalk w = walk_mpeg_frames(s);
  uint64_t samples = w.frames * spf;
  if (vbr.has_gapless) {
    // As a gapless decoder does with a header it cannot trust for the
    // length: it skips the delay at the start, and drops the padding only
    // where the stream reaches the end the header announced.
    if (vbr.has_frames && vbr.frames > 0) {
      const uint64_t announced_end = uint64_t(vbr.frames) * spf + kDecoderDelay;
      if (announced_end > vbr.end_padding)
        samples = std::min(samples, announced_end - vbr.end_padding);
    }
    const uint64_t skip = vbr.encoder_delay + kDecoderDelay;
    samples = samples > skip ? samples - skip : 0;
  }
  set_duration(info, samples);
  info.variable = w.variable;
  info.bitrate = w.variable ? average_bitrate(w.bytes, w.frames * spf, s.format.sample_rate)
                            : nominal_bitrate(s);
  return info;
}

}  // namespace xan
