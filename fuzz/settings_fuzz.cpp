// The settings reader on arbitrary text, parsed in memory and read from a
// file of the same bytes: both must give the same settings, and every value
// must stay within what the window can apply.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "settings/settings.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "settings_fuzz: %s\n", what);
  std::abort();
}

// Compares, field by field, the settings that the text parse and the file read must agree on.
bool same(const kav::Settings& a, const kav::Settings& b) {
  return a.columns == b.columns && a.separator == b.separator && a.header == b.header &&
         a.totals == b.totals && a.subdirectories == b.subdirectories &&
         a.only_mp3 == b.only_mp3 && a.folder_mode == b.folder_mode &&
         a.starting_folder == b.starting_folder && a.display.duration == b.display.duration &&
         a.display.bytes == b.display.bytes && a.display.mbytes == b.display.mbytes &&
         a.display.directory == b.display.directory && a.widths == b.widths &&
         a.enqueue_command == b.enqueue_command;
}

void check_ranges(const kav::Settings& s) {
  // The defaults passed in have no columns, so a non-empty list here must come from parsing the
  // text.
  if (s.columns.empty()) fail("no Columns entry");
  const kav::DisplayOptions& d = s.display;
  using kav::BytesFormat, kav::DirectoryFormat, kav::DurationFormat, kav::MBytesFormat;
  // Each enum is bounded by its first and last named value, so any cast-in number outside them
  // fails.
  if (d.duration < DurationFormat::Letters || d.duration > DurationFormat::Seconds ||
      d.bytes < BytesFormat::Grouped || d.bytes > BytesFormat::Plain ||
      d.mbytes < MBytesFormat::Whole || d.mbytes > MBytesFormat::ThreeDecimals ||
      d.directory < DirectoryFormat::FullPath || d.directory > DirectoryFormat::BelowRoot)
    fail("format option out of range");
  // Widths from 0 through 1000 inclusive are accepted.
  for (int w : s.widths)
    if (w < 0 || w > 1000) fail("column width out of range");
}

const std::string& file_path() {
  // Created once per run. The /proc path lets the settings reader open the in-memory file by name.
  static const std::string path = [] {
    const int fd = memfd_create("settings_fuzz", 0);
    if (fd < 0) fail("memfd_create");
    return "/proc/self/fd/" + std::to_string(fd);
  }();
  return path;
}

void write_file(const uint8_t* data, size_t size) {
  // 14 is the length of "/proc/self/fd/", so atoi reads the descriptor number that follows.
  const int fd = std::atoi(file_path().c_str() + 14);
  // Emptied first, so a shorter input leaves no bytes of the previous one behind.
  if (ftruncate(fd, 0) != 0) fail("ftruncate");
  // A single pwrite must write everything, or the run aborts; an empty input writes nothing and
  // leaves an empty file.
  if (size > 0 && pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) fail("pwrite");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  kav::Settings defaults;
  defaults.columns.clear();
  // A recognisable starting folder, so a value kept from the defaults compares equal in both
  // readings.
  defaults.starting_folder = "/start";

  const kav::Settings parsed = kav::parse_settings(text, defaults);
  check_ranges(parsed);

  write_file(data, size);
  const kav::SettingsRead read = kav::read_settings_file(file_path(), defaults, false);
  // The file was just written, so any failure to read it, or any reported problem, counts as a
  // fault.
  if (!read.read || !read.problem.empty()) fail("a readable file was not read");
  if (!same(parsed, read.settings)) fail("file and text give different settings");
  return 0;
}
