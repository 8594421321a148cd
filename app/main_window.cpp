#include "app/main_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <sys/stat.h>

#include "app/column_menu.h"
#include "app/desktop.h"
#include "app/dialog_units.h"
#include "app/passed_over_list.h"
#include "app/result_model.h"
#include "app/result_view.h"
#include "app/status_texts.h"
#include "app/table_commands.h"
#include "app/table_selection.h"
#include "app/window_save.h"
#include "app/window_state.h"
#include "list_actions/send.h"
#include "platform/qt_paths.h"

namespace kav {
namespace {

const char* const kFolderTitle = " Select folder to find Audio Compressed Files";

}  // namespace

MainWindow::MainWindow(const Settings& settings, WindowServices services, QWidget* parent)
    : QDialog(parent),
      desktop_(services.desktop ? services.desktop : &real_desktop()),
      places_(std::move(services.places)),
      search_setup_{services.analyzer ? services.analyzer : &real_analyzer(), services.search_workers,
                    services.progress_interval_ms, std::move(services.cache_file)},
      enqueue_command_(settings.enqueue_command),
      state_file_(std::move(services.state_file)),
      widths_(settings.widths),
      check_on_search_(settings.check_on_search),
      duplicate_ms_(settings.duplicate_ms) {
  set_up_dialog(*this);
  controls_ = create_controls(*this);
  status_.field = controls_.status;
  const BaseUnits units = base_units(font());
  move(units_to_x(units, 32), units_to_y(units, 38));
  given_ = apply_settings(controls_, settings);

  // The table is made only now, with the width list the settings gave.
  model_ = std::make_unique<ResultModel>(Catalogue(settings.widths, settings.display));
  view_ = create_result_view(*this, *model_);
  view_->installEventFilter(this);
  view_->setContextMenuPolicy(Qt::CustomContextMenu);
  // A scroll area's point is its viewport's.
  connect(view_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& point) { show_row_menu(view_->viewport()->mapToGlobal(point)); });
  connect(view_->header(), &QHeaderView::sectionClicked, this,
          [this](int column) { on_table_event({TableEvent::Kind::HeaderClick, column}); });
  // Not a stop of its own in the original order; reached last.
  QWidget::setTabOrder(controls_.save, view_);

  filter_ = create_filter_bar(*this);
  QWidget::setTabOrder(view_, filter_.text);
  QWidget::setTabOrder(filter_.text, filter_.column);
  filter_.text->installEventFilter(this);
  filter_.column->installEventFilter(this);
  // Keys typed into the filter during a search apply when it ends.
  const auto filter_changed = [this] {
    if (!searching() && apply_filter(filter_, *model_, *view_)) show_totals(status_, *model_);
  };
  connect(filter_.text, &QLineEdit::textChanged, this, filter_changed);
  connect(filter_.column, &QComboBox::currentIndexChanged, this, filter_changed);

  commands_ = create_commands(*this, [this](Command command) { run(command); });
  // The table shows the rows found so far and may be read and scrolled
  // meanwhile; what acts on its rows waits, as commands.
  commands_.waiting = {controls_.folder, controls_.subfolders, controls_.only_mp3, controls_.folder_mode};
  bind_buttons(commands_, *this);
  // Enter in the folder box searches, and is taken there (eventFilter):
  // the search disables the box, and the key must not go on to the button
  // the focus moves to (Help).
  controls_.folder->installEventFilter(this);
  QItemSelectionModel* selection = view_->selectionModel();
  connect(selection, &QItemSelectionModel::selectionChanged, this, [this] {
    if (!searching()) show_selection_totals(status_, *model_, selected_rows(*view_->selectionModel()));
  });
  connect(selection, &QItemSelectionModel::selectionChanged, this, &MainWindow::refresh_commands);
  connect(selection, &QItemSelectionModel::currentChanged, this, &MainWindow::refresh_commands);
  connect(model_.get(), &QAbstractItemModel::modelReset, this, &MainWindow::refresh_commands);
  connect(model_.get(), &QAbstractItemModel::layoutChanged, this, &MainWindow::refresh_commands);
  refresh_commands();

