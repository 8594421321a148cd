// xanalyze-info FILE...: the analysis record of each file, one tab-separated
// line each, under a header line naming the columns.

#include <fcntl.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "common/version.h"
#include "xanalyze/xanalyze.h"

namespace {

// Tabs and line breaks (and other control characters) would break the
// table's lines and columns; they show as spaces.
void put_text(std::string& line, const char* text) {
  // A null text leaves an empty column; the tab that follows still separates it from the next one.
  if (text)
    for (const char* p = text; *p; ++p)
      line += (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7F) ? ' ' : *p;
  // Every field ends in a tab. The last one is either turned into a newline or written without
  // this helper.
  line += '\t';
}

void put_number(std::string& line, long long n) {
  line += std::to_string(n);
  line += '\t';
}

constexpr char kUsage[] = "usage: xanalyze-info [--check] [--] FILE...\n";

constexpr char kHelp[] =
    "Prints what libxanalyze reports of each FILE: a header line naming the\n"
    "columns, then one tab-separated line per file.\n"
    "\n"
    "  --check    check every frame of each FILE instead: one line per problem\n"
    "             (path, check, kind, offset, frame, ms, bytes, detail), one\n"
    "             line with an empty kind for a file without any\n"
    "  --help     this text\n"
    "  --version  the program's version\n"
    "  --         what follows is a file, even when it starts with \"-\"\n";

// The whole text or a failure: a help nobody could read is not a success.
int print(const std::string& text) {
  // fputs alone can leave bytes in the buffer, so the flush brings out a write error here, where
  // it can still set the exit status.
  const bool written = std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0;
  return written ? 0 : 1;
}

const char* check_word(uint32_t status) {
  switch (status) {
    case XANALYZE_CHECK_SOUND: return "sound";
    case XANALYZE_CHECK_NOTE: return "note";
    case XANALYZE_CHECK_DAMAGED: return "damaged";
    // XANALYZE_CHECK_UNREADABLE and any unknown value both print as "unreadable".
    default: return "unreadable";
  }
}

// The problems the check of each file found, one line each.
void print_checks(xanalyzer_handle handle, char** files, int count) {
  std::fputs("path\tcheck\tkind\toffset\tframe\tms\tbytes\tdetail\n", stdout);
  std::string line;
  for (int i = 0; i < count; ++i) {
    xanalyze_check c{};
    c.size = sizeof c;
    // The return value is ignored. A file that cannot be checked still comes back as "unreadable"
    // with no problems, and so gets the single line below.
    xanalyzer_check_file_at(handle, AT_FDCWD, files[i], &c);
    auto start = [&] {
      line.clear();
      put_text(line, files[i]);
      put_text(line, check_word(c.status));
    };
    if (c.problems_kept == 0) {
      start();
      // After the check column come five tabs and a newline: six empty columns, from kind to
      // detail.
      line += "\t\t\t\t\t\n";
      std::fputs(line.c_str(), stdout);
    }
    // Only the kept problems are printed; the count of all of them is not shown.
    for (uint32_t k = 0; k < c.problems_kept; ++k) {
      const xanalyze_problem& p = c.problems[k];
      start();
      put_text(line, xanalyze_problem_kind_name(p.kind));
      put_number(line, static_cast<long long>(p.offset));
      put_number(line, static_cast<long long>(p.frame));
      put_number(line, static_cast<long long>(p.ms));
      put_number(line, static_cast<long long>(p.bytes));
      put_text(line, p.detail);
      // The detail's trailing tab becomes the end of the row.
      line.back() = '\n';
      std::fputs(line.c_str(), stdout);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  // --help and --version only before the files, and never after "--", so that
  // every other argument, whatever it looks like, stays a file's name.
  int first_file = 1;
  if (argc > 1 && std::strcmp(argv[1], "--help") == 0) return print(std::string(kUsage) + "\n" + kHelp);
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0)
    return print(std::string("xanalyze-info ") + kav::kVersion + "\n");
  // --check counts only as the first argument, so "--check --help" lists a file named --help.
  const bool checks = argc > 1 && std::strcmp(argv[1], "--check") == 0;
  if (checks) ++first_file;
  // Only one "--" is skipped, and only right after the options.
  if (argc > first_file && std::strcmp(argv[first_file], "--") == 0) ++first_file;
  if (argc <= first_file) {
    std::fputs(kUsage, stderr);
    // Exit status 2 means wrong usage.
    return 2;
  }
  xanalyzer_handle handle = 0;
  const int32_t created = xanalyzer_new(&handle);
  if (created != XANALYZE_OK) {
    std::fprintf(stderr, "xanalyze-info: no analyzer instance (error %d)\n", created);
    // On failure xanalyzer_new leaves the handle at 0, which delete rejects without harm.
    xanalyzer_delete(handle);
    return 1;
  }
  if (checks) {
    print_checks(handle, argv + first_file, argc - first_file);
    xanalyzer_delete(handle);
    // Exits 0 whatever the checks found; the results are only in the table.
    return 0;
  }
  std::fputs("path\tstatus\tmpeg_version\tlayer\tbitrate\tsample_rate\tchannel_mode\tmono\t"
             "title\tartist\talbum\tyear\tcomment\tgenre\tgenre_text\tvalid\tduration_ms\n",
             stdout);
  std::string line;
  for (int i = first_file; i < argc; ++i) {
    xanalyze_record r;
    // The library accepts only flags 0, 0, 4 here. It zeroes the record first, so a failed file
    // prints zeros and empty texts.
    const int32_t status = xanalyzer_process_file(handle, argv[i], &r, 0, 0, 4);
    line.clear();
    put_text(line, argv[i]);
    // The status column holds the library's return code for this file.
    put_number(line, status);
    put_number(line, r.mpeg_version);
    put_number(line, r.layer);
    put_number(line, r.bitrate);
    put_number(line, r.sample_rate);
    put_number(line, r.channel_mode);
    put_number(line, r.mono);
    put_text(line, r.title);
    put_text(line, r.artist);
    put_text(line, r.album);
    put_text(line, r.year);
    put_text(line, r.comment);
    put_number(line, r.genre);
    put_text(line, r.genre_text);
    put_number(line, r.valid);
    // The last column is written directly, so the row gets no trailing tab.
    line += std::to_string(r.duration_ms);
    line += '\n';
    std::fputs(line.c_str(), stdout);
  }
  xanalyzer_delete(handle);
  // Exits 0 even when files failed; each failure shows only in its status column.
  return 0;
}
