#include "cache/entry_bytes.h"

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>

namespace kav {
namespace {

// Numbers as variable-length integers (seven bits a byte, low bits first,
// the high bit saying that more follow): most of them are small, and the
// cache stays small with them. The same bytes on every machine.
void put_number(std::string& out, uint64_t value) {
  while (value >= 0x80) {
    out.push_back(static_cast<char>((value & 0x7F) | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<char>(value));
}

// Times may lie before 1970: the sign goes into the lowest bit.
uint64_t zigzag(int64_t value) {
  return (static_cast<uint64_t>(value) << 1) ^ static_cast<uint64_t>(value >> 63);
}

int64_t unzigzag(uint64_t value) {
  return static_cast<int64_t>(value >> 1) ^ -static_cast<int64_t>(value & 1);
}

// A text is its length plus one, then its bytes; no text is a 0.
void put_text(std::string& out, const std::optional<std::string>& text) {
  if (!text) {
    put_number(out, 0);
    return;
  }
  put_number(out, text->size() + 1);
  out.append(*text);
}

// Reads from the front of what is left; every read fails once the bytes
// run out or hold what this program never writes, so one check at the end
// says whether the whole entry was there.
struct Reader {
  std::string_view rest;
  bool ok = true;

  uint64_t number() {
    uint64_t value = 0;
    for (int shift = 0; shift < 64 && !rest.empty(); shift += 7) {
      const auto byte = static_cast<unsigned char>(rest.front());
      rest.remove_prefix(1);
      value |= uint64_t{byte & 0x7Fu} << shift;
      // A last byte of 0 after others is a longer form than ours: refused,
      // so that each value has one spelling (a flag of 1 is never 0x81 0x00).
      if ((byte & 0x80) == 0) {
        if (byte == 0 && shift > 0) break;
        return value;
      }
    }
    ok = false;
    return 0;
  }

  template <std::unsigned_integral N>
  N number_of() {
    const uint64_t value = number();
    if (value > std::numeric_limits<N>::max()) ok = false;
    return static_cast<N>(value);
  }

  std::optional<std::string> text() {
    const uint64_t size_and_one = number();
    if (!ok || size_and_one == 0) return std::nullopt;
    if (rest.size() < size_and_one - 1) {
      ok = false;
      return std::nullopt;
    }
    std::string t(rest.substr(0, size_and_one - 1));
    rest.remove_prefix(size_and_one - 1);
    return t;
  }
};

// An analysis's fields go as numbers and texts, in the order of
// for_each_analysis_field (common/analysis.h).
void put_field(std::string& out, uint64_t number) { put_number(out, number); }
void put_field(std::string& out, const std::optional<std::string>& text) { put_text(out, text); }

// A check follows the analysis it was made with: its numbers, the
// fingerprint's sixteen bytes as they are, then the problems kept.
void put_check(std::string& out, const CheckReport& c) {
  put_number(out, static_cast<uint64_t>(c.status));
  put_number(out, c.frames);
  put_number(out, c.audio_bytes);
  put_number(out, c.unidentified_bytes);
  put_number(out, c.problem_count);
  out.append(reinterpret_cast<const char*>(c.fingerprint.data()), c.fingerprint.size());
  put_number(out, c.problems.size());
  for (const CheckProblem& p : c.problems) {
    put_text(out, p.kind);
    put_number(out, p.damages ? 1 : 0);
    put_number(out, p.offset);
    put_number(out, p.frame);
    put_number(out, p.ms);
    put_number(out, p.bytes);
    put_text(out, p.detail);
  }
}

// What no check this program keeps could hold: a longer list is not ours.
constexpr uint64_t kMostProblemsKept = 1024;

CheckRef read_check(Reader& r) {
  auto c = std::make_shared<CheckReport>();
  const uint64_t status = r.number();
  if (status > static_cast<uint64_t>(CheckStatus::sound)) r.ok = false;
  c->status = static_cast<CheckStatus>(status);
  c->frames = r.number();
  c->audio_bytes = r.number();
  c->unidentified_bytes = r.number();
  c->problem_count = r.number();
  if (r.rest.size() < c->fingerprint.size()) r.ok = false;
  if (!r.ok) return nullptr;
  std::copy_n(r.rest.begin(), c->fingerprint.size(), c->fingerprint.begin());
  r.rest.remove_prefix(c->fingerprint.size());
  const uint64_t kept = r.number();
  if (kept > kMostProblemsKept) r.ok = false;
  for (uint64_t i = 0; r.ok && i < kept; ++i) {
    CheckProblem p;
    p.kind = r.text().value_or("");
    const uint64_t damages = r.number();
    if (damages > 1) r.ok = false;
    p.damages = damages == 1;
    p.offset = r.number();
    p.frame = r.number();
    p.ms = r.number();
    p.bytes = r.number();
    p.detail = r.text().value_or("");
    c->problems.push_back(std::move(p));
  }
  if (!r.ok) return nullptr;
  return c;
}

template <std::unsigned_integral N>
void read_field(Reader& r, N& number) {
  number = r.number_of<N>();
}
void read_field(Reader& r, std::optional<std::string>& text) { text = r.text(); }

}  // namespace

std::string entry_bytes(const CacheEntry& entry) {
  std::string out;
  out.reserve(entry.analysis ? 160 : 48);
  put_number(out, entry.check.device);
  put_number(out, entry.check.inode);
  put_number(out, entry.check.size);
  put_number(out, zigzag(entry.check.mtime_ns));
  put_number(out, zigzag(entry.check.ctime_ns));
  put_number(out, entry.check.medium);
  put_number(out, entry.result_version);
  put_number(out, zigzag(entry.written_ns));
  put_number(out, entry.analysis ? 1 : 0);
  if (!entry.analysis) return out;
  const Analysis& a = *entry.analysis;
  for_each_analysis_field([&](auto member, auto) { put_field(out, a.*member); });
  put_number(out, entry.checked ? 1 : 0);
  if (entry.checked) put_check(out, *entry.checked);
  return out;
}

bool read_entry_bytes(std::string_view bytes, CacheEntry& entry) {
  Reader r{bytes};
  entry.check.device = r.number();
  entry.check.inode = r.number();
  entry.check.size = r.number();
  entry.check.mtime_ns = unzigzag(r.number());
  entry.check.ctime_ns = unzigzag(r.number());
  entry.check.medium = r.number();
  entry.result_version = r.number_of<uint32_t>();
  entry.written_ns = unzigzag(r.number());
  entry.analysis.reset();
  entry.checked.reset();
  const uint64_t accepted = r.number();
  if (accepted > 1) return false;
  if (accepted == 1) {
    Analysis& a = entry.analysis.emplace();
    for_each_analysis_field([&](auto member, auto) { read_field(r, a.*member); });
    const uint64_t checked = r.number();
    if (checked > 1) return false;
    entry.checked = checked == 1 ? read_check(r) : nullptr;
  }
  return r.ok && r.rest.empty();
}

}  // namespace kav