  commands_[Command::Follow]->setChecked(settings.follow_changes);
  FollowSetup follow{search_setup_.analyzer, search_setup_.workers, search_setup_.cache_file,
                     settings.recheck_seconds, services.follow_quiet, services.max_watches,
                     std::move(services.remote)};
  follower_ = std::make_unique<DiskFollower>(*model_, std::move(follow),
                                             [this](const std::string& text, bool brief) {
                                               if (brief)
                                                 tell_briefly(text);
                                               else
                                                 tell(text);
                                             });
  connect(follower_.get(), &DiskFollower::updated, this, &MainWindow::refresh_commands);
  brief_timer_.setSingleShot(true);
  connect(&brief_timer_, &QTimer::timeout, this, [this] {
    if (!searching() && controls_.status->text() == brief_text_) show_totals(status_, *model_);
  });

  // A folder dropped on the folder box is a folder to search, as one
  // dropped anywhere else on the window, not text to insert.
  setAcceptDrops(true);
  controls_.folder->setAcceptDrops(false);

  controls_.folder->setFocus();
  place_contents();
  restore_window_state(*this, state_file_);
  restore_view_state();
  place_contents();  // a window not shown yet has its resize event only later
}

void MainWindow::restore_view_state() {
  const ViewState view = read_view_state(state_file_);
  apply_columns_state(*view_->header(), view.columns);
  model_->restore_sort(view.sort);
  show_sort_arrow(*model_, *view_);
  // A folder that is gone (a disc taken out) leaves the settings' folder.
  struct stat st;
  if (view.folder && !view.folder->empty() && ::stat(view.folder->c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    given_.folder = {shown_path(*view.folder), *view.folder};
    controls_.folder->setText(given_.folder.shown);
  }
}

void MainWindow::keep_view_state() {
  if (state_file_.isEmpty()) return;
  ViewState view{columns_state(*view_->header()), model_->lasting_sort(), std::nullopt};
  const std::string folder = search_request(controls_, given_.folder).folder;
  if (!folder.empty()) view.folder = folder;
  write_view_state(state_file_, view);
}

MainWindow::~MainWindow() {
  check_.reset();  // stops and waits
  follower_.reset();
  if (search_) {
    search_->stop = true;
    wait_for(*search_);
  }
  // The view goes before the model it reads.
  delete view_;
  view_ = nullptr;
}

const Catalogue& MainWindow::catalogue() const { return model_->catalogue(); }

void MainWindow::run(Command command) {
  switch (command) {
    case Command::Search: search(); return;
    case Command::Browse: browse_folder(); return;
    case Command::Help: open_help(); return;
    case Command::Exit: close(); return;
    case Command::OnTop: set_on_top(*this, commands_[Command::OnTop]->isChecked()); return;
    case Command::Save: save_list(); return;
    case Command::StopSearch:
      if (check_)
        check_->stop();
      else
        stop_search();
      return;
    case Command::Filter: open_filter(); return;
    case Command::CloseFilter: close_filter(); return;
    case Command::Undo: undo_removal(); return;
    case Command::Send: tell(send_selected_rows(*model_, *view_, enqueue_command_)); return;
    case Command::Remove:
      remove_selected_rows(*model_, *view_);
      show_totals(status_, *model_);
      return;
    case Command::Copy: copy_selected_rows(*model_, *view_); return;
    case Command::OpenFolder: tell(open_containing_folder(*model_, *view_, *desktop_)); return;
    case Command::CopyPath: copy_row_paths(*model_, *view_); return;
    case Command::Follow:
      if (commands_[Command::Follow]->isChecked())
        follow_if_asked();
      else
        follower_->stop();
      return;
    case Command::Columns: {
      QHeaderView* header = view_->header();
      show_column_menu(*header, header->mapToGlobal(QPoint(0, header->height())));
      return;
    }
    case Command::CheckFiles: check_files(); return;
    case Command::PassedOver: show_passed_over(*this, catalogue().passed_over); return;
    case Command::DuplicatesAudio: find_duplicates(DuplicateWay::audio); return;
    case Command::DuplicatesSong: find_duplicates(DuplicateWay::song); return;
    case Command::LeaveDuplicates: leave_duplicates(); return;
  }
}

void MainWindow::tell(const std::string& text) {
  if (!text.empty()) set_status(status_, text);
}

void MainWindow::refresh_commands() {
  CommandState state;
  state.searching = searching();
  state.checking = check_ != nullptr;
  state.rows_selected = view_->selectionModel()->hasSelection();
  state.current_row = view_->currentIndex().isValid();
  state.passed_over = !catalogue().passed_over.empty();
  const std::optional<DuplicateWay> way = model_->duplicates_way();
  state.duplicates = way.has_value();
  update_commands(commands_, state);
  // A click toggles the mark; the view shown decides it.
  commands_[Command::DuplicatesAudio]->setChecked(way == DuplicateWay::audio);
  commands_[Command::DuplicatesSong]->setChecked(way == DuplicateWay::song);
}

void MainWindow::search() {
  if (search_) return;
  follower_->stop();
  listed_complete_ = false;
  listed_since_ns_ = changes_seen_from();
  focus_before_search_ = focusWidget();
  ScanRequest request = search_request(controls_, given_.folder);
  request.check = check_on_search_;
  search_ = start_search(request, search_setup_, widths_, catalogue().options, *controls_.status, *this,
                         [this] { finish_search(); }, commands_[Command::Follow]->isChecked());
  search_->selection = selected_rows(*view_->selectionModel());
  model_->show_search_rows(request.folder_mode);
  search_->feedback->on_tick([this] { show_found_rows(); });
  refresh_commands();
}

void MainWindow::show_found_rows() {
  if (!search_) return;
  model_->add_search_rows(search_->found.take());
}

void MainWindow::stop_search() {
  if (!search_) return;
  search_->stop = true;
  emit stop_asked();
}

void MainWindow::finish_search() {
  if (!search_) return;
  SearchEnd end = end_search(search_);
  const SearchResult& result = end.result;
  const std::vector<int>& kept_selection = end.selection;
  refresh_commands();
  if (result.ok) {
    model_->replace(std::move(end.catalogue));
    view_->header()->setSectionHidden(index_of(Column::Group), true);
    show_sort_arrow(*model_, *view_);
    show_check_column(catalogue().table.has_reports());
  } else {
    // A search that could not start leaves the rows as they were, selected
    // as they were.
    model_->show_rows();
    QItemSelectionModel& selection = *view_->selectionModel();
    select_rows(selection, kept_selection);
    if (!kept_selection.empty())
      selection.setCurrentIndex(model_->index(kept_selection.front(), 0), QItemSelectionModel::NoUpdate);
  }
  apply_filter(filter_, *model_, *view_);  // what was typed meanwhile
  set_status(status_, search_status(result, end.folder, catalogue()));
  // The filter's count is news of a complete search; a stop or a failure
  // says more.
  if (result.ok && result.end == ScanEnd::complete && model_->filtering()) show_totals(status_, *model_);
  listed_complete_ = result.ok && result.end == ScanEnd::complete;
  follow_if_asked(std::move(end.places));
  // The controls were disabled meanwhile, and the focus went on to the next
  // one that was not (Help, whose Enter would open the help file).
  if (result.ok && model_->rowCount() > 0)
    view_->setFocus();
  else if (focus_before_search_)
    focus_before_search_->setFocus();
  focus_before_search_ = nullptr;
}

void MainWindow::follow_if_asked(std::optional<ListedPlaces> places) {
  if (listed_complete_ && !searching() && commands_[Command::Follow]->isChecked() && !follower_->following())
    follower_->start(listed_since_ns_, std::move(places));
}

void MainWindow::tell_briefly(const std::string& text) {
  set_status(status_, text);
  brief_text_ = controls_.status->text();
  brief_timer_.start(4000);
}

void MainWindow::search_folder(const QString& folder) {
  if (search_) return;
  controls_.folder->setText(folder);
  search();
}

void MainWindow::browse_folder() {
  // The browser opens at the folder the box names, when there is one.
  const QString typed = controls_.folder->text();
  const QString start = !typed.isEmpty() && QFileInfo(typed).isDir() ? typed : QString();
  const QString folder = desktop_->choose_folder(this, QString::fromLatin1(kFolderTitle), start);
  if (!folder.isEmpty()) controls_.folder->setText(QDir::toNativeSeparators(folder));
}

void MainWindow::open_help() {
  const std::string path = help_file(places_);
  // A missing help file passes in silence, as it always has; one that is
  // there but that no program can show is told.
  if (!desktop_->open_file(shown_path(path)) && QFileInfo(shown_path(path)).isFile())
    tell(help_not_shown_status(path));
}

void MainWindow::save_list() {
  const SaveNews news = kav::save_list(*this, *desktop_, controls_, given_.separator, *model_, save_memory_);
  if (!news.message.empty()) set_save_message(status_, news.message);
}

void MainWindow::undo_removal() {
  const std::vector<int> back = model_->view_rows(model_->undo_removal());
  if (back.empty()) return;
  show_totals(status_, *model_);
  // The rows that came back are selected, as they were to be removed.
  select_and_show(*view_, back);
}

void MainWindow::check_files() {
  if (search_ || check_) return;
  const Catalogue& listed = catalogue();
  if (listed.scan.folder_mode) {
    tell(check_of_folders_status());
    return;
  }
  const std::vector<int> selected = selected_rows(*view_->selectionModel());
  start_check(selected.empty() ? model_->shown_table_rows() : model_->table_rows(selected));
}

void MainWindow::start_check(std::vector<int> rows) {
  if (rows.empty()) return;
  const Catalogue& listed = catalogue();
  std::vector<CheckTarget> targets;
  targets.reserve(rows.size());
  for (const int row : rows)
    targets.push_back({row_folder(listed, row), std::string(listed.table.cell(row, Column::FileName))});
  const std::size_t files = rows.size();
  check_ = std::make_unique<RunningCheck>(
      std::move(rows), std::move(targets), search_setup_, listed.scan.root,
      [this](CheckNews news) {
        model_->set_reports(news.reports);
        set_status(status_, check_progress_text(news.progress, news.seconds));
      },
      [this, files](const CheckFilesResult& result) {
        // Not from inside the check's own call.
        QMetaObject::invokeMethod(this, [this, result, files] { finish_check(result, files); },
                                  Qt::QueuedConnection);
      });
  show_check_column(true);
  refresh_commands();
}

void MainWindow::finish_check(const CheckFilesResult& result, std::size_t files) {
  check_.reset();
  refresh_commands();
  show_check_column(catalogue().table.has_reports());
  set_status(status_, check_status(result, files, catalogue().totals));
  if (duplicates_after_check_) {
    duplicates_after_check_ = false;
    if (result.ran && !result.stopped)
      show_duplicates(DuplicateWay::audio);
    else
      tell(duplicates_not_checked_status());
  }
}

void MainWindow::find_duplicates(DuplicateWay way) {
  if (search_ || check_) return;
  const std::optional<DuplicateWay> shown = model_->duplicates_way();
  // The command again leaves the view; the other way groups every row anew.
  if (shown) leave_duplicates();
  if (shown == way) return;
  if (catalogue().scan.folder_mode) {
    tell(duplicates_of_folders_status());
    refresh_commands();
    return;
  }
  if (way == DuplicateWay::audio) {
    std::vector<int> unchecked = rows_to_check(catalogue());
    if (!unchecked.empty()) {
      duplicates_after_check_ = true;
      start_check(std::move(unchecked));
      return;
    }
  }
  show_duplicates(way);
}

void MainWindow::show_duplicates(DuplicateWay way) {
  const Catalogue& listed = catalogue();
  std::vector<int> rows(static_cast<std::size_t>(listed.table.row_count()));
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<int>(i);
  const DuplicateGroups groups = kav::find_duplicates(listed, rows, way, duplicate_ms_);
  if (groups.rows.empty()) {
    tell(no_duplicates_status(way, listed.table.row_count()));
    refresh_commands();
    return;
  }
  model_->show_duplicates(groups, way);
  view_->header()->setSectionHidden(index_of(Column::Group), false);
  show_sort_arrow(*model_, *view_);
  view_->scrollToTop();
  show_totals(status_, *model_);
}

void MainWindow::leave_duplicates() {
  if (!model_->duplicates_way()) return;
  model_->leave_duplicates();
  view_->header()->setSectionHidden(index_of(Column::Group), true);
  show_sort_arrow(*model_, *view_);
  show_totals(status_, *model_);
}

void MainWindow::show_check_column(bool shown) {
  view_->header()->setSectionHidden(index_of(Column::Check), !shown);
}

void MainWindow::on_table_event(const TableEvent& event) {
  switch (event.kind) {
    case TableEvent::Kind::HeaderClick:
      // The sort waits for the end of a search (the arrow stays as it was),
      // and of a check, which hands its reports to rows by place.
      if (searching() || check_)
        show_sort_arrow(*model_, *view_);
      else
        sort_by(*model_, *view_, event.value);
      return;
    case TableEvent::Kind::KeyDown:
      if (QAction* command = command_of_key(commands_, KeyPlace::Table,
                                            QKeyEvent(QEvent::KeyPress, event.value, Qt::NoModifier)))
        command->trigger();
      return;
  }
}

bool MainWindow::act_on_shown_rows(bool in_text, const QKeyEvent& key) {
  if (searching()) return false;
  // Backspace is the field's alone; Delete and Ctrl+C are too while there is
  // text for them to delete or copy.
  QAction* command = command_of_key(commands_, KeyPlace::Table, key);
  if (!command || key.key() == Qt::Key_Backspace) return false;
  if (in_text) {
    const QLineEdit& text = *filter_.text;
    if (command == commands_[Command::Remove] &&
        (text.hasSelectedText() || text.cursorPosition() < text.text().size()))
      return false;
    if (command == commands_[Command::Copy] && text.hasSelectedText()) return false;
  }
  if (model_->rowCount() == 0) return false;
  if (!view_->selectionModel()->hasSelection()) view_->selectAll();
  command->trigger();
  return true;
}

void MainWindow::show_row_menu(const QPoint& at) {
  if (!searching()) popup_row_menu(*view_, commands_, at);
}

void MainWindow::open_filter() {
  if (filter_.bar->isHidden()) {
    caption_filter_columns(filter_, *model_);
    filter_.bar->show();
    place_contents();
    // Every row's totals, which the first letters typed (keeping nearly
    // every row) are worked out from: summed now, not at the first key.
    if (!searching()) status_.shown_totals.prepare(model_->catalogue());
  }
  filter_.text->setFocus(Qt::ShortcutFocusReason);
  filter_.text->selectAll();
}

void MainWindow::close_filter() {
  filter_.text->clear();  // every row comes back, in the order they are in
  filter_.bar->hide();
  place_contents();
  view_->setFocus();
}

void MainWindow::place_contents() { kav::place_contents(controls_, view_, filter_.bar, size()); }

void MainWindow::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // Maximized, the table's width goes to its columns: the last one takes
  // what they leave, rather than empty space beside elided paths.
  view_->header()->setStretchLastSection(isMaximized());
  place_contents();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (!search_ && !dragged_folder(event->mimeData()).isEmpty())
    event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  const QString folder = dragged_folder(event->mimeData());
  if (folder.isEmpty() || search_) return;
  event->acceptProposedAction();
  search_folder(QDir::toNativeSeparators(folder));
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
  // Escape stops a running search, and the window stays.
  if (QAction* command = command_of_key(commands_, KeyPlace::Window, *event)) {
    command->trigger();
    event->accept();
    return;
  }
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Only a focused push button answers Enter, as its own click.
      if (auto* button = qobject_cast<QPushButton*>(focusWidget())) button->click();
      event->accept();
      return;
    default:
      QDialog::keyPressEvent(event);
  }
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // Closing stops a running search or check; its files in flight end
  // within moments.
  check_.reset();
  follower_->stop();
  if (search_) {
    stop_search();
    wait_for(*search_);
    search_.reset();
  }
  keep_window_state(*this, state_file_);
  keep_view_state();
  QDialog::closeEvent(event);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
  const auto& key = static_cast<const QKeyEvent&>(*event);
  if (watched == controls_.folder && (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter)) {
    commands_[Command::Search]->trigger();
    return true;
  }
  // The table's keys count at every key-down, repeats of a held key
  // included, whatever the modifiers.
  const bool in_filter = watched == filter_.text || watched == filter_.column;
  if (in_filter || watched == view_) {
    if (QAction* command = command_of_key(commands_, in_filter ? KeyPlace::FilterField : KeyPlace::Table, key)) {
      command->trigger();
      return true;
    }
  }
  if (in_filter && act_on_shown_rows(watched == filter_.text, key)) return true;
  // The Menu key and Shift+F10 open the rows' menu at the current row.
  if (watched == view_ &&
      (key.key() == Qt::Key_Menu || (key.key() == Qt::Key_F10 && key.modifiers() == Qt::ShiftModifier))) {
    const QRect cell = view_->visualRect(view_->currentIndex());
    show_row_menu(view_->viewport()->mapToGlobal(cell.isValid() ? cell.bottomLeft() : QPoint(0, 0)));
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace kav
