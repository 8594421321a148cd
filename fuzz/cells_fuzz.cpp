// Cell texts and the column list on arbitrary bytes. The column list is
// checked against a plain reading of its rule; the read-back must read any
// text without fault, and read every text the formats write back to the
// value written, whatever the value and display options.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "catalogue/cell_formats.h"
#include "export/export.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "cells_fuzz: %s\n", what);
  std::abort();
}

// Every run of digits is a number: 0 a blank field, 1..kColumnCount a
// column, larger ones left out; at most kMaxListEntries entries.
std::vector<kav::ListEntry> plain_column_list(std::string_view text) {
  std::vector<kav::ListEntry> out;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] < '0' || text[i] > '9') {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
    std::string_view run = text.substr(i, j - i);
    while (run.size() > 1 && run.front() == '0') run.remove_prefix(1);
    int value = kav::kColumnCount + 1;  // too large
    if (run.size() <= 2) value = std::atoi(std::string(run).c_str());
    if (out.size() < size_t(kav::kMaxListEntries) && value <= kav::kColumnCount)
      out.push_back(value == 0 ? kav::ListEntry() : kav::column_at(value - 1));
    i = j;
  }
  return out;
}

void check_separator(std::string_view text) {
  const std::string cut = kav::cut_separator(text);
  if (cut.size() > kav::kMaxSeparatorBytes || text.substr(0, cut.size()) != cut)
    fail("separator is not a short prefix");
  if (text.size() <= kav::kMaxSeparatorBytes && cut != text) fail("short separator was cut");
  if (cut.size() < text.size() && cut.size() > 0 &&
      (static_cast<uint8_t>(text[cut.size()]) & 0xC0) == 0x80)
    fail("separator cut inside a character");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 9) return -1;
  kav::DisplayOptions options;
  options.duration = static_cast<kav::DurationFormat>(data[0] % 5);
  options.bytes = static_cast<kav::BytesFormat>((data[0] / 5) % 2);
  options.mbytes = static_cast<kav::MBytesFormat>((data[0] / 10) % 4);
  uint64_t value = 0;
  std::memcpy(&value, data + 1, sizeof value);
  // Small values matter most: let the fuzzer reach them by the top byte.
  if (data[0] & 0x80) value >>= (data[8] % 64);
  const std::string_view text(reinterpret_cast<const char*>(data + 9), size - 9);

  if (kav::read_column_list(text) != plain_column_list(text)) fail("column list misread");
  check_separator(text);

  (void)kav::read_bytes(text, options);
  (void)kav::read_duration(text, options);

  if (kav::read_bytes(kav::bytes_text(value, options), options) != value)
    fail("bytes cell does not read back");
  if (kav::read_duration(kav::duration_text(value, options), options) != value)
    fail("duration cell does not read back");
  return 0;
}
