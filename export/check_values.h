#pragma once
// The check of a file in the lists for scripts: its status as a word and
// its problems, beside the Check column's shown text.

#include <string>

#include "common/check_report.h"

namespace kav {

// JSON Lines: "check":"<status>","problems":[{"kind":...,"offset":...,
// "frame":...,"ms":...,"bytes":...,"detail":...}], or both null for a file
// not checked.
void append_check_members(std::string& out, const CheckReport* report);

// CSV: the problems as "kind@offset" joined by "; ", "" for none.
std::string problems_field(const CheckReport* report);

// The CSV header's caption of the field problems_field fills, written
// after the Check column's.
inline constexpr std::string_view kProblemsCaption = "Problems";

}  // namespace kav
