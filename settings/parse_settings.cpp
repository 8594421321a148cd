// The settings text's quirks are kept on purpose: the first "=" splits, nothing is trimmed, and
// the format values go through the lenient number reader, so "2 " is not 2.

#include <cstdint>

#include "common/ascii.h"
#include "common/number_reader.h"
#include "settings/settings.h"

namespace kav {
namespace {

constexpr uint64_t kMaxColumnWidth = 1000;
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

bool is_one(std::string_view value) { return value == "1"; }

// A format's number becomes its named value here, and only here; a number
// past the last value leaves the option as it was.
template <typename Format>
void set_format(Format& option, std::string_view value, Format last) {
  const auto number = static_cast<uint32_t>(read_number(value));
  if (number <= static_cast<uint32_t>(last)) option = static_cast<Format>(number);
}

// Runs of digits are widths, other characters separate them; a run too large
// for a width is passed over, however long.
void read_widths(WidthList& widths, std::string_view value) {
  size_t taken = 0;
  for_each_digit_run(value, kMaxColumnWidth, [&](uint64_t number) {
    if (number <= kMaxColumnWidth) widths[taken++] = static_cast<int>(number);
    return taken < widths.size();
  });
}

void apply_line(Settings& s, std::string_view key, std::string_view value, bool& columns_seen) {
  auto is = [&](std::string_view name) { return equal_ignoring_ascii_case(key, name); };
  if (is("Columns")) {
    s.columns.emplace_back(value);
    columns_seen = true;
  } else if (is("Separator")) {
    s.separator = value;
  } else if (is("Header")) {
    s.header = is_one(value);
  } else if (is("Totals")) {
    s.totals = is_one(value);
  } else if (is("SubDirectories")) {
    s.subdirectories = is_one(value);
  } else if (is("OnlyMp3")) {
    s.only_mp3 = is_one(value);
  } else if (is("OnlyDirectories")) {
    s.folder_mode = is_one(value);
  } else if (is("StartingFolder")) {
    s.starting_folder = value;
  } else if (is("FormatDuration")) {
    set_format(s.display.duration, value, DurationFormat::Seconds);
  } else if (is("FormatBytes")) {
    set_format(s.display.bytes, value, BytesFormat::Plain);
  } else if (is("FormatMBytes")) {
    set_format(s.display.mbytes, value, MBytesFormat::ThreeDecimals);
  } else if (is("FormatDirectory")) {
    set_format(s.display.directory, value, DirectoryFormat::BelowRoot);
  } else if (is("ColumnsSize")) {
    read_widths(s.widths, value);
  } else if (is("EnqueueCommand")) {
    s.enqueue_command = value;
  } else if (is("Cache")) {
    s.cache = is_one(value);
  } else if (is("CheckOnSearch")) {
    s.check_on_search = is_one(value);
  } else if (is("DuplicateSeconds")) {
    if (const std::optional<uint32_t> ms = read_seconds_ms(value)) s.duplicate_ms = *ms;
  } else if (is("FollowChanges")) {
    s.follow_changes = is_one(value);
  } else if (is("FollowRecheck")) {
    const int32_t seconds = read_number(value);
    if (seconds > 0) s.recheck_seconds = seconds;
  }
}

}  // namespace

Settings parse_settings(std::string_view text, const Settings& defaults) {
  Settings s = defaults;
  bool columns_seen = false;

  // Editors that save "UTF-8 with BOM" put the mark first; it is no part of
  // the first key.
  if (text.substr(0, kUtf8Mark.size()) == kUtf8Mark) text.remove_prefix(kUtf8Mark.size());
  text = text.substr(0, text.find('\0'));
  size_t pos = 0;
  while (pos < text.size()) {
    // A line ends at CR LF, CR or LF: the files of this program's first home
    // end lines with CR, every Linux editor writes LF alone.
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    if (end < text.size() && text[end] == '\r' && pos < text.size() && text[pos] == '\n') ++pos;

    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    apply_line(s, line.substr(0, eq), line.substr(eq + 1), columns_seen);
  }

  if (!columns_seen) s.columns.emplace_back(kDefaultColumns);
  return s;
}

}  // namespace kav
