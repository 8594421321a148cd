// The analyzer on arbitrary bytes, twice: from a buffer and from a file
// holding the same bytes. Both readings must agree (the file is read through
// its head and tail buffers, the buffer straight), and every record must keep
// the interface's promises: known formats only, texts of at most 511 bytes of
// well-formed UTF-8. Then the same bytes as the head, and as the tail, of a
// virtual giant of several GiB that reads zeros elsewhere: a size field that
// drives a loop over it would read far more than the 16 MiB the interface
// promises for any file, which small inputs alone never reveal. The same
// file through the facts call of the C interface, as a caller built with
// later fields: the record inside must be the record, the stream's facts
// must lie within the file, and nothing past the library's own size may be
// written.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "tests/support/giant_source.h"
#include "xanalyze/analyzer.h"

namespace {

constexpr uint64_t kGiantBytes = 5ull << 30;
// What the interface promises to read at most of any file, giants included.
constexpr uint64_t kReadBudget = 16ull << 20;

using Text = std::optional<std::string>;

struct Reading {
  int32_t status = 0;
  xanalyze_record numbers{};  // texts cleared: compared through the copies below
  Text title, artist, album, year, comment, genre_text;
  bool operator==(const Reading& o) const {
    return status == o.status && std::memcmp(&numbers, &o.numbers, sizeof numbers) == 0 &&
           title == o.title && artist == o.artist && album == o.album && year == o.year &&
           comment == o.comment && genre_text == o.genre_text;
  }
};

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "analyzer_fuzz: %s\n", what);
  std::abort();
}

bool well_formed_utf8(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<uint8_t>(s[i]);
    size_t extra = 0;
    uint32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      extra = 1, cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2, cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3, cp = c & 0x07;
    } else {
      return false;
    }
    if (i + extra >= s.size()) return false;  // cut short
    for (size_t k = 1; k <= extra; ++k) {
      const auto d = static_cast<uint8_t>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += extra + 1;
  }
  return true;
}

Text copy_text(const char* p) {
  if (!p) return std::nullopt;
  std::string s(p);
  if (s.size() > 511) fail("text longer than 511 bytes");
  if (!well_formed_utf8(s)) fail("text is not well-formed UTF-8");
  return s;
}

Reading take(int32_t status, const xanalyze_record& r) {
  Reading out;
  out.status = status;
  out.title = copy_text(r.title);
  out.artist = copy_text(r.artist);
  out.album = copy_text(r.album);
  out.year = copy_text(r.year);
  out.comment = copy_text(r.comment);
  out.genre_text = copy_text(r.genre_text);
  out.numbers = r;
  out.numbers.title = out.numbers.artist = out.numbers.album = out.numbers.year =
      out.numbers.comment = out.numbers.genre_text = nullptr;
  if (out.genre_text && r.genre != 0) fail("genre text beside a genre number");
  if (status == XANALYZE_OK) {
    const bool known_version = r.mpeg_version == 1 || r.mpeg_version == 2 || r.mpeg_version == 25;
    if (!known_version || r.layer < 1 || r.layer > 3 || r.channel_mode > 3 || r.valid != 1 ||
        r.mono != (r.channel_mode == XANALYZE_SINGLE_CHANNEL ? 1u : 0u))
      fail("record of an unknown format");
    switch (r.sample_rate) {
      case 8000: case 11025: case 12000: case 16000: case 22050:
      case 24000: case 32000: case 44100: case 48000: break;
      default: fail("unknown sample rate");
    }
  } else if (status != XANALYZE_ERR_NOT_MPEG) {
    fail("unexpected status for readable bytes");
  }
  return out;
}

xan::Analyzer& analyzer() {
  static xan::Analyzer a;
  return a;
}

// One file for the whole run, rewritten for each input.
const std::string& file_path() {
  static const std::string path = [] {
    const int fd = memfd_create("analyzer_fuzz", 0);
    if (fd < 0) fail("memfd_create");
    return "/proc/self/fd/" + std::to_string(fd);
  }();
  return path;
}

void write_file(const uint8_t* data, size_t size) {
  const int fd = std::atoi(file_path().c_str() + std::strlen("/proc/self/fd/"));
  if (ftruncate(fd, 0) != 0) fail("ftruncate");
  size_t done = 0;
  while (done < size) {
    const ssize_t n = pwrite(fd, data + done, size - done, static_cast<off_t>(done));
    if (n <= 0) fail("pwrite");
    done += static_cast<size_t>(n);
  }
}

