/*
 * Turns a file, or any ByteSource, into the C interface's record, its facts and its check result.
 * describe_source finds the tags, reads them into the instance's TagFields, then analyzes the
 * stream between them, so the record's text pointers stay valid only until the next call on the
 * same Analyzer. check_file keeps its CheckResult in a.check and builds a.problems, whose detail
 * pointers point into it, so both live until the next check. The file entry points open a.file,
 * work through it and close it afterwards, and the analyze_* pair cuts the facts down to the
 * record.
 */
#include "xanalyze/analyzer.h"

#include <algorithm>
#include <cstring>

#include "xanalyze/stream_analysis.h"

namespace xan {
namespace {

// An absent text becomes a null pointer rather than an empty string, so callers can tell "no
// field" from "empty field".
const char* text_of(const std::optional<std::string>& s) { return s ? s->c_str() : nullptr; }

// A file that could not be opened and one that failed while reading both report XANALYZE_ERR_OPEN.
int32_t open_status(FileSource::OpenResult r) {
  switch (r) {
    case FileSource::OpenResult::ok: return XANALYZE_OK;
    case FileSource::OpenResult::not_regular_file: return XANALYZE_ERR_NOT_FILE;
    case FileSource::OpenResult::cannot_open:
    case FileSource::OpenResult::read_error: break;
  }
  return XANALYZE_ERR_OPEN;
}

uint32_t vbr_header_kind(VbrHeader::Kind kind) {
  switch (kind) {
    case VbrHeader::Kind::none: return XANALYZE_VBR_HEADER_NONE;
    case VbrHeader::Kind::xing: return XANALYZE_VBR_HEADER_XING;
    case VbrHeader::Kind::info: return XANALYZE_VBR_HEADER_INFO;
    case VbrHeader::Kind::vbri: return XANALYZE_VBR_HEADER_VBRI;
  }
  // Reached only for a value outside the enumerators. It then reads as no VBR header.
  return XANALYZE_VBR_HEADER_NONE;
}

uint32_t duration_source(StreamInfo::Method method) {
  switch (method) {
    case StreamInfo::Method::none: return XANALYZE_DURATION_NONE;
    case StreamInfo::Method::vbr_header: return XANALYZE_DURATION_VBR_HEADER;
    case StreamInfo::Method::constant_bytes: return XANALYZE_DURATION_CONSTANT_BYTES;
    case StreamInfo::Method::frame_walk: return XANALYZE_DURATION_FRAME_WALK;
  }
  return XANALYZE_DURATION_NONE;
}

}  // namespace

int32_t describe_file(Analyzer& a, const char* path, xanalyze_facts& facts, int dirfd) {
  const int32_t opened = open_status(a.file.open(dirfd, path));
  if (opened != XANALYZE_OK) return opened;
  const int32_t status = describe_source(a, a.file, facts);
  // Closed only after describe_source, because the analysis reads through a.file.
  a.file.close();
  return status;
}

int32_t describe_source(Analyzer& a, ByteSource& src, xanalyze_facts& facts) {
  const TagLayout layout = locate_tags(src);
  // Tags are read before the stream is judged, so a file that is not MPEG still hands back its
  // texts along with XANALYZE_ERR_NOT_MPEG.
  read_tags(src, layout, a.tags);
  const StreamInfo stream = analyze_stream(src, layout.audio_begin, layout.audio_end, a.chunk);

  xanalyze_record& record = facts.record;
  record.title = text_of(a.tags.title);
  record.artist = text_of(a.tags.artist);
  record.album = text_of(a.tags.album);
  record.year = text_of(a.tags.year);
  record.comment = text_of(a.tags.comment);
  record.genre = a.tags.genre;
  record.genre_text = text_of(a.tags.genre_text);
  // On this return the stream fields and valid stay as the caller cleared them, which is zero.
  if (!stream.valid) return XANALYZE_ERR_NOT_MPEG;

  record.mpeg_version = stream.format.version;
  record.layer = stream.format.layer;
  record.bitrate = stream.bitrate;
  record.sample_rate = stream.format.sample_rate;
  record.channel_mode = stream.format.mode;
  record.mono = stream.format.mode == XANALYZE_SINGLE_CHANNEL ? 1 : 0;
  record.valid = 1;
  // Clamped rather than wrapped: a duration of 5,000,000,000 ms is reported as 4294967295.
  record.duration_ms = static_cast<uint32_t>(std::min<uint64_t>(stream.duration_ms, UINT32_MAX));

  facts.vbr_header_kind = vbr_header_kind(stream.vbr_kind);
  facts.stream_offset = stream.first_frame;
  facts.audio_offset = stream.audio_begin;
  // Counted from where the stream begins to its end, so bytes before the audio are left out.
  facts.audio_bytes = stream.end - stream.audio_begin;
  facts.frames = stream.frames;
  facts.variable = stream.variable ? 1 : 0;
  facts.duration_source = duration_source(stream.method);
  return XANALYZE_OK;
}

int32_t analyze_file(Analyzer& a, const char* path, xanalyze_record& record, int dirfd) {
  xanalyze_facts facts{};
  const int32_t status = describe_file(a, path, facts, dirfd);
  // Copied even on failure, so the caller gets zeros and whatever texts were read.
  record = facts.record;
  return status;
}

// The check's kinds and statuses are the interface's numbers.
static_assert(static_cast<uint32_t>(ProblemKind::truncated) == XANALYZE_PROBLEM_TRUNCATED);
static_assert(static_cast<uint32_t>(ProblemKind::lost_sync) == XANALYZE_PROBLEM_LOST_SYNC);
static_assert(static_cast<uint32_t>(ProblemKind::junk_before) == XANALYZE_PROBLEM_JUNK_BEFORE);
static_assert(static_cast<uint32_t>(ProblemKind::junk_after) == XANALYZE_PROBLEM_JUNK_AFTER);
static_assert(static_cast<uint32_t>(ProblemKind::crc) == XANALYZE_PROBLEM_CRC);
static_assert(static_cast<uint32_t>(ProblemKind::mixed) == XANALYZE_PROBLEM_MIXED);
static_assert(static_cast<uint32_t>(ProblemKind::count_mismatch) == XANALYZE_PROBLEM_COUNT_MISMATCH);
static_assert(static_cast<uint32_t>(ProblemKind::no_vbr_header) == XANALYZE_PROBLEM_NO_VBR_HEADER);
static_assert(static_cast<uint32_t>(ProblemKind::few_frames) == XANALYZE_PROBLEM_FEW_FRAMES);
static_assert(static_cast<uint32_t>(ProblemKind::no_audio) == XANALYZE_PROBLEM_NO_AUDIO);
static_assert(static_cast<uint32_t>(ProblemKind::tag) == XANALYZE_PROBLEM_TAG);
// check_file casts CheckStatus straight into out.status, so these numbers must match too.
static_assert(static_cast<uint32_t>(CheckStatus::sound) == XANALYZE_CHECK_SOUND);
static_assert(static_cast<uint32_t>(CheckStatus::note) == XANALYZE_CHECK_NOTE);
static_assert(static_cast<uint32_t>(CheckStatus::damaged) == XANALYZE_CHECK_DAMAGED);
static_assert(static_cast<uint32_t>(CheckStatus::unreadable) == XANALYZE_CHECK_UNREADABLE);

int32_t check_file(Analyzer& a, const char* path, xanalyze_check& out, int dirfd) {
  // Set first, so a file that fails to open returns with the unreadable status rather than zero.
  out.status = XANALYZE_CHECK_UNREADABLE;
  const int32_t opened = open_status(a.file.open(dirfd, path));
  if (opened != XANALYZE_OK) return opened;
  // Kept in the instance, not in a local: the problems' detail pointers built below would
  // otherwise dangle once this returns.
  a.check = check_source(a.file, locate_tags(a.file), a.chunk);
  // Asked before close, while the file is still open.
  const bool changed = a.file.changed_since_open();
  a.file.close();
  const CheckResult& c = a.check;
  a.problems.clear();
  for (const Problem& p : c.problems)
    a.problems.push_back({static_cast<uint32_t>(p.kind), p.damages ? 1u : 0u, p.offset, p.frame, p.ms,
                          p.bytes, p.detail.c_str()});
  // A file that changed while it was read is unreadable, whatever the walk found, though its
  // problems are still handed out.
  out.status = static_cast<uint32_t>(changed ? CheckStatus::unreadable : c.status);
  out.frames = c.frames;
  out.audio_bytes = c.audio_bytes;
  out.unidentified_bytes = c.unidentified_bytes;
  // The count of all findings; problems_kept may be smaller, because the check keeps at most
  // kMaxProblems.
  out.problem_count = c.problem_count;
  out.problems = a.problems.data();
  out.problems_kept = static_cast<uint32_t>(a.problems.size());
  out.changed = changed ? 1 : 0;
  std::memcpy(out.fingerprint, c.fingerprint, sizeof out.fingerprint);
  // OK means only that the check ran; whether the file is damaged is in out.status.
  return XANALYZE_OK;
}

int32_t analyze_source(Analyzer& a, ByteSource& src, xanalyze_record& record) {
  xanalyze_facts facts{};
  const int32_t status = describe_source(a, src, facts);
  record = facts.record;
  return status;
}

}  // namespace xan
