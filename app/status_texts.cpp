/*
 * Builds the status field's texts from what the core reports, each a plain string that starts with
 * a space; nothing here touches the field itself. System error numbers are worded with strerror.
 * Several texts are joined from parts that are each left out when their count is zero, so an empty
 * result means there is nothing to say.
 */
#include "app/status_texts.h"

#include <cctype>
#include <cstring>

#include "catalogue/cell_formats.h"

namespace kav {

std::string search_status(const SearchResult& result, const std::string& folder,
                          const Catalogue& listed) {
  // The analyzer error is checked first, so it wins over whatever end the scan reached.
  if (result.analyzer_error != XANALYZE_OK)
    return " Error " + std::to_string(result.analyzer_error) + " calling xAnalyzer";
  // An empty folder name is shown as "." so the message still names something.
  const std::string shown = folder.empty() ? "." : folder;
  switch (result.end) {
    case ScanEnd::complete: return status_line(listed) + passed_over_status(passed_counts(listed.passed_over));
    case ScanEnd::stopped:
      return " Search stopped: " + totals_text(listed) + passed_over_status(passed_counts(listed.passed_over));
    case ScanEnd::root_missing: return " Folder not found: " + shown;
    case ScanEnd::root_not_folder: return " Not a folder: " + shown;
    case ScanEnd::root_unreadable: return " Folder cannot be read: " + shown;
  }
  // Reached only for a ScanEnd value outside the cases above, giving an empty text.
  return {};
}

std::string passed_over_counts(const PassedCounts& counts) {
  std::string text;
  // Each nonzero count is appended, with a comma before all but the first; e.g. 3 unreadable and 0
  // not MPEG give "3 not readable".
  const auto add = [&](uint64_t count, const char* what) {
    if (count == 0) return;
    if (!text.empty()) text += ", ";
    text += std::to_string(count) + what;
  };
  add(counts.unreadable, " not readable");
  add(counts.not_mpeg, " not MPEG audio");
  return text;
}

std::string passed_over_status(const PassedCounts& counts) {
  const std::string text = passed_over_counts(counts);
  // The dash is added only when there are counts, so a search that passed over nothing gets no
  // trailing separator.
  return text.empty() ? text : " \u2014 " + text;
}

std::string passed_over_reason(const PassedOver& entry) {
  if (entry.reason == PassedOver::Reason::not_mpeg) return "Not MPEG audio";
  // Any reason other than not_mpeg is worded as unreadable, with the stored system error number.
  return std::string("Not readable: ") + std::strerror(entry.error);
}

std::string save_status(const ListOutcome& result, const std::string& path, size_t rows) {
  // The in-place case is checked before saved, so that outcome always reports its fallback and its
  // error, whatever the other flags say.
  if (result.in_place)
    return " List saved in place, not atomically (its folder refused a new file: " +
           std::string(std::strerror(result.error)) + "): " + path;
  if (result.stopped) return " List not saved: stopped";
  if (result.saved) {
    // Singular for one row: 1 gives "Saved 1 row to " and the path.
    std::string text = " Saved " + std::to_string(rows) + (rows == 1 ? " row to " : " rows to ") + path;
    // Only the number of entries written as URIs is shown, not the entries.
    if (!result.as_uri.empty())
      text += "; " + std::to_string(result.as_uri.size()) +
              " entries written as file:// URIs (their paths are not plain UTF-8 text)";
    return text;
  }
  // Neither saved nor stopped, and no error number: an empty text, for nothing to save.
  if (result.error == 0) return {};
  return " List not saved: " + path + ": " + std::strerror(result.error);
}

std::string no_columns_status(const std::string& columns) {
  return " No list saved: the column list \"" + columns + "\" names no column";
}

std::string playlist_of_folders_status() {
  return " No playlist saved: in folder mode the rows are folders, not files";
}

std::string help_not_shown_status(const std::string& path) {
  return " No program found to show the help file " + path;
}

std::string selected_rows_status(std::size_t selected, int shown, const Totals& totals, bool folder_mode,
                                 const DisplayOptions& options) {
  return " Selected " + std::to_string(selected) + " of " + std::to_string(shown) +
         " rows:" + status_line(totals, folder_mode, options);
}

std::string shown_rows_status(int shown, int rows, const Totals& totals, bool folder_mode,
                              const DisplayOptions& options) {
  return " Shown " + std::to_string(shown) + " of " + std::to_string(rows) +
         " rows:" + status_line(totals, folder_mode, options);
}

std::string folder_not_shown_status(const std::string& folder) {
  return " No program found to show the folder " + folder;
}

std::string send_status(const EnqueueResult& result) {
  switch (result.outcome) {
    case EnqueueResult::Outcome::started:
    // A started player, or nothing to send, needs no message.
    case EnqueueResult::Outcome::nothing: return {};
    case EnqueueResult::Outcome::no_player:
      return " No audio player found: set EnqueueCommand in Kavelmund.ini";
    case EnqueueResult::Outcome::not_started:
      return " Could not start the audio player " + result.program;
  }
  return {};
}

std::string check_status(const CheckFilesResult& result, std::size_t files, const Totals& totals) {
  // When the check did not run, an analyzer error is told with its code; otherwise the analyzer
  // could not check files at all.
  if (!result.ran) {
    if (result.analyzer_error != XANALYZE_OK)
      return " Files not checked: error " + std::to_string(result.analyzer_error) + " calling xAnalyzer";
    return " Files not checked: the analyzer cannot check files";
  }
  // A stopped check still reports how many files it got through.
  std::string text = result.stopped ? " Check stopped: " : " Checked ";
  text += std::to_string(result.checked) + " of " + std::to_string(files) + " files. Listed: " +
          std::to_string(totals.damaged) + " damaged, " + std::to_string(totals.noted) + " with notes";
  return text;
}

namespace {
// Any way other than audio is worded as the same song.
const char* way_words(DuplicateWay way) { return way == DuplicateWay::audio ? "Same audio" : "Same song"; }
}  // namespace

std::string duplicates_status(DuplicateWay way, const GroupedRows& groups, const DisplayOptions& options) {
  std::string text = " ";
  text += way_words(way);
  text += ": ";
  text += std::to_string(groups.groups);
  // Singular for one group; the file count is groups.rows.size(), every row across all the groups.
  text += groups.groups == 1 ? " group, " : " groups, ";
  text += std::to_string(groups.rows.size());
  text += " files; the copies after the first of each group take ";
  text += megabytes_text(groups.extra_bytes, options);
  text += " MB. Escape shows every row";
  return text;
}

std::string no_duplicates_status(DuplicateWay way, int rows) {
  std::string text = " ";
  text += way_words(way);
  text += ": no duplicates among the ";
  text += std::to_string(rows);
  text += " files listed";
  return text;
}

std::string duplicates_of_folders_status() {
  return " Duplicates are found in file mode: the rows here are folders";
}

std::string duplicates_not_checked_status() {
  return " Same audio needs every file checked; the check did not end, so no duplicates are shown";
}

std::string check_of_folders_status() {
  return " Files are checked in file mode: the rows here are folders";
}

std::string follow_update_status(std::size_t added, std::size_t removed, std::size_t changed) {
  std::string text;
  const auto part = [&](std::size_t count, const char* what) {
    if (count == 0) return;
    // A leading space before the first part, a comma before later ones; e.g. 2 added, 0 removed, 3
    // changed gives " 2 added, 3 changed".
    text += text.empty() ? " " : ", ";
    text += std::to_string(count) + " " + what;
  };
  part(added, "added");
  part(removed, "removed");
  part(changed, "changed");
  return text;
}

std::string follow_limits_status(const WatchReport& report, int recheck_seconds) {
  std::string text;
  for (const std::string& sentence : watch_limit_texts(report, recheck_seconds)) {
    text += text.empty() ? " " : "; ";
    text += sentence;
  }
  // text[1] is the first letter of the first sentence, just after the leading space; only it is
  // capitalized, the sentences after "; " are left as they are.
  if (!text.empty()) text[1] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[1])));
  return text;
}

std::string follow_unreadable_status(const std::vector<std::string>& folders, int error) {
  if (folders.empty()) return {};
  std::string text(1, ' ');
  text += unreadable_folder_text(folders.front(), error);
  if (folders.size() > 1) {
    text += " (and ";
    text += std::to_string(folders.size() - 1);
    // Only the first folder is named; e.g. three folders add " (and 2 other folders)".
    text += folders.size() == 2 ? " other folder)" : " other folders)";
  }
  return text;
}

std::string followed_root_gone_status(const std::string& folder) {
  return " " + folder + " is gone: its rows are removed";
}

std::string follow_unavailable_status(int error) {
  return std::string(" Changes on the disk cannot be followed: ") + std::strerror(error);
}

}  // namespace kav
