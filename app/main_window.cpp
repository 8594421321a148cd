#include "app/main_window.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTreeView>
#include <QUrl>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <thread>

#include "app/app_icon.h"
#include "app/column_menu.h"
#include "app/desktop.h"
#include "app/dialog_units.h"
#include "app/result_model.h"
#include "app/result_view.h"
#include "app/search_feedback.h"
#include "app/status_texts.h"
#include "app/table_selection.h"
#include "app/window_state.h"
#include "catalogue/search.h"
#include "common/version.h"
#include "export/export.h"
#include "list_actions/filter.h"
#include "list_actions/row_totals.h"
#include "list_actions/send.h"
#include "platform/qt_paths.h"

namespace kav {
namespace {

const char* const kFolderTitle = " Select folder to find Audio Compressed Files";
const char* const kSaveTitle = " Select ouput file for custom list";

// The save dialog's filters, in the order offered; the one chosen decides
// what is written. "All Files" writes the custom list, as it always has.
struct SaveFilter {
  const char* filter;
  ListFormat format;
};
constexpr SaveFilter kSaveFilters[] = {
    {"Text Files (*.txt)", ListFormat::Text},
    {"All Files (*.*)", ListFormat::Text},
    {"CSV (*.csv)", ListFormat::Csv},
    {"M3U8 playlist (*.m3u8)", ListFormat::M3u8},
    {"JSON Lines (*.jsonl)", ListFormat::JsonLines},
};

// The format of a filter; "" (none chosen yet) is the first filter's.
ListFormat format_of_filter(const QString& filter) {
  for (const SaveFilter& f : kSaveFilters)
    if (filter == QLatin1String(f.filter)) return f.format;
  return kSaveFilters[0].format;
}

std::string to_utf8(const QString& text) { return text.toUtf8().toStdString(); }

// The local folder a drag carries, or "" when it carries none.
QString dragged_folder(const QMimeData* data) {
  if (!data || !data->hasUrls()) return {};
  const QList<QUrl> urls = data->urls();
  if (urls.isEmpty() || !urls.first().isLocalFile()) return {};
  const QString path = urls.first().toLocalFile();
  return QFileInfo(path).isDir() ? QDir::cleanPath(path) : QString();
}

}  // namespace

// A search in flight: it fills a catalogue of its own, which replaces the
// window's only once the search ends, so the view never reads a table that
// another thread is writing.
struct MainWindow::RunningSearch {
  RunningSearch(const WidthList& widths, DisplayOptions options) : catalogue(widths, options) {}
  Catalogue catalogue;
  std::string folder;          // as searched, for the status field
  std::vector<int> selection;  // the view's, given back when the search does not start
  std::atomic<bool> stop{false};
  SearchResult result;
  std::unique_ptr<SearchFeedback> feedback;
  std::thread thread;
};

MainWindow::MainWindow(const Settings& settings, WindowServices services, QWidget* parent)
    : QDialog(parent),
      analyzer_(services.analyzer ? services.analyzer : &real_analyzer()),
      desktop_(services.desktop ? services.desktop : &real_desktop()),
      places_(std::move(services.places)),
      progress_interval_ms_(services.progress_interval_ms),
      search_workers_(services.search_workers),
      cache_file_(std::move(services.cache_file)),
      state_file_(std::move(services.state_file)) {
  setWindowTitle(QStringLiteral("Pelvarin - Kavelmund v%1 : MP3 File Analyzer")
                     .arg(QString::fromLatin1(kVersion)));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
  setSizeGripEnabled(false);
  setWindowIcon(app_icon());
  // The desktop's own typeface, at the size the layout was drawn for.
  QFont dialog_font = font();
  dialog_font.setPointSize(8);
  setFont(dialog_font);

  controls_ = create_controls(*this);
  const BaseUnits units = base_units(font());
  move(units_to_x(units, 32), units_to_y(units, 38));

  apply_settings(settings);

  // The table is made only now, with the width list the settings gave.
  model_ = std::make_unique<ResultModel>(Catalogue(settings.widths, settings.display));
  view_ = create_result_view(*this, *model_);
  view_->installEventFilter(this);
  connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &MainWindow::show_selection_totals);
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
  connect(filter_.text, &QLineEdit::textChanged, this, &MainWindow::apply_filter);
  connect(filter_.column, &QComboBox::currentIndexChanged, this, &MainWindow::apply_filter);
  auto* find = new QShortcut(QKeySequence::Find, this);
  connect(find, &QShortcut::activated, this, &MainWindow::open_filter);
  // A text box takes Ctrl+Z for its own text before this sees it.
  auto* undo = new QShortcut(QKeySequence::Undo, this);
  connect(undo, &QShortcut::activated, this, &MainWindow::undo_removal);

