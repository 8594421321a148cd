#include "xanalyze/stream_analysis.h"

#include <algorithm>

#include "xanalyze/frame_sync.h"
#include "xanalyze/stream_reader.h"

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

// Playing time is summed in ticks of a clock that every sample rate divides,
// so that a stream changing its rate part-way is summed exactly.
constexpr uint64_t kTicksPerSecond = 14112000;

// How many holes of a sparse file the walk jumps looking for more frames.
constexpr int kMaxHoles = 64;

uint64_t ticks_per_sample(const FrameHeader& h) { return kTicksPerSecond / h.sample_rate; }
uint64_t ticks_per_frame(const FrameHeader& h) { return h.samples * ticks_per_sample(h); }

struct Stream {
  StreamReader& r;
  uint64_t begin;  // first audio frame (after an information frame)
  uint64_t end;
  FrameHeader format;
  FreeSize free;
  uint32_t free_bitrate = 0;  // free format: as its first frames' mean length gives it
};

uint32_t nominal_bitrate(const Stream& s) {
  return s.format.free_format() ? s.free_bitrate : s.format.bitrate;
}

// A free-format stream's rate: the unpadded length stands for a range of
// rates, while the padding slots that an encoder spreads over the frames
// make their mean length the rate's own. A cut last frame tells nothing.
uint32_t measure_free_bitrate(const Stream& s) {
  uint64_t pos = s.begin;
  uint64_t bytes = 0;
  uint64_t frames = 0;
  const uint64_t stop = std::min(s.end, s.begin + kHeadCheckBytes);
  while (pos < stop && pos + 4 <= s.end) {
    FrameHeader h;
    if (!header_at(s.r, pos, s.format, h)) break;
    const uint32_t len = frame_size(h, s.free);
    if (len > s.end - pos) break;
    bytes += len;
    ++frames;
    pos += len;
  }
  if (!frames) return free_format_bitrate(s.format, s.free.base, 1, s.free.pad);
  return free_format_bitrate(s.format, bytes, frames, s.free.pad);
}

uint32_t average_bitrate(uint64_t bytes, uint64_t ticks) {
  if (!ticks) return 0;
  return static_cast<uint32_t>(static_cast<double>(bytes) * 8.0 * kTicksPerSecond / ticks + 0.5);
}

struct LengthRange {
  uint64_t shortest = 0;
  uint64_t longest = 0;
};

// The frame lengths a stream of this version, layer and sample rate can
// have: those of its own bit rate for a constant stream, else those of any.
LengthRange possible_lengths(const Stream& s, bool constant) {
  FrameHeader h = s.format;
  h.padding = false;
  const uint32_t pad = h.layer == 1 ? 4 : 1;
  if (h.free_format()) return {s.free.base, s.free.base + s.free.pad};
  if (constant) return {frame_length(h, h.bitrate), frame_length(h, h.bitrate) + pad};
  return {frame_length(h, bitrate_of(h.version, h.layer, 1)),
          frame_length(h, bitrate_of(h.version, h.layer, 14)) + pad};
}

// Whether the information header describes this stream: its encoder
// extension's checksum holds, audio follows it, its byte count is near the
// file's, and its frame count is possible for that many bytes of this
// stream. A header that is cut from another file, damaged or simply wrong
// fails one of these, and the walk then counts the frames.
bool header_believed(const Stream& s, const VbrHeader& v, uint32_t info_frame_len,
                     bool audio_follows) {
  if (!v.has_frames || v.frames == 0 || !audio_follows) return false;
  if (v.has_encoder_tag && !v.encoder_tag_intact) return false;
  const uint64_t stream_bytes = s.end - s.begin + info_frame_len;
  if (v.has_bytes &&
      (stream_bytes + kByteSlack < v.bytes || stream_bytes > uint64_t(v.bytes) + kByteSlack))
    return false;
  const uint64_t audio_bytes =
      v.has_bytes ? (v.bytes > info_frame_len ? v.bytes - info_frame_len : 0) : s.end - s.begin;
  const LengthRange len = possible_lengths(s, v.kind == VbrHeader::Kind::info);
  // The last frame may be cut short.
  return uint64_t(v.frames) * len.shortest <= audio_bytes + len.longest &&
         audio_bytes <= (uint64_t(v.frames) + 1) * len.longest;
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
    pos += frame_size(h, s.free);
  }
  return true;
}

