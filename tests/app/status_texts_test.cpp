// The window's wording of what the core reports, every text byte for byte.
#include "app/status_texts.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "app/search_feedback.h"
#include "catalogue/scan.h"

namespace kav {
namespace {

// A catalogue whose totals the texts below read as 3 files, 2 folders, 62 bytes and 3846 seconds;
// 3846 = 3600 + 4·60 + 6 gives the "1h04m06s" of every case.
Catalogue listed(bool folder_mode) {
  Catalogue c;
  c.scan.folder_mode = folder_mode;
  c.totals = {3, 2, 62, 3846};
  return c;
}

TEST(StatusTexts, SearchEnds) {
  // Builds a result whose ok follows the same rule the window's texts rely on: true only with no
  // analyzer error and an end that root_failed does not count as a failure at the root.
  const auto ended = [](ScanEnd end, int32_t analyzer_error = XANALYZE_OK) {
    SearchResult r;
    r.end = end;
    r.analyzer_error = analyzer_error;
    r.ok = analyzer_error == XANALYZE_OK && !root_failed(end);
    return r;
  };
  // The folder appears in the text only when the root itself failed; an empty folder is shown as
  // ".", and an analyzer error replaces the totals with its code.
  const struct {
    SearchResult result;
    std::string folder;
    bool folder_mode;
    std::string text;
  } cases[] = {
      {ended(ScanEnd::complete), "/m", false,
       " 3 Mp3 files detected. Total: 62 bytes (0,00 Mb)  Duration: 1h04m06s"},
      {ended(ScanEnd::complete), "/m", true,
       " 2 folders with 3 Mp3 files. Total: 62 bytes (0,00 Mb)  Duration: 1h04m06s"},
      {ended(ScanEnd::stopped), "/m", false,
       " Search stopped: 3 Mp3 files detected. Total: 62 bytes (0,00 Mb)  Duration: 1h04m06s"},
      {ended(ScanEnd::complete, XANALYZE_ERR_TOO_MANY), "/m", false, " Error 6 calling xAnalyzer"},
      {ended(ScanEnd::root_missing), "/gone", false, " Folder not found: /gone"},
      {ended(ScanEnd::root_not_folder), "/m/a.mp3", false, " Not a folder: /m/a.mp3"},
      {ended(ScanEnd::root_unreadable), "", false, " Folder cannot be read: ."},
  };
  // The same listed totals are used for every case, so only end, error, folder and mode change the
  // text.
  for (const auto& c : cases)
    EXPECT_EQ(search_status(c.result, c.folder, listed(c.folder_mode)), c.text);
}

TEST(StatusTexts, PassedOverCounts) {
  // With nothing passed over the suffix is empty, so a clean search adds nothing to its status
  // line.
  EXPECT_EQ(passed_over_status({0, 0}), "");
  // The first count is the unreadable files, the second the non-MPEG ones; a part whose count is
  // zero is left out, as the next two lines show.
  EXPECT_EQ(passed_over_status({3, 5}), " \u2014 3 not readable, 5 not MPEG audio");
  EXPECT_EQ(passed_over_status({0, 5}), " \u2014 5 not MPEG audio");
  EXPECT_EQ(passed_over_status({1, 0}), " \u2014 1 not readable");
  // A stopped search says what it passed over until it stopped.
  SearchResult stopped;
  stopped.ok = true;
  stopped.end = ScanEnd::stopped;
  Catalogue c = listed(false);
  // One entry of each reason, so the suffix of the stopped search counts 1 and 1 from this list
  // rather than from a separate total.
  c.passed_over = {{"/m/x", PassedOver::Reason::unreadable, EACCES}, {"/m/y.mp3", PassedOver::Reason::not_mpeg, 0}};
  EXPECT_EQ(search_status(stopped, "/m", c),
            " Search stopped: 3 Mp3 files detected. Total: 62 bytes (0,00 Mb)  Duration: 1h04m06s"
            " \u2014 1 not readable, 1 not MPEG audio");
  // The unreadable reason carries the errno stored with the entry, worded by strerror.
  EXPECT_EQ(passed_over_reason(c.passed_over[0]), std::string("Not readable: ") + std::strerror(EACCES));
  EXPECT_EQ(passed_over_reason(c.passed_over[1]), "Not MPEG audio");
}

// The rate appears once a second has passed: files looked at over the time.
TEST(StatusTexts, SearchProgress) {
  // 1200 files looked at, 870 of them listed; no expected total, so no percentage.
  const ScanProgress progress{1200, 870};
  // Under a second (999 ms) no rate is shown.
  EXPECT_EQ(progress_text(progress, 999).toStdString(),
            " Searching... 1200 files looked at, 870 listed so far");
  // At 4000 ms the rate is 1200 / 4 = 300 files a second.
  EXPECT_EQ(progress_text(progress, 4000).toStdString(),
            " Searching... 1200 files looked at, 870 listed so far, 300 files a second");
  // The share of the files the cache expected, below 100% until the end.
  EXPECT_EQ(progress_text({1200, 870, 3000}, 0).toStdString(),
            " Searching... 1200 files looked at (about 40%), 870 listed so far");
  // 1200 looked at against 1000 expected would be 120%; the share is held at 99% since the search
  // has not ended.
  EXPECT_EQ(progress_text({1200, 870, 1000}, 0).toStdString(),
            " Searching... 1200 files looked at (about 99%), 870 listed so far");
}

TEST(StatusTexts, SaveAndSend) {
  ListOutcome saved;
  saved.saved = true;
  // One row takes the singular "row", any other count "rows".
  EXPECT_EQ(save_status(saved, "/x/list.txt", 42), " Saved 42 rows to /x/list.txt");
  EXPECT_EQ(save_status(saved, "/x/list.txt", 1), " Saved 1 row to /x/list.txt");
  ListOutcome empty;
  empty.check = ListCheck::EmptyTable;
  // An empty table gives no status text at all.
  EXPECT_EQ(save_status(empty, "/x/list.txt", 0), "");
  ListOutcome with_uris = saved;
  with_uris.as_uri = {"/m/a\tb.mp3", "/m/\xE9.mp3"};
  EXPECT_EQ(save_status(with_uris, "/x/list.m3u8", 7),
            " Saved 7 rows to /x/list.m3u8; 2 entries written as file:// URIs (their paths are not "
            "plain UTF-8 text)");
  ListOutcome failed;
  // A failed save names the path and the strerror text of its error.
  failed.error = ENOENT;
  EXPECT_EQ(save_status(failed, "/x/list.txt", 3),
            std::string(" List not saved: /x/list.txt: ") + std::strerror(ENOENT));
  ListOutcome in_place = saved;
  // A save done in place still carries the error that refused a new file in its folder, shown as
  // the reason.
  in_place.in_place = true;
  in_place.error = EACCES;
  EXPECT_EQ(save_status(in_place, "/x/list.txt", 3),
            std::string(" List saved in place, not atomically (its folder refused a new file: ") +
                std::strerror(EACCES) + "): /x/list.txt");
  ListOutcome stopped;
  stopped.stopped = true;
  // A stopped save says so without a path.
  EXPECT_EQ(save_status(stopped, "/x/list.txt", 3), " List not saved: stopped");
  EXPECT_EQ(no_columns_status("abc"), " No list saved: the column list \"abc\" names no column");
  EXPECT_EQ(playlist_of_folders_status(),
            " No playlist saved: in folder mode the rows are folders, not files");

  EXPECT_EQ(help_not_shown_status("/h/Kavelmund.txt"),
            " No program found to show the help file /h/Kavelmund.txt");

  using Outcome = EnqueueResult::Outcome;
  // A player started, or nothing to send, leaves the status line empty; only failures are worded.
  EXPECT_EQ(send_status({Outcome::started, {}}), "");
  EXPECT_EQ(send_status({Outcome::nothing, {}}), "");
  EXPECT_EQ(send_status({Outcome::no_player, {}}),
            " No audio player found: set EnqueueCommand in Kavelmund.ini");
  // The text names the command that could not be started.
  EXPECT_EQ(send_status({Outcome::not_started, "/usr/bin/vlc"}),
            " Could not start the audio player /usr/bin/vlc");
}

}  // namespace
}  // namespace kav
