/*
 * Chooses what the status field shows and keeps StatusLine's two flags in step with it. Every text
 * goes through set_status, which clears both flags, and a caller that needs a flag sets it
 * afterwards. show_totals picks among the duplicates' summary, the whole catalogue's line and the
 * shown rows' totals. show_selection_totals falls back to show_totals only when selection totals
 * are what the field shows, so any other message is left alone.
 */
#include "app/status_line.h"

#include <QLineEdit>

#include "app/result_model.h"
#include "app/status_texts.h"
#include "list_actions/row_totals.h"

namespace kav {

void set_status(StatusLine& status, const std::string& text) {
  status.field->setText(QString::fromUtf8(text));
  status.field->setCursorPosition(0);
  status.save_message_shown = false;
  status.selection_totals_shown = false;
}

void set_save_message(StatusLine& status, const std::string& text) {
  set_status(status, text);
  status.save_message_shown = true;
}

void show_totals(StatusLine& status, const ResultModel& model) {
  const Catalogue& listed = model.catalogue();
  // The duplicates' summary is used only when no filter text narrows the rows; with one, the shown
  // rows are totalled below instead.
  if (const std::optional<DuplicateWay> way = model.duplicates_way(); way && !filters_rows(model.filter())) {
    set_status(status, duplicates_status(*way, model.duplicate_groups(), listed.options));
    return;
  }
  if (!model.filtering()) {
    set_status(status, status_line(listed) + passed_over_status(passed_counts(listed.passed_over)));
    return;
  }
  const Totals shown = status.shown_totals.of(listed, model.shown_table_rows());
  set_status(status, shown_rows_status(model.rowCount(), listed.table.row_count(), shown,
                                       listed.scan.folder_mode, listed.options));
}

void show_selection_totals(StatusLine& status, const ResultModel& model, std::span<const int> selected) {
  if (selected.size() > 1) {
    const Catalogue& listed = model.catalogue();
    const Totals totals = totals_of_rows(listed, model.table_rows(selected));
    set_status(status, selected_rows_status(selected.size(), model.rowCount(), totals,
                                            listed.scan.folder_mode, listed.options));
    status.selection_totals_shown = true;
  } else if (status.selection_totals_shown) {
    show_totals(status, model);
  }
}

}  // namespace kav
