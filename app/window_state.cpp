#include "app/window_state.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QSettings>
#include <QWidget>
#include <QWindow>

namespace kav {
namespace {

const QString kWidth = QStringLiteral("Window/Width");
const QString kHeight = QStringLiteral("Window/Height");
const QString kMaximized = QStringLiteral("Window/Maximized");
const QString kX = QStringLiteral("Window/X");
const QString kY = QStringLiteral("Window/Y");
const QString kWidths = QStringLiteral("View/ColumnWidths");
const QString kHidden = QStringLiteral("View/HiddenColumns");
const QString kOrder = QStringLiteral("View/ColumnOrder");
const QString kSortedBy = QStringLiteral("View/SortedBy");
const QString kAscending = QStringLiteral("View/SortAscending");
const QString kLastAscending = QStringLiteral("View/LastAscendingSort");
const QString kFolder = QStringLiteral("View/Folder");

// Numbers written as "1,2,3"; anything that is not a number is left out,
// so a damaged list gives what it still holds.
QString number_list(const std::vector<int>& numbers) {
  QStringList texts;
  for (const int n : numbers) texts << QString::number(n);
  return texts.join(u',');
}

// By place: an entry that is no number, or below lowest, is `none`, or left
// out when none is unset.
std::vector<int> numbers_of(const QVariant& value, int lowest, std::optional<int> none = std::nullopt) {
  std::vector<int> numbers;
  if (!value.isValid()) return numbers;
  // QSettings reads "1,2" as a list of texts, "1" as one text.
  const QStringList texts = value.typeId() == QMetaType::QStringList ? value.toStringList()
                                                                       : value.toString().split(u',');
  for (const QString& text : texts) {
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (ok && n >= lowest)
      numbers.push_back(n);
    else if (none)
      numbers.push_back(*none);
  }
  return numbers;
}

std::optional<Column> column_of(const QVariant& value) {
  bool ok = false;
  const int n = value.toInt(&ok);
  return ok ? column_at(n) : std::nullopt;
}

bool on_a_screen(const QPoint& point) {
  for (const QScreen* screen : QGuiApplication::screens())
    if (screen->availableGeometry().contains(point)) return true;
  return false;
}

}  // namespace

std::optional<WindowState> read_window_state(const QString& path) {
  if (path.isEmpty() || !QFileInfo(path).isFile()) return std::nullopt;
  const QSettings file(path, QSettings::IniFormat);
  if (file.status() != QSettings::NoError) return std::nullopt;
  bool width_ok = false;
  bool height_ok = false;
  const int width = file.value(kWidth).toInt(&width_ok);
  const int height = file.value(kHeight).toInt(&height_ok);
  if (!width_ok || !height_ok || width <= 0 || height <= 0) return std::nullopt;
  WindowState state{QSize(width, height), file.value(kMaximized).toBool(), std::nullopt};
  bool x_ok = false;
  bool y_ok = false;
  const int x = file.value(kX).toInt(&x_ok);
  const int y = file.value(kY).toInt(&y_ok);
  if (x_ok && y_ok) state.position = QPoint(x, y);
  return state;
}

bool write_window_state(const QString& path, const WindowState& state) {
  if (path.isEmpty()) return false;
  QSettings file(path, QSettings::IniFormat);
  file.setValue(kWidth, state.size.width());
  file.setValue(kHeight, state.size.height());
  file.setValue(kMaximized, state.maximized);
  if (state.position) {
    file.setValue(kX, state.position->x());
    file.setValue(kY, state.position->y());
  }
  file.sync();
  return file.status() == QSettings::NoError;
}

void restore_window_state(QWidget& window, const QString& path) {
  const std::optional<WindowState> state = read_window_state(path);
  if (!state) return;
  QSize size = state->size;
  // A size kept on a larger screen still fits this one.
  if (const QScreen* screen = window.screen())
    size = size.boundedTo(screen->availableGeometry().size());
  window.resize(size.expandedTo(window.minimumSize()));
  // A place on a screen that is gone would put the window out of sight.
  if (state->position && on_a_screen(*state->position)) window.move(*state->position);
  if (state->maximized) window.setWindowState(window.windowState() | Qt::WindowMaximized);
}

void set_on_top(QWidget& window, bool on) {
  const QRect frame = window.geometry();
  Qt::WindowFlags flags = window.windowFlags();
  flags.setFlag(Qt::WindowStaysOnTopHint, on);
  if (QWindow* handle = window.windowHandle()) {
    // setWindowFlags() would hide the window, and hiding a dialog ends its
    // modal loop: tell the window system directly instead.
    window.overrideWindowFlags(flags);
    handle->setFlags(flags);
  } else {
    window.setWindowFlags(flags);
  }
  window.setGeometry(frame);
  window.show();
}

void keep_window_state(const QWidget& window, const QString& path) {
  if (path.isEmpty()) return;
  const bool maximized = window.isMaximized();
  const QRect normal = window.normalGeometry();
  const bool from_before = maximized && normal.isValid();
  // A failed write loses the size, nothing else.
  write_window_state(path, {from_before ? normal.size() : window.size(), maximized,
                            from_before ? normal.topLeft() : window.pos()});
}

ViewState read_view_state(const QString& path) {
  ViewState state;
  if (path.isEmpty() || !QFileInfo(path).isFile()) return state;
  const QSettings file(path, QSettings::IniFormat);
  if (file.status() != QSettings::NoError) return state;
  state.columns.widths = numbers_of(file.value(kWidths), 0, -1);
  state.columns.hidden = numbers_of(file.value(kHidden), 0);
  state.columns.order = numbers_of(file.value(kOrder), 0);
  state.sort.ordered_by = column_of(file.value(kSortedBy));
  state.sort.ascending = file.value(kAscending, true).toBool();
  state.sort.last_column = column_of(file.value(kLastAscending));
  const QByteArray folder = file.value(kFolder).toByteArray();
  if (file.contains(kFolder)) state.folder = folder.toStdString();
  return state;
}

bool write_view_state(const QString& path, const ViewState& state) {
  if (path.isEmpty()) return false;
  QSettings file(path, QSettings::IniFormat);
  file.setValue(kWidths, number_list(state.columns.widths));
  file.setValue(kHidden, number_list(state.columns.hidden));
  file.setValue(kOrder, number_list(state.columns.order));
  const auto set_column = [&](const QString& key, const std::optional<Column>& column) {
    if (column)
      file.setValue(key, index_of(*column));
    else
      file.remove(key);
  };
  set_column(kSortedBy, state.sort.ordered_by);
  file.setValue(kAscending, state.sort.ascending);
  set_column(kLastAscending, state.sort.last_column);
  // As bytes: a folder's name need not be UTF-8.
  if (state.folder) file.setValue(kFolder, QByteArray::fromStdString(*state.folder));
  file.sync();
  return file.status() == QSettings::NoError;
}

ColumnsState columns_state(QHeaderView& header) {
  ColumnsState state;
  // A stretched last column is as wide as the window makes it; its own width
  // is the one to keep.
  const bool stretched = header.stretchLastSection();
  header.setStretchLastSection(false);
  const int count = header.count();
  for (int section = 0; section < count; ++section) {
    const bool hidden = header.isSectionHidden(section);
    state.widths.push_back(hidden ? -1 : header.sectionSize(section));
    if (hidden) state.hidden.push_back(section);
  }
  for (int place = 0; place < count; ++place) state.order.push_back(header.logicalIndex(place));
  header.setStretchLastSection(stretched);
  return state;
}

void apply_columns_state(QHeaderView& header, const ColumnsState& state) {
  const int count = header.count();
  for (int section = 0; section < count && section < static_cast<int>(state.widths.size()); ++section) {
    const int width = state.widths[static_cast<size_t>(section)];
    if (width >= 0) header.resizeSection(section, width);
  }
  // Only a hidden list that leaves a column shown: a table of no columns
  // could not be right-clicked to bring one back.
  std::vector<int> hidden;
  for (const int section : state.hidden)
    if (section < count) hidden.push_back(section);
  if (static_cast<int>(hidden.size()) < count)
    for (const int section : hidden) header.setSectionHidden(section, true);
  // The kept columns first, in their kept order; the others after them, as
  // they were.
  int place = 0;
  std::vector<bool> placed(static_cast<size_t>(count), false);
  for (const int section : state.order) {
    if (section >= count || placed[static_cast<size_t>(section)]) continue;
    placed[static_cast<size_t>(section)] = true;
    header.moveSection(header.visualIndex(section), place++);
  }
}

}  // namespace kav
