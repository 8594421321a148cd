#pragma once
// How the check of a file shows: its cell in the Check column, the words of
// each problem, its place in a sort and its share of the totals.

#include <string>
#include <string_view>

#include "common/check_report.h"
#include "common/types.h"

namespace kav {

// "" for no check; "OK"; "Note: <first problem>", "Damaged: <first problem>",
// "Unreadable: <why>".
std::string check_cell(const CheckReport* report);

// One problem in a few words: "lost_sync at 0:42 (16384 bytes)",
// "count_mismatch: 1200 frames instead of 1500".
std::string problem_text(const CheckProblem& problem);

// Every problem, one a line, each after its time, for a tooltip; "" for
// no check.
std::string problems_text(const CheckReport* report);

// Where a Check cell goes in an ascending sort: damage first, then notes,
// then sound files, then files not checked.
int check_sort_rank(std::string_view cell);

// Adds the file's check to the counts of checked, damaged and noted files.
void count_check(Totals& totals, const CheckReport* report);

}  // namespace kav
