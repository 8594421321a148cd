#pragma once
// One analyzer instance: everything it keeps between files (buffers, texts),
// and the analysis of one file into the record.

#include <fcntl.h>

#include <cstdint>
#include <vector>

#include "xanalyze/check.h"
#include "xanalyze/file_source.h"
#include "xanalyze/tags/tags.h"
#include "xanalyze/xanalyze.h"

namespace xan {

struct Analyzer {
  FileSource file;
  std::vector<uint8_t> chunk;  // frame-walk reads
  TagFields tags;              // the record's texts point into these
  CheckResult check;                       // the last check; its problems' details
  std::vector<xanalyze_problem> problems;  // are what these point into
};

// Fills facts (already cleared by the caller), all but its size, and
// returns the status. path is opened relative to the open folder dirfd, as
// openat() does.
int32_t describe_file(Analyzer& a, const char* path, xanalyze_facts& facts,
                      int dirfd = AT_FDCWD);

// The same analysis of bytes from any source (a buffer, in tests and
// fuzzing); the record's texts point into a.tags.
int32_t describe_source(Analyzer& a, ByteSource& src, xanalyze_facts& facts);

// Checks the whole file into out (cleared by the caller), all but its size.
int32_t check_file(Analyzer& a, const char* path, xanalyze_check& out, int dirfd = AT_FDCWD);

// The record alone, as the two above give it.
int32_t analyze_file(Analyzer& a, const char* path, xanalyze_record& record,
                     int dirfd = AT_FDCWD);
int32_t analyze_source(Analyzer& a, ByteSource& src, xanalyze_record& record);

}  // namespace xan