  // A folder dropped on the folder box is a folder to search, as one
  // dropped anywhere else on the window, not text to insert.
  setAcceptDrops(true);
  controls_.folder->setAcceptDrops(false);

  connect_commands();
  controls_.folder->setFocus();
  place_contents();
  restore_window_state();
}

MainWindow::~MainWindow() {
  if (search_) {
    search_->stop = true;
    search_->thread.join();
  }
  // The view goes before the model it reads.
  delete view_;
  view_ = nullptr;
}

const Catalogue& MainWindow::catalogue() const { return model_->catalogue(); }

void MainWindow::apply_settings(const Settings& settings) {
  if (settings.columns.empty()) {
    controls_.columns->addItem(QString::fromUtf8(kDefaultColumns.data(),
                                                 static_cast<qsizetype>(kDefaultColumns.size())));
  }
  for (const std::string& entry : settings.columns)
    controls_.columns->addItem(QString::fromUtf8(entry));
  controls_.columns->setCurrentIndex(0);
  given_separator_ = {QString::fromUtf8(settings.separator), settings.separator};
  controls_.separator->setText(given_separator_.shown);
  controls_.header->setChecked(settings.header);
  controls_.totals->setChecked(settings.totals);
  controls_.subfolders->setChecked(settings.subdirectories);
  controls_.only_mp3->setChecked(settings.only_mp3);
  controls_.folder_mode->setChecked(settings.folder_mode);
  given_folder_ = {shown_path(settings.starting_folder), settings.starting_folder};
  controls_.folder->setText(given_folder_.shown);
  controls_.on_top->setChecked(false);
  enqueue_command_ = settings.enqueue_command;
  widths_ = settings.widths;
}

void MainWindow::connect_commands() {
  connect(controls_.search, &QPushButton::clicked, this, &MainWindow::search);
  connect(controls_.folder, &QLineEdit::returnPressed, this, &MainWindow::search);
  connect(controls_.browse, &QPushButton::clicked, this, &MainWindow::browse_folder);
  connect(controls_.help, &QPushButton::clicked, this, &MainWindow::open_help);
  connect(controls_.exit, &QPushButton::clicked, this, &QWidget::close);
  connect(controls_.on_top, &QCheckBox::clicked, this, &MainWindow::set_on_top);
  connect(controls_.save, &QPushButton::clicked, this, &MainWindow::save_list);
}

void MainWindow::search() {
  if (search_) return;
  ScanRequest request;
  const QString folder = controls_.folder->text();
  request.folder = folder == given_folder_.shown ? given_folder_.bytes : path_bytes(folder);
  request.subfolders = controls_.subfolders->isChecked();
  request.only_mp3 = controls_.only_mp3->isChecked();
  request.folder_mode = controls_.folder_mode->isChecked();

  focus_before_search_ = focusWidget();
  search_ = std::make_unique<RunningSearch>(widths_, catalogue().options);
  RunningSearch& running = *search_;
  running.folder = request.folder;
  running.selection = selected_rows(*view_->selectionModel());
  running.feedback = std::make_unique<SearchFeedback>(*controls_.status, progress_interval_ms_);
  SearchOptions options;
  options.workers = search_workers_;
  options.control.progress = running.feedback->callback();
  options.control.stop = &running.stop;
  // A cache that cannot be used changes nothing in the list: the window
  // goes on without it in silence.
  if (cache_file_) options.control.cache_file = cache_file_();
  model_->hide_rows();
  set_commands_enabled(false);
  running.thread = std::thread([this, &running, request, options] {
    running.result = run_search(running.catalogue, request, *analyzer_, options);
    QMetaObject::invokeMethod(this, &MainWindow::finish_search, Qt::QueuedConnection);
  });
}

