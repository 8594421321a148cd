#pragma once
// The program's one window: the search options, the result table, the
// status field and the custom list's options, put together. Every command
// runs to its end on this thread before the next event is taken, but for
// the search: it runs on a thread of its own while the window stays live,
// and the other commands wait (disabled) until it ends.

#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "app/filter_bar.h"
#include "app/status_line.h"
#include "app/window_commands.h"
#include "app/window_check.h"
#include "app/window_controls.h"
#include "app/window_follow.h"
#include "app/window_save.h"
#include "app/window_search.h"
#include "catalogue/analyzer_api.h"
#include "catalogue/catalogue.h"
#include "list_actions/duplicates.h"
#include "platform/places.h"
#include "settings/settings.h"

class QTreeView;

namespace kav {

class Desktop;
class ResultModel;

// What the window reaches outside itself; null members take the real ones.
struct WindowServices {
  const AnalyzerApi* analyzer = nullptr;
  Desktop* desktop = nullptr;
  // How often a search repaints its progress: every 50 ms keeps the waits
  // between repaints under 100 ms while each tick has up to 50 ms of work.
  int progress_interval_ms = 50;
  int search_workers = 0;          // analyzer instances at work; 0: the search's default
  // The cache of analyses for the next search ("": none), asked at each
  // search so that its folder is made only when a search needs it. Unset: none.
  std::function<std::string()> cache_file;
  Places places;                   // where Help looks; the current folder by default
  QString state_file;              // where the window's size is kept; "" keeps none
  // Following the disk: the quiet time of a change, and the limit on
  // watches (0: the system's); unset remote: each folder's kind by statfs.
  std::chrono::milliseconds follow_quiet = kQuietTime;
  uint64_t max_watches = 0;
  std::function<bool(const std::string& folder)> remote;
};

// What reaches the list actions from the table.
struct TableEvent {
  enum class Kind { HeaderClick, KeyDown };
  Kind kind;
  int value;  // the column clicked, or the key pressed (Qt::Key)
};

class MainWindow : public QDialog {
  Q_OBJECT
 public:
  explicit MainWindow(const Settings& settings, WindowServices services = {},
                      QWidget* parent = nullptr);
  ~MainWindow() override;  // stops a running search

  const Catalogue& catalogue() const;
  const Controls& controls() const { return controls_; }
  QTreeView* result_view() const { return view_; }
  const FilterBar& filter_bar() const { return filter_; }
  DiskFollower& follower() const { return *follower_; }

  // Starts the search and returns; searching() says whether it still runs.
  void search();
  bool searching() const { return search_ != nullptr; }
  // Escape: the running search stops, keeping the rows found so far.
  void stop_search();
  // Puts the folder in the folder box and searches it (a folder dropped on
  // the window).
  void search_folder(const QString& folder);
  // Ctrl+F: shows the filter's field and puts the keyboard in it.
  void open_filter();

  // The one road from the table to the list actions: a key goes to the
  // command it triggers.
  void on_table_event(const TableEvent& event);

 signals:
  // On the window's thread once a running search has been asked to stop
  // (Escape, closing), before anything waits for it to end.
  void stop_asked();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void run(Command command);
  // What a command has to tell, in the status field; "" tells nothing.
  void tell(const std::string& text);
  // The commands' enabled states, from the window's state now.
  void refresh_commands();
  // On the window's thread once the search's thread is done.
  void finish_search();
  // The rows the search has found since the last look, into the view.
  void show_found_rows();
  void browse_folder();
  void open_help();
  void save_list();
  void undo_removal();
  // F7: the selected rows' files checked, or every shown row's.
  void check_files();
  // The files of these table rows checked; a check runs on its own thread.
  void start_check(std::vector<int> rows);
  void finish_check(const CheckFilesResult& result, std::size_t files);
  // Find Duplicates: the view of one way, or out of it when it is shown.
  // The same audio checks the files not checked yet first.
  void find_duplicates(DuplicateWay way);
  void show_duplicates(DuplicateWay way);
  void leave_duplicates();
  // The Check column shows once rows hold checks, and hides while none does.
  void show_check_column(bool shown);
  // Escape in the filter's field: every row shown again, the field hidden.
  void close_filter();
  // The rows' menu (right click, the Menu key, Shift+F10), opened at a
  // point of the screen.
  void show_row_menu(const QPoint& at);
  // F12, Delete and Ctrl+C in the filter's field (in_text) or its column
  // box: the table's command on the shown rows, the selected ones or, with
  // none selected, all of them. False when the key is the field's own.
  bool act_on_shown_rows(bool in_text, const QKeyEvent& key);
  void place_contents();
  // The table's columns, the sort and the folder from the state file, and
  // back into it.
  void restore_view_state();
  void keep_view_state();
  // Follow Changes: after a complete search, while the command is checked.
  // places: what the search made of the rows listed, if it did.
  void follow_if_asked(std::optional<ListedPlaces> places = std::nullopt);
  // A text that gives way to the totals after a few seconds.
  void tell_briefly(const std::string& text);

  Controls controls_;
  std::unique_ptr<ResultModel> model_;  // the catalogue listed, and its sort state
  QTreeView* view_ = nullptr;
  FilterBar filter_;
  StatusLine status_;
  WindowCommands commands_;
  Desktop* desktop_;
  Places places_;
  SearchSetup search_setup_;
  std::string enqueue_command_;
  GivenTexts given_;
  SaveMemory save_memory_;
  QString state_file_;
  // Where the keyboard was when the search started, to go back to.
  QPointer<QWidget> focus_before_search_;
  WidthList widths_;     // for the catalogue each search fills
  std::unique_ptr<RunningSearch> search_;
  std::unique_ptr<RunningCheck> check_;
  bool check_on_search_ = false;
  bool duplicates_after_check_ = false;  // the check runs for the same audio's groups
  uint32_t duplicate_ms_ = kDefaultDuplicateMs;
  bool listed_complete_ = false;  // the rows listed are a complete search's
  int64_t listed_since_ns_ = 0;   // when that search began (real-time clock)
  std::unique_ptr<DiskFollower> follower_;
  QTimer brief_timer_;
  QString brief_text_;
};

}  // namespace kav