// Sees the stream as constant when its head, middle and end agree; a file
// that varies only elsewhere is rare, and its duration is still close. A
// probe that finds no frame of the stream (zeros of a sparse or partly
// downloaded file, another format) means the bytes cannot be trusted to be
// audio, and the walk counts.
bool looks_constant(const Stream& s) {
  const uint64_t length = s.end - s.begin;
  if (!frames_constant(s, s.begin, s.end, kHeadCheckBytes)) return false;
  if (length <= kHeadCheckBytes) return true;
  s.r.set_read_ahead(2 * kProbeBytes);
  const uint64_t probes[2] = {s.begin + length / 2, std::max(s.begin, s.end - kProbeBytes)};
  for (uint64_t at : probes) {
    SyncedFrame f;
    if (!find_frame(s.r, at, std::min(s.end, at + kProbeBytes), &s.format, s.free, f))
      return false;
    if (!frames_constant(s, f.offset, s.end, kProbeBytes)) return false;
  }
  return true;
}

struct MpegWalk {
  uint64_t frames = 0;
  uint64_t bytes = 0;
  uint64_t ticks = 0;
  bool variable = false;
};

// Counts the frames from s.begin as a decoder plays them: across damaged
// stretches, and on through a change of sample rate, version or layer, each
// frame at its own rate.
MpegWalk walk_mpeg_frames(const Stream& s) {
  MpegWalk w;
  FrameHeader format = s.format;
  FreeSize free = s.free;
  StreamFrames frames(format, free);
  uint64_t frame_ticks = ticks_per_frame(format);
  // A frame of the stream walked so far: same format, and in free format the
  // same frame length.
  const auto in_stream = [&](const SyncedFrame& f) {
    return same_stream(format, f.header) && (!format.free_format() || f.free == free);
  };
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
      w.ticks += frame_ticks;
      w.bytes += std::min<uint64_t>(len, s.end - (pos + off));
      if (rate != format.bitrate_index) w.variable = true;
      off += len;
    }
    pos += off;
    if (!lost) continue;
    // The holes of a sparse file are passed over unread, as zeros that a
    // decoder would skip; but a gap of written bytes longer than the junk
    // allowed before the first frame ends the stream, so that a zero-filled
    // giant is not read to its end.
    SyncedFrame f;
    uint64_t from = s.r.next_data(pos);
    bool found = false;
    for (int hole = 0; hole < kMaxHoles && from < s.end; ++hole) {
      found = find_frame(s.r, from, std::min(s.end, from + kMaxJunk), nullptr, {}, f);
      const uint64_t data = s.r.next_data(from + kMaxJunk);
      if (found || data <= from + kMaxJunk) break;
      from = data;
    }
    if (!found) break;
    // A frame stuck at the place of the last one is searched past once; the
    // frame found then may be of another stream.
    if (in_stream(f) && f.offset == pos &&
        !find_frame(s.r, pos + 1, std::min(s.end, pos + 1 + kMaxJunk), nullptr, {}, f))
      break;
    if (!in_stream(f)) {
      format = f.header;
      free = f.free;
      frames = StreamFrames(format, free);
      frame_ticks = ticks_per_frame(format);
      w.variable = true;
    }
    pos = f.offset;
  }
  return w;
}

void set_duration(StreamInfo& info, uint64_t ticks) {
  info.samples = ticks / ticks_per_sample(info.format);
  info.duration_ms = ticks * 1000 / kTicksPerSecond;
}

// The duration and rate an information header gives, once the stream has
// shown that it agrees with it.
void from_vbr_header(StreamInfo& info, const Stream& s, const VbrHeader& vbr, uint32_t header_len) {
  info.method = StreamInfo::Method::vbr_header;
  info.frames = vbr.frames;
  const uint64_t frame_ticks = ticks_per_frame(s.format);
  const uint64_t ticks = uint64_t(vbr.frames) * frame_ticks;
  const uint64_t trim = (uint64_t(vbr.encoder_delay) + vbr.end_padding) * ticks_per_sample(s.format);
  set_duration(info, ticks > trim ? ticks - trim : 0);
  if (vbr.kind == VbrHeader::Kind::info) {
    info.bitrate = nominal_bitrate(s);
    return;
  }
  info.variable = true;
  const uint64_t bytes =
      vbr.has_bytes && vbr.bytes > header_len ? vbr.bytes - header_len : s.end - s.begin;
  info.bitrate = average_bitrate(bytes, ticks);
}