xanalyzer_handle facts_instance() {
  static const xanalyzer_handle handle = [] {
    xanalyzer_handle h = 0;
    if (xanalyzer_new(&h) != XANALYZE_OK) fail("xanalyzer_new");
    return h;
  }();
  return handle;
}

void check_stream_facts(int32_t status, const xanalyze_facts& f, uint64_t size) {
  if (status != XANALYZE_OK) {
    if (f.vbr_header_kind || f.stream_offset || f.audio_offset || f.audio_bytes || f.frames ||
        f.variable || f.duration_source != XANALYZE_DURATION_NONE)
      fail("stream facts without a stream");
    return;
  }
  if (f.stream_offset > f.audio_offset || f.audio_offset > size || f.audio_bytes > size - f.audio_offset)
    fail("stream facts outside the file");
  if (f.vbr_header_kind > XANALYZE_VBR_HEADER_VBRI ||
      (f.vbr_header_kind == XANALYZE_VBR_HEADER_NONE) != (f.audio_offset == f.stream_offset))
    fail("information header and audio offset disagree");
  if (f.duration_source == XANALYZE_DURATION_NONE || f.duration_source > XANALYZE_DURATION_FRAME_WALK)
    fail("unknown duration source");
  if (f.duration_source == XANALYZE_DURATION_CONSTANT_BYTES && f.frames != 0)
    fail("a frame count that was never counted");
  if (f.variable > 1) fail("variable is neither 0 nor 1");
}

void check_facts(const Reading& from_file, uint64_t size) {
  constexpr unsigned char kGuard = 0x5A;
  struct {
    xanalyze_facts facts;
    unsigned char later_fields[24];
  } call;
  std::memset(&call, kGuard, sizeof call);
  call.facts.size = sizeof call;
  const int32_t status =
      xanalyzer_describe_file_at(facts_instance(), AT_FDCWD, file_path().c_str(), &call.facts);
  if (call.facts.size != sizeof(xanalyze_facts)) fail("facts' size not the library's own");
  for (unsigned char b : call.later_fields)
    if (b != kGuard) fail("facts written past the library's own size");
  if (!(take(status, call.facts.record) == from_file)) fail("facts' record differs from the record");
  check_stream_facts(status, call.facts, size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  xan::Analyzer& a = analyzer();

  xan::MemorySource memory({data, size});
  xanalyze_record r1{};
  const Reading from_memory = take(xan::analyze_source(a, memory, r1), r1);

  write_file(data, size);
  xanalyze_record r2{};
  const Reading from_file = take(xan::analyze_file(a, file_path().c_str(), r2), r2);

  if (!(from_memory == from_file)) fail("buffer and file readings differ");
  check_facts(from_file, size);

  // As the head of a giant of real zeros, and as the tail of a sparse one.
  const std::span<const uint8_t> input(data, size);
  kav::test::GiantSource head(kGiantBytes, input, {}, false);
  xanalyze_record r3{};
  take(xan::analyze_source(a, head, r3), r3);
  kav::test::GiantSource tail(kGiantBytes, {}, input, true);
  xanalyze_record r4{};
  take(xan::analyze_source(a, tail, r4), r4);
  if (head.bytes_read > kReadBudget) fail("more than 16 MiB read of a giant with this head");
  if (tail.bytes_read > kReadBudget) fail("more than 16 MiB read of a giant with this tail");

  // The check reads the whole of what it is given and keeps its promises:
  // its counts fit the input, no more problems kept than counted, a status
  // that follows from them.
  xan::MemorySource whole({data, size});
  const xan::CheckResult c = xan::check_source(whole, xan::locate_tags(whole), a.chunk);
  if (c.audio_bytes > size || c.unidentified_bytes > size) fail("check counts more bytes than the input has");
  if (c.problems.size() > xan::kMaxProblems || c.problems.size() > c.problem_count)
    fail("check keeps more problems than it counts");
  for (const xan::Problem& p : c.problems)
    if (p.offset > size) fail("check places a problem past the input");
  if ((c.frames == 0) != (c.status == xan::CheckStatus::unreadable)) fail("check status and frames disagree");
  return 0;
}
