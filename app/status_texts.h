#pragma once
// Every text the window shows in its status field for what the core
// reports, worded in one place. Each begins with a space, as the status
// field has always shown them. (The totals line is the scan's own:
// status_line in catalogue/scan.h.)

#include <cstddef>
#include <string>
#include <vector>

#include "catalogue/check_files.h"
#include "catalogue/folder_watch.h"
#include "catalogue/search.h"
#include "export/export.h"
#include "list_actions/duplicates.h"
#include "platform/player.h"

namespace kav {

// The end of a search of folder: the totals of what it listed, the totals
// of a stopped search, an analyzer that did not start, or a root that
// cannot be walked.
std::string search_status(const SearchResult& result, const std::string& folder,
                          const Catalogue& listed);

// After a search's line: how many entries it passed over, by reason, e.g.
// " — 3 not readable, 5 not MPEG audio"; "" when it passed over none.
std::string passed_over_status(const PassedCounts& counts);
// The same counts alone, "3 not readable, 5 not MPEG audio"; "" for none.
std::string passed_over_counts(const PassedCounts& counts);

// Why an entry was passed over, for the list of them.
std::string passed_over_reason(const PassedOver& entry);

// How the save of a list of `rows` rows to path ended: where and how many
// rows, saved only in place, or why not; "" when there was nothing to save.
std::string save_status(const ListOutcome& result, const std::string& path, std::size_t rows);

// A column list that names no column: told before the save dialog.
std::string no_columns_status(const std::string& columns);

// A playlist asked of folder rows.
std::string playlist_of_folders_status();

// A help file that is there but that no program can show.
std::string help_not_shown_status(const std::string& path);

// More than one row selected: how many of the rows shown, and their totals.
std::string selected_rows_status(std::size_t selected, int shown, const Totals& totals, bool folder_mode,
                                 const DisplayOptions& options);

// A filter on: how many of the rows are shown, and their totals.
std::string shown_rows_status(int shown, int rows, const Totals& totals, bool folder_mode,
                              const DisplayOptions& options);

// The end of a Check Files command: how many files were checked, of how
// many, and what was found among them; or why it could not run.
std::string check_status(const CheckFilesResult& result, std::size_t files, const Totals& totals);

// Check Files in folder mode, whose rows are folders.
std::string check_of_folders_status();

// The duplicates' view: its way, its groups, their files and what the
// copies after each group's best take; how to leave it.
std::string duplicates_status(DuplicateWay way, const GroupedRows& groups, const DisplayOptions& options);
// Find Duplicates found no group among the rows.
std::string no_duplicates_status(DuplicateWay way, int rows);
// Find Duplicates in folder mode, whose rows are folders.
std::string duplicates_of_folders_status();
// Same audio waits for the rows' checks, and this one was stopped or failed.
std::string duplicates_not_checked_status();

// A row's folder that no program could show.
std::string folder_not_shown_status(const std::string& folder);

// Files that did not reach the player; "" when they did or there were none.
std::string send_status(const EnqueueResult& result);

// What changed on the disk since the table was listed, as an update took
// it in: " 2 added, 1 removed, 3 changed".
std::string follow_update_status(std::size_t added, std::size_t removed, std::size_t changed);

// What the window cannot follow as it happens, said once; "" when it
// follows everything.
std::string follow_limits_status(const WatchReport& report, int recheck_seconds);

// Followed folders that can no longer be read: the first by name, with
// the reason it gave.
std::string follow_unreadable_status(const std::vector<std::string>& folders, int error);

// The searched folder went (deleted, moved, unmounted) while followed.
std::string followed_root_gone_status(const std::string& folder);

// The system gives no way to watch folders.
std::string follow_unavailable_status(int error);

}  // namespace kav