void MainWindow::stop_search() {
  if (!search_) return;
  search_->stop = true;
  emit stop_asked();
}

void MainWindow::finish_search() {
  if (!search_) return;
  search_->thread.join();
  const SearchResult result = search_->result;
  const std::string folder = std::move(search_->folder);
  Catalogue found = std::move(search_->catalogue);
  const std::vector<int> kept_selection = std::move(search_->selection);
  search_.reset();
  set_commands_enabled(true);
  if (result.ok) {
    model_->replace(std::move(found));  // in the walk's order: no arrow
    show_sort_arrow();
  } else {
    // A search that could not start leaves the rows as they were, selected
    // as they were.
    model_->show_rows();
    QItemSelectionModel& selection = *view_->selectionModel();
    select_rows(selection, kept_selection);
    if (!kept_selection.empty())
      selection.setCurrentIndex(model_->index(kept_selection.front(), 0), QItemSelectionModel::NoUpdate);
  }
  set_status(search_status(result, folder, catalogue()));
  // The filter's count is news of a complete search; a stop or a failure
  // says more.
  if (result.ok && result.end == ScanEnd::complete && model_->filtering()) show_totals();
  // The controls were disabled meanwhile, and the focus went on to the next
  // one that was not (Help, whose Enter would open the help file).
  if (result.ok && model_->rowCount() > 0)
    view_->setFocus();
  else if (focus_before_search_)
    focus_before_search_->setFocus();
  focus_before_search_ = nullptr;
}

void MainWindow::search_folder(const QString& folder) {
  if (search_) return;
  controls_.folder->setText(folder);
  search();
}

void MainWindow::set_commands_enabled(bool on) {
  for (QWidget* w : std::initializer_list<QWidget*>{
           controls_.folder, controls_.browse, controls_.subfolders, controls_.only_mp3,
           controls_.folder_mode, controls_.search, controls_.save, view_, filter_.bar})
    w->setEnabled(on);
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
    set_status(help_not_shown_status(path));
}

void MainWindow::set_on_top(bool on) {
  const QRect frame = geometry();
  Qt::WindowFlags flags = windowFlags();
  flags.setFlag(Qt::WindowStaysOnTopHint, on);
  if (QWindow* window = windowHandle()) {
    // setWindowFlags() would hide the window, and hiding a dialog ends its
    // modal loop: tell the window system directly instead.
    overrideWindowFlags(flags);
    window->setFlags(flags);
  } else {
    setWindowFlags(flags);
  }
  setGeometry(frame);
  show();
}

