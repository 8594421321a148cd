/*
 * Renders a CheckReport as text: a one-line cell for the Check column, one problem in a phrase,
 * and a line per problem for a tooltip. check_sort_rank ranks a cell by the same prefixes
 * check_cell writes, so a sort needs only the text. count_check adds a report to the totals, where
 * unreadable files count as damaged.
 */
#include "catalogue/check_cells.h"

#include <cinttypes>
#include <cstdio>

namespace kav {
namespace {

constexpr std::string_view kSound = "OK";
constexpr std::string_view kNote = "Note: ";
constexpr std::string_view kDamaged = "Damaged: ";
constexpr std::string_view kUnreadable = "Unreadable: ";

// A time in the stream as m:ss, or h:mm:ss past an hour.
std::string time_text(uint64_t ms) {
  // Milliseconds are cut to whole seconds, not rounded: 185999 ms gives 185 s, shown as 3:05;
  // 3725000 ms gives 1:02:05.
  const uint64_t s = ms / 1000;
  char text[48];
  if (s >= 3600)
    std::snprintf(text, sizeof text, "%" PRIu64 ":%02" PRIu64 ":%02" PRIu64, s / 3600, s / 60 % 60, s % 60);
  else
    std::snprintf(text, sizeof text, "%" PRIu64 ":%02" PRIu64, s / 60, s % 60);
  return text;
}

std::string_view prefix_of(CheckStatus status) {
  switch (status) {
    case CheckStatus::sound: return kSound;
    case CheckStatus::note: return kNote;
    case CheckStatus::damaged: return kDamaged;
    case CheckStatus::unreadable: return kUnreadable;
  }
  return kUnreadable;
}

}  // namespace

std::string problem_text(const CheckProblem& p) {
  std::string text = p.kind;
  // Problems of the file as a whole (a count, a missing header) sit at no
  // time in particular.
  if (p.frame > 0 || p.ms > 0 || p.bytes > 0) text += " at " + time_text(p.ms);
  if (p.bytes > 0) text += " (" + std::to_string(p.bytes) + (p.bytes == 1 ? " byte)" : " bytes)");
  if (!p.detail.empty()) text += ": " + p.detail;
  return text;
}

std::string check_cell(const CheckReport* report) {
  if (!report) return {};
  if (report->status == CheckStatus::sound) return std::string(kSound);
  std::string cell(prefix_of(report->status));
  // Only the first problem fits the cell; with none kept, the changed flag picks the reason, as in
  // "Unreadable: changed while checked".
  if (!report->problems.empty())
    cell += problem_text(report->problems.front());
  else if (report->changed)
    cell += "changed while checked";
  else
    cell += "could not be read";
  return cell;
}

std::string problems_text(const CheckReport* report) {
  if (!report) return {};
  if (report->status == CheckStatus::sound) return "No problem found in " + std::to_string(report->frames) + " frames";
  std::string text;
  for (const CheckProblem& p : report->problems) {
    if (!text.empty()) text += '\n';
    text += time_text(p.ms) + "  " + p.kind;
    if (p.bytes > 0) text += ", " + std::to_string(p.bytes) + " bytes";
    text += " at byte " + std::to_string(p.offset);
    if (!p.detail.empty()) text += ": " + p.detail;
    text += p.damages ? " (damage)" : " (note)";
  }
  // Problems counted beyond those kept get one line: 12 counted with 10 kept adds "and 2 more".
  if (report->problem_count > report->problems.size())
    text += "\nand " + std::to_string(report->problem_count - report->problems.size()) + " more";
  // Only a report that is not sound, with no problem kept and none beyond, falls back to its cell
  // text, so the tooltip is never empty.
  if (text.empty()) text = check_cell(report);
  return text;
}

// Prefixes are tried as damaged, unreadable, note; "OK" must match whole, and an empty cell or any
// other text ranks 4.
int check_sort_rank(std::string_view cell) {
  if (cell.starts_with(kDamaged)) return 0;
  if (cell.starts_with(kUnreadable)) return 1;
  if (cell.starts_with(kNote)) return 2;
  if (cell == kSound) return 3;
  return 4;
}

void count_check(Totals& totals, const CheckReport* report) {
  if (!report) return;
  totals.checked += 1;
  switch (report->status) {
    case CheckStatus::damaged:
    case CheckStatus::unreadable: totals.damaged += 1; break;
    case CheckStatus::note: totals.noted += 1; break;
    case CheckStatus::sound: break;
  }
}

}  // namespace kav
