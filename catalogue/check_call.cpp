/*
 * Turns one analyzer check of one file into the catalogue's own report. check_file runs the check
 * on a name inside an open folder and ends with an errno, with no report, or with a report.
 * report_of copies the analyzer's answer, problem texts included, into a CheckReport that outlives
 * the instance's next call.
 */
#include "catalogue/check_call.h"

#include <algorithm>
#include <cerrno>

#include "catalogue/folder_walk.h"

namespace kav {
namespace {

// Any status beyond the three known ones counts as unreadable, so an unknown status never shows as
// sound.
CheckStatus status_of(uint32_t status) {
  switch (status) {
    case XANALYZE_CHECK_SOUND: return CheckStatus::sound;
    case XANALYZE_CHECK_NOTE: return CheckStatus::note;
    case XANALYZE_CHECK_DAMAGED: return CheckStatus::damaged;
    default: return CheckStatus::unreadable;
  }
}

}  // namespace

CheckReport report_of(const xanalyze_check& check, const char* (*kind_name)(uint32_t)) {
  CheckReport report;
  report.status = status_of(check.status);
  report.frames = check.frames;
  report.audio_bytes = check.audio_bytes;
  report.unidentified_bytes = check.unidentified_bytes;
  report.problem_count = check.problem_count;
  report.changed = check.changed != 0;
  std::copy(std::begin(check.fingerprint), std::end(check.fingerprint), report.fingerprint.begin());
  // A null problems array counts as none kept, whatever problems_kept says; problem_count may
  // still exceed the kept list.
  const uint32_t kept = check.problems ? check.problems_kept : 0;
  report.problems.reserve(kept);
  for (uint32_t i = 0; i < kept; ++i) {
    const xanalyze_problem& p = check.problems[i];
    const char* name = kind_name ? kind_name(p.kind) : "";
    report.problems.push_back({name && *name ? name : "problem", p.damages != 0, p.offset, p.frame,
                               p.ms, p.bytes, p.detail ? p.detail : ""});
  }
  return report;
}

CheckAnswer check_file(const AnalyzerApi& analyzer, xanalyzer_handle handle, int dirfd,
                       const char* name) {
  CheckAnswer answer;
  if (!analyzer.check_file_at) return answer;
  xanalyze_check check{};
  check.size = sizeof check;
  const int32_t status = analyzer.check_file_at(handle, dirfd, name, &check);
  // The open is tried again here only to learn its errno; if that second open succeeds, EIO is
  // given instead, so a failed open never reports error 0.
  if (status == XANALYZE_ERR_OPEN) {
    answer.error = open_error(dirfd, name);
    if (answer.error == 0) answer.error = EIO;
    return answer;
  }
  // Any other failing status gives no report and error 0; XANALYZE_ERR_NOT_FILE still yields a
  // report, though never a lasting one.
  if (status != XANALYZE_OK && status != XANALYZE_ERR_NOT_FILE) return answer;
  answer.report = std::make_shared<const CheckReport>(report_of(check, analyzer.problem_kind_name));
  // An unreadable file may read next time (a passing I/O error, a file
  // still being written): only a finished check is kept.
  answer.lasting = status == XANALYZE_OK && check.changed == 0 &&
                   answer.report->status != CheckStatus::unreadable;
  return answer;
}

}  // namespace kav