void MainWindow::save_list() {
  const Catalogue& listed = catalogue();
  if (listed.table.row_count() == 0) return;
  ListOptions options;
  options.columns = to_utf8(controls_.columns->currentText());
  const QString separator = controls_.separator->text();
  options.separator = separator == given_separator_.shown ? given_separator_.bytes : to_utf8(separator);
  options.header = controls_.header->isChecked();
  options.totals = controls_.totals->isChecked();
  // Told before the dialog: a file name asked for and then not written
  // would look like a saved list. (A playlist needs no columns.)
  const ListFormat offered = format_of_filter(save_filter_);
  if (check_list(offered, make_layout(options), listed.scan.folder_mode) == ListCheck::NoEntries) {
    set_save_message(no_columns_status(options.columns));
    return;
  }

  SaveFileRequest request;
  request.title = QString::fromLatin1(kSaveTitle);
  for (const SaveFilter& f : kSaveFilters) request.filters << QString::fromLatin1(f.filter);
  const std::string_view extension = format_info(offered).extension;
  request.file_name = QString::fromUtf8(listed.scan.label) +
                      QString::fromLatin1(extension.data(), static_cast<qsizetype>(extension.size()));
  const QString path = desktop_->choose_save_file(this, request, save_filter_);
  if (path.isEmpty()) return;
  options.format = format_of_filter(save_filter_);
  // Relative paths where they reach the files from the playlist's folder.
  options.playlist_paths = PlaylistPaths::RelativeWhenBelow;
  // A filter saves what it shows, with those rows' totals.
  const std::string target = path_bytes(path);
  const ListOutcome result =
      model_->filtering()
          ? export_list(catalogue_of_rows(listed, model_->shown_table_rows()), options, target)
          : export_list(listed, options, target);
  switch (result.check) {
    case ListCheck::NoEntries: set_save_message(no_columns_status(options.columns)); return;
    case ListCheck::FolderRows: set_save_message(playlist_of_folders_status()); return;
    case ListCheck::Ready:
    case ListCheck::EmptyTable: break;
  }
  const std::string told = save_status(result, target);
  if (!told.empty())
    set_save_message(told);
  else if (result.saved && save_message_shown_)
    show_totals();
}

void MainWindow::on_table_event(const TableEvent& event) {
  switch (event.kind) {
    case TableEvent::Kind::HeaderClick:
      sort_by(event.value);
      return;
    case TableEvent::Kind::KeyDown:
      switch (event.value) {
        case Qt::Key_Delete:
        case Qt::Key_Backspace:
          remove_selected_rows();
          return;
        case Qt::Key_F12:
          send_selected_rows();
          return;
        default:
          return;
      }
  }
}

void MainWindow::sort_by(int section) {
  const std::optional<Column> column = column_at(section);
  if (!column) return;
  // The rows move, none comes or goes: the view's selection and current row
  // follow their rows by themselves.
  model_->click_header(*column);
  show_sort_arrow();
}

