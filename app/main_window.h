#pragma once
// The program's one window: the search options, the result table, the
// status field and the custom list's options. Every command runs to its end
// on this thread before the next event is taken, but for the search: it runs
// on a thread of its own while the window stays live, and the other commands
// wait (their controls are disabled) until it ends.

#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>

#include "app/filter_bar.h"
#include "app/window_controls.h"
#include "catalogue/analyzer_api.h"
#include "catalogue/catalogue.h"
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
  int progress_interval_ms = 100;  // how often a search repaints its progress
  int search_workers = 0;          // analyzer instances at work; 0: the search's default
  // The cache of analyses for the next search ("": none), asked at each
  // search so that its folder is made only when a search needs it. Unset: none.
  std::function<std::string()> cache_file;
  Places places;                   // where Help looks; the current folder by default
  QString state_file;              // where the window's size is kept; "" keeps none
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

  // The commands of the buttons. search() starts the search and returns;
  // searching() says whether it still runs.
  void search();
  bool searching() const { return search_ != nullptr; }
  // Escape: the running search stops, keeping the rows found so far.
  void stop_search();
  // Puts the folder in the folder box and searches it (a folder dropped on
  // the window).
  void search_folder(const QString& folder);
  void browse_folder();
  void open_help();
  void set_on_top(bool on);
  void save_list();
  // Ctrl+F: shows the filter's field and puts the keyboard in it.
  void open_filter();
  // Escape in the filter's field: every row shown again, the field hidden.
  void close_filter();

  // The one road from the table to the list actions.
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
  void apply_settings(const Settings& settings);
  void connect_commands();
  void sort_by(int section);  // the header's section: a column's index
  void remove_selected_rows();
  // Ctrl+Z: the rows the last removal took come back, selected.
  void undo_removal();
  // The rows' menu (right click, the Menu key, Shift+F10), opened at a
  // point of the screen.
  void show_row_menu(const QPoint& at);
  // The folder of the current row's file, or the current folder row's
  // folder, in the desktop's file manager.
  void open_containing_folder();
  // The selected rows' files' paths (folder rows: the folders'), one a line.
  void copy_row_paths();
  void send_selected_rows();
  // The header's arrow, as the sort state says the rows are ordered.
  void show_sort_arrow();
  void set_status(const std::string& text);
  // The totals of what is shown: every row's, or while a filter is on, the
  // shown rows' and how many of how many rows are shown.
  void show_totals();
  // While more than one row is selected, the status line gives the selected
  // rows' count and totals; the line before comes back when that ends.
  void show_selection_totals();
  // Ctrl+C: the selected rows as text, the shown columns' cells as shown,
  // separated by tabs, one line per row.
  void copy_selected_rows();
  // The filter's text and column, applied as they now are.
  void apply_filter();
  // A message of the save that a later successful save takes away.
  void set_save_message(const std::string& text);
  // The controls and the table for the window's present size.
  void place_contents();
  void restore_window_state();
  void keep_window_state();
  // On the window's thread once the search's thread is done.
  void finish_search();
  // The commands that must wait while a search runs.
  void set_commands_enabled(bool on);

  Controls controls_;
  std::unique_ptr<ResultModel> model_;  // the catalogue listed, and its sort state
  QTreeView* view_ = nullptr;
  FilterBar filter_;
  const AnalyzerApi* analyzer_;
  Desktop* desktop_;
  Places places_;
  int progress_interval_ms_;
  int search_workers_;
  std::function<std::string()> cache_file_;
  std::string enqueue_command_;
  // A setting may give the folder or separator box bytes that no text
  // holds (a name that is not UTF-8): while the box still shows what it was
  // given, those bytes count.
  struct GivenBytes {
    QString shown;
    std::string bytes;
  };
  GivenBytes given_folder_;
  GivenBytes given_separator_;
  QString save_filter_;  // the save dialog's filter chosen last
  bool save_message_shown_ = false;
  bool selection_totals_shown_ = false;
  QString state_file_;
  // Where the keyboard was when the search started, to go back to.
  QPointer<QWidget> focus_before_search_;
  WidthList widths_;     // for the catalogue each search fills
  struct RunningSearch;
  std::unique_ptr<RunningSearch> search_;
};

}  // namespace kav