// A constant stream: its frame count from its bytes.
void from_constant_bytes(StreamInfo& info, const Stream& s) {
  info.method = StreamInfo::Method::constant_bytes;
  const uint64_t bytes = s.end - s.begin;
  const uint64_t per_frame_num = std::max<uint64_t>(1, s.format.samples * nominal_bitrate(s));
  // Rounded: padding slots make a whole stream a fraction of a byte
  // shorter or longer than its frame count times the mean frame length.
  const uint64_t frames = (bytes * 8 * s.format.sample_rate + per_frame_num / 2) / per_frame_num;
  set_duration(info, frames * ticks_per_frame(s.format));
  info.bitrate = nominal_bitrate(s);
}

// The walked duration less the encoder's delay and padding, as decoders drop
// them, even where the header's frame count is not believed: they skip the
// delay (and their own) at the start, and drop the padding where the
// header's frame count puts it, whether the stream ends before that point,
// there, or later.
uint64_t without_gapless_trim(uint64_t ticks, const Stream& s, const VbrHeader& vbr) {
  const uint64_t tick = ticks_per_sample(s.format);
  if (vbr.has_frames && vbr.frames > 0) {
    const uint64_t announced = uint64_t(vbr.frames) * s.format.samples;
    if (announced + kDecoderDelay > vbr.end_padding) {
      const uint64_t cut_from = std::min(ticks, (announced + kDecoderDelay - vbr.end_padding) * tick);
      const uint64_t cut_to = std::min(ticks, announced * tick);
      if (cut_to > cut_from) ticks -= cut_to - cut_from;
    }
  }
  const uint64_t skip = (vbr.encoder_delay + kDecoderDelay) * tick;
  return ticks > skip ? ticks - skip : 0;
}

// Every frame walked, each at its own rate.
void from_frame_walk(StreamInfo& info, const Stream& s, const VbrHeader& vbr) {
  info.method = StreamInfo::Method::frame_walk;
  const MpegWalk w = walk_mpeg_frames(s);
  info.frames = w.frames;
  set_duration(info, vbr.has_gapless ? without_gapless_trim(w.ticks, s, vbr) : w.ticks);
  info.variable = w.variable;
  info.bitrate = w.variable ? average_bitrate(w.bytes, w.ticks) : nominal_bitrate(s);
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
  if (!find_frame(r, begin, begin + kMaxJunk, nullptr, {}, first)) return info;

  const uint32_t first_len = frame_size(first.header, first.free);
  const uint8_t* frame = r.at(first.offset, first_len);
  const VbrHeader vbr = frame ? parse_vbr_header(first.header, frame, first_len) : VbrHeader{};

  Stream s{r, first.offset, end, first.header, first.free};
  bool audio_follows = true;
  if (vbr.kind != VbrHeader::Kind::none) {
    s.begin += first_len;
    SyncedFrame next;
    audio_follows = find_frame(r, s.begin, s.begin + 4, &first.header, first.free, next);
    if (audio_follows) s.format = next.header;
  }
  if (s.format.free_format()) s.free_bitrate = measure_free_bitrate(s);
  info.valid = true;
  info.first_frame = first.offset;
  info.audio_begin = s.begin;
  info.end = end;
  info.vbr_kind = vbr.kind;
  info.format = s.format;

  if (vbr.kind != VbrHeader::Kind::none && header_believed(s, vbr, first_len, audio_follows))
    from_vbr_header(info, s, vbr, first_len);
  else if (vbr.kind == VbrHeader::Kind::none && looks_constant(s))
    from_constant_bytes(info, s);
  else
    from_frame_walk(info, s, vbr);
  return info;
}

}  // namespace xan