void MainWindow::show_sort_arrow() {
  const SortState& sort = model_->sort_state();
  view_->header()->setSortIndicator(sort.ordered_by ? index_of(*sort.ordered_by) : -1,
                                    sort.ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void MainWindow::remove_selected_rows() {
  const std::vector<int> rows = selected_rows(*view_->selectionModel());
  model_->remove_rows(rows);
  show_totals();
  // The work goes on where it was: at the row that followed the first one
  // removed, or at the new last row. Made current, not selected, so that a
  // second Delete removes nothing unasked.
  const int left = model_->rowCount();
  if (!rows.empty() && left > 0) {
    const QModelIndex next = model_->index(std::min(rows.front(), left - 1), 0);
    view_->selectionModel()->setCurrentIndex(next, QItemSelectionModel::NoUpdate);
    view_->scrollTo(next);
  }
}

void MainWindow::undo_removal() {
  if (searching()) return;
  const std::vector<int> back = model_->view_rows(model_->undo_removal());
  if (back.empty()) return;
  show_totals();
  // The rows that came back are selected, as they were to be removed.
  select_rows(*view_->selectionModel(), back);
  const QModelIndex first = model_->index(back.front(), 0);
  view_->selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
  view_->scrollTo(first);
}

void MainWindow::show_row_menu(const QPoint& at) {
  if (searching()) return;
  const bool selected = view_->selectionModel()->hasSelection();
  auto* menu = new QMenu(view_);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // The keys shown are the table's own; the menu only names them.
  const auto add = [&](const QString& text, const QKeySequence& keys, bool enabled, auto command) {
    QAction* action = menu->addAction(text, this, command);
    action->setShortcut(keys);
    action->setShortcutVisibleInContextMenu(true);
    action->setEnabled(enabled);
  };
  add(tr("Send to &player"), QKeySequence(Qt::Key_F12), selected, &MainWindow::send_selected_rows);
  add(tr("&Remove"), QKeySequence(QKeySequence::Delete), selected, &MainWindow::remove_selected_rows);
  add(tr("&Copy"), QKeySequence(QKeySequence::Copy), selected, &MainWindow::copy_selected_rows);
  add(tr("&Open containing folder"), {}, view_->currentIndex().isValid(),
      &MainWindow::open_containing_folder);
  add(tr("Copy p&ath"), {}, selected, &MainWindow::copy_row_paths);
  menu->addSeparator();
  // The header's menu, for the keyboard.
  QHeaderView* header = view_->header();
  menu->addAction(tr("Co&lumns..."), header,
                  [header] { show_column_menu(*header, header->mapToGlobal(QPoint(0, header->height()))); });
  menu->popup(at);
}

void MainWindow::open_containing_folder() {
  const QModelIndex current = view_->currentIndex();
  if (!current.isValid()) return;
  const std::vector<int> row = model_->table_rows(std::vector<int>{current.row()});
  if (row.empty()) return;
  const std::string folder = row_folder(catalogue(), row.front());
  if (!desktop_->open_file(shown_path(folder)))
    set_status(" No program found to show the folder " + folder);
}

void MainWindow::copy_row_paths() {
  QStringList lines;
  for (const std::string& path :
       row_paths(catalogue(), model_->table_rows(selected_rows(*view_->selectionModel()))))
    lines << shown_path(path);
  if (!lines.isEmpty()) QGuiApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
}

void MainWindow::send_selected_rows() {
  const std::string told = send_status(
      send_rows(catalogue(), model_->table_rows(selected_rows(*view_->selectionModel())),
                enqueue_command_));
  if (!told.empty()) set_status(told);
}

void MainWindow::set_status(const std::string& text) {
  controls_.status->setText(QString::fromUtf8(text));
  controls_.status->setCursorPosition(0);
  save_message_shown_ = false;
  selection_totals_shown_ = false;
}

void MainWindow::copy_selected_rows() {
  // The columns shown, in the order the header shows them.
  const QHeaderView& header = *view_->header();
  std::vector<int> columns;
  for (int visual = 0; visual < header.count(); ++visual) {
    const int section = header.logicalIndex(visual);
    if (const std::optional<Column> column = column_at(section); column && column_shown(header, *column))
      columns.push_back(section);
  }
  QString text;
  for (const int row : selected_rows(*view_->selectionModel())) {
    QStringList cells;
    for (const int column : columns) {
      QString cell = model_->data(model_->index(row, column), Qt::DisplayRole).toString();
      // One row, one line, and a tab only between cells.
      for (QChar& c : cell)
        if (c.category() == QChar::Other_Control) c = QLatin1Char(' ');
      cells << cell;
    }
    text += cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
  }
  if (!text.isEmpty()) QGuiApplication::clipboard()->setText(text);
}

void MainWindow::show_selection_totals() {
  if (searching()) return;
  const std::vector<int> rows = selected_rows(*view_->selectionModel());
  if (rows.size() > 1) {
    const Catalogue& listed = catalogue();
    const Totals selected = totals_of_rows(listed, model_->table_rows(rows));
    set_status(" Selected " + std::to_string(rows.size()) + " of " + std::to_string(model_->rowCount()) +
               " rows:" + status_line(selected, listed.scan.folder_mode, listed.options));
    selection_totals_shown_ = true;
  } else if (selection_totals_shown_) {
    show_totals();
  }
}

void MainWindow::show_totals() {
  const Catalogue& listed = catalogue();
  if (!model_->filtering()) {
    set_status(status_line(listed));
    return;
  }
  const Totals shown = totals_of_rows(listed, model_->shown_table_rows());
  set_status(" Shown " + std::to_string(model_->rowCount()) + " of " +
             std::to_string(listed.table.row_count()) + " rows:" +
             status_line(shown, listed.scan.folder_mode, listed.options));
}

void MainWindow::open_filter() {
  if (filter_.bar->isHidden()) {
    caption_filter_columns(filter_, *model_);
    filter_.bar->show();
    place_contents();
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

void MainWindow::apply_filter() {
  const RowFilter next{to_utf8(filter_.text->text()), chosen_filter_column(filter_)};
  const RowFilter& now = model_->filter();
  if (next.text == now.text && (next.column == now.column || !filters_rows(next))) return;
  // The selected rows that stay shown stay selected, and the current row
  // stays current when it is still shown.
  QItemSelectionModel& selection = *view_->selectionModel();
  const std::vector<int> selected = model_->table_rows(selected_rows(selection));
  const QModelIndex current = view_->currentIndex();
  const std::vector<int> current_row =
      current.isValid() ? model_->table_rows(std::vector<int>{current.row()}) : std::vector<int>();
  model_->set_filter(next);
  select_rows(selection, model_->view_rows(selected));
  const std::vector<int> current_now = model_->view_rows(current_row);
  if (!current_now.empty()) {
    const QModelIndex index = model_->index(current_now.front(), 0);
    selection.setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    view_->scrollTo(index);
  }
  show_totals();
}

void MainWindow::set_save_message(const std::string& text) {
  set_status(text);
  save_message_shown_ = true;
}

void MainWindow::place_contents() {
  const QSize extra = size() - controls_.smallest;
  place_controls(controls_, extra);
  if (!view_) return;
  QRect table = result_view_rect(extra);
  // The filter's field, when shown, takes a line under the table.
  if (filter_.bar && !filter_.bar->isHidden()) {
    const int height = filter_.bar->sizeHint().height();
    filter_.bar->setGeometry(table.left(), table.bottom() - height + 1, table.width(), height);
    table.setBottom(table.bottom() - height - 3);
  }
  view_->setGeometry(table);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  place_contents();
}

void MainWindow::restore_window_state() {
  const std::optional<WindowState> state = read_window_state(state_file_);
  if (!state) return;
  QSize size = state->size;
  // A size kept on a larger screen still fits this one.
  if (const QScreen* screen = this->screen())
    size = size.boundedTo(screen->availableGeometry().size());
  resize(size.expandedTo(minimumSize()));
  if (state->maximized) setWindowState(windowState() | Qt::WindowMaximized);
  place_contents();  // a window not shown yet has its resize event only later
}

void MainWindow::keep_window_state() {
  if (state_file_.isEmpty()) return;
  const bool maximized = isMaximized();
  const QSize normal = normalGeometry().size();
  // A failed write loses the size, nothing else.
  write_window_state(state_file_,
                     {maximized && normal.isValid() ? normal : size(), maximized});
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
  switch (event->key()) {
    case Qt::Key_Escape:
      stop_search();  // and the window stays
      event->accept();
      return;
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
  // Closing stops a running search; its files in flight end within moments.
  if (search_) {
    stop_search();
    search_->thread.join();
    search_.reset();
  }
  keep_window_state();
  QDialog::closeEvent(event);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == filter_.text || watched == filter_.column) && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    close_filter();
    return true;
  }
  if (watched == view_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Every key-down counts, repeats of a held key included, whatever the
    // modifiers.
    if (static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
      copy_selected_rows();
      return true;
    }
    // The Menu key and Shift+F10 open the rows' menu at the current row.
    const auto modifiers = static_cast<QKeyEvent*>(event)->modifiers();
    if (key == Qt::Key_Menu || (key == Qt::Key_F10 && modifiers == Qt::ShiftModifier)) {
      const QRect cell = view_->visualRect(view_->currentIndex());
      show_row_menu(view_->viewport()->mapToGlobal(cell.isValid() ? cell.bottomLeft() : QPoint(0, 0)));
      return true;
    }
    if (key == Qt::Key_Delete || key == Qt::Key_Backspace || key == Qt::Key_F12) {
      on_table_event({TableEvent::Kind::KeyDown, key});
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace kav
