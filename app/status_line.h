#pragma once
// The status field and what it shows now. A message of the save stays until
// a later successful save takes it away; the selected rows' totals give way
// to the line before them once no more than one row is selected.

#include <span>
#include <string>

#include "list_actions/row_totals.h"

class QLineEdit;

namespace kav {

class ResultModel;

struct StatusLine {
  QLineEdit* field = nullptr;
  bool save_message_shown = false;
  bool selection_totals_shown = false;
  ShownTotals shown_totals;
};

void set_status(StatusLine& status, const std::string& text);

// A message of the save.
void set_save_message(StatusLine& status, const std::string& text);

// The totals of what is shown: every row's, or while a filter is on, the
// shown rows' and how many of how many rows are shown.
void show_totals(StatusLine& status, const ResultModel& model);

// While more than one row (the view's) is selected, their count and totals.
void show_selection_totals(StatusLine& status, const ResultModel& model, std::span<const int> selected);

}  // namespace kav
