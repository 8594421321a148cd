/*
 * Builds the main dialog's fixed layout from the kControls table, whose positions are in dialog
 * units. These are turned into pixels through base units measured from the dialog's font. Each
 * control's smallest-window rectangle and anchor are kept, so place_controls can move them when
 * the window grows. set_up_dialog must come before create_controls, which measures the font it
 * sets. create_controls makes the widgets in table order, chains their tab order, sizes the
 * dialog, and finds the typed pointers by object name. apply_settings then fills the controls from
 * Settings.
 */
#include "app/window_controls.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/app_icon.h"
#include "app/dialog_units.h"
#include "app/result_view.h"
#include "common/version.h"
#include "platform/qt_paths.h"

namespace kav {
namespace {

enum class Kind { Label, Edit, Status, Button, Check, Combo };

struct ControlSpec {
  // Also the object name, as a decimal number, by which the control is found later.
  int id;  // 0: a label, which has none
  Kind kind;
  const char* caption;
  int x, y, width, height;  // dialog units
  // Top stays put; Bottom moves down with the window's bottom edge; BottomWide moves down and also
  // widens.
  Anchor anchor;
};

constexpr Anchor kTop = Anchor::Top;
constexpr Anchor kBottom = Anchor::Bottom;
constexpr Anchor kWide = Anchor::BottomWide;

// In tab order. The controls above the table stay where they are when the
// window grows; those below it go down with its bottom edge.
constexpr ControlSpec kControls[] = {
    {0, Kind::Label, "Folder :", 8, 8, 40, 8, kTop},
    {kFolderBox, Kind::Edit, "", 8, 19, 151, 12, kTop},
    {kBrowseButton, Kind::Button, "&....", 162, 19, 20, 12, kTop},
    {kSubfoldersBox, Kind::Check, "Search &subdirectories", 190, 8, 90, 8, kTop},
    {kOnlyMp3Box, Kind::Check, "Search &only .mp3 files", 190, 18, 90, 8, kTop},
    {kFolderModeBox, Kind::Check, "Show only &directories", 190, 28, 90, 8, kTop},
    {kSearchButton, Kind::Button, "Search &Mp3s", 294, 12, 83, 22, kTop},
    {kHelpButton, Kind::Button, "&Help", 398, 6, 48, 14, kTop},
    {kExitButton, Kind::Button, "E&xit", 398, 24, 48, 14, kTop},
    {kOnTopBox, Kind::Check, "Always on &Top", 11, 212, 60, 8, kBottom},
    {kStatusField, Kind::Status, "", 96, 210, 350, 12, kWide},
    {0, Kind::Label, "Columns:", 12, 234, 38, 8, kBottom},
    // The height is that of the dropped-down list; the closed box is as
    // high as an edit box.
    {kColumnsBox, Kind::Combo, "", 44, 232, 106, 60, kBottom},
    {0, Kind::Label, "Separator:", 158, 234, 36, 8, kBottom},
    {kSeparatorBox, Kind::Edit, "", 194, 232, 23, 12, kBottom},
    {kHeaderBox, Kind::Check, "Add Header", 242, 228, 60, 8, kBottom},
    {kTotalsBox, Kind::Check, "Add Totals", 242, 238, 60, 8, kBottom},
    {kSaveButton, Kind::Button, "Save Custom &List...", 340, 231, 93, 14, kBottom},
};

// The window's smallest and first size, in dialog units.
constexpr int kDialogWidth = 454;
constexpr int kDialogHeight = 251;
// A closed box's height in dialog units; what a combo's height has beyond it is its list.
constexpr int kEditHeight = 12;

QWidget* make_control(QDialog& dialog, const ControlSpec& control, const BaseUnits& units,
                      std::vector<PlacedControl>& placed) {
  const QString caption = QString::fromLatin1(control.caption);
  QRect rect = units_to_rect(units, control.x, control.y, control.width, control.height);
  QWidget* widget = nullptr;
  switch (control.kind) {
    case Kind::Label: {
      auto* label = new QLabel(caption, &dialog);
      label->setTextFormat(Qt::PlainText);
      widget = label;
      break;
    }
    case Kind::Edit:
    case Kind::Status: {
      auto* edit = new QLineEdit(&dialog);
      if (control.kind == Kind::Status) {
        edit->setReadOnly(true);
        edit->setAlignment(Qt::AlignCenter);
        edit->setFocusPolicy(Qt::ClickFocus);  // not a tab stop
      }
      widget = edit;
      break;
    }
    case Kind::Button: {
      auto* button = new QPushButton(caption, &dialog);
      // No button is the default one, not even the focused one: Enter clicks
      // a button only while it has the focus (the window sees to that).
      button->setAutoDefault(false);
      button->setDefault(false);
      widget = button;
      break;
    }
    case Kind::Check:
      widget = new QCheckBox(caption, &dialog);
      break;
    case Kind::Combo: {
      auto* combo = new QComboBox(&dialog);
      combo->setEditable(true);
      // Enter must not add the typed text to the list.
      combo->setInsertPolicy(QComboBox::NoInsert);
      // A column list is typed as a whole: completing "1,2,3" inline to an
      // entry that begins with it would save columns nobody asked for.
      combo->setCompleter(nullptr);
      // The columns box: (60 - 12) / 8 gives 6 visible items, at 8 dialog units a line.
      const int list_lines = (control.height - kEditHeight) / 8;
      combo->setMaxVisibleItems(list_lines > 1 ? list_lines : 1);
      // The geometry is the closed box's; minimumSizeHint keeps it high enough for the style.
      rect.setHeight(std::max(units_to_y(units, kEditHeight), combo->minimumSizeHint().height()));
      widget = combo;
      break;
    }
  }
  // find, and the commands' binding of buttons, look controls up by this name among the dialog's
  // direct children.
  if (control.id != 0) widget->setObjectName(QString::number(control.id));
  widget->setGeometry(rect);
  // place_controls offsets from this rectangle, never from the widget's current one.
  placed.push_back({widget, rect, control.anchor});
  return widget;
}

template <typename T>
T* find(QDialog& dialog, int id) {
  // Null when no direct child has that name and type.
  return dialog.findChild<T*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

}  // namespace

void set_up_dialog(QDialog& dialog) {
  dialog.setWindowTitle(QStringLiteral("Pelvarin - Kavelmund v%1 : MP3 File Analyzer")
                            .arg(QString::fromLatin1(kVersion)));
  // With CustomizeWindowHint only the hints listed are shown: title, system menu, and minimize,
  // maximize and close buttons.
  dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                        Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                        Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
  dialog.setSizeGripEnabled(false);
  dialog.setWindowIcon(app_icon());
  // The desktop's own typeface, at the size the layout was drawn for.
  QFont font = dialog.font();
  // create_controls measures its base units from this font, so it must be set first.
  font.setPointSize(8);
  dialog.setFont(font);
}

Controls create_controls(QDialog& dialog) {
  const BaseUnits units = base_units(dialog.font());
  Controls c;
  QWidget* previous = nullptr;
  for (const ControlSpec& control : kControls) {
    QWidget* widget = make_control(dialog, control, units, c.placed);
    // Only widgets that take Tab join the chain; labels and the status field, which has
    // ClickFocus, are skipped.
    if (widget->focusPolicy() & Qt::TabFocus) {
      if (previous) QWidget::setTabOrder(previous, widget);
      previous = widget;
    }
  }
  // Minimum and first size are one, so extra in place_contents starts at zero.
  c.smallest = QSize(units_to_x(units, kDialogWidth), units_to_y(units, kDialogHeight));
  dialog.setMinimumSize(c.smallest);
  dialog.resize(c.smallest);

  c.folder = find<QLineEdit>(dialog, kFolderBox);
  c.browse = find<QPushButton>(dialog, kBrowseButton);
  c.subfolders = find<QCheckBox>(dialog, kSubfoldersBox);
  c.only_mp3 = find<QCheckBox>(dialog, kOnlyMp3Box);
  c.folder_mode = find<QCheckBox>(dialog, kFolderModeBox);
  c.search = find<QPushButton>(dialog, kSearchButton);
  c.help = find<QPushButton>(dialog, kHelpButton);
  c.exit = find<QPushButton>(dialog, kExitButton);
  c.on_top = find<QCheckBox>(dialog, kOnTopBox);
  c.status = find<QLineEdit>(dialog, kStatusField);
  c.columns = find<QComboBox>(dialog, kColumnsBox);
  c.separator = find<QLineEdit>(dialog, kSeparatorBox);
  c.header = find<QCheckBox>(dialog, kHeaderBox);
  c.totals = find<QCheckBox>(dialog, kTotalsBox);
  c.save = find<QPushButton>(dialog, kSaveButton);
  return c;
}

void place_controls(const Controls& controls, QSize extra) {
  // A window smaller than smallest leaves the controls at their smallest places rather than
  // pulling them up.
  const int dx = std::max(extra.width(), 0);
  const int dy = std::max(extra.height(), 0);
  for (const PlacedControl& placed : controls.placed) {
    QRect rect = placed.smallest;
    // For a window 40 px taller and 100 px wider than smallest, Bottom controls go down 40; the
    // status field, BottomWide, also grows 100 wider.
    if (placed.anchor != Anchor::Top) rect.translate(0, dy);
    if (placed.anchor == Anchor::BottomWide) rect.setWidth(rect.width() + dx);
    placed.widget->setGeometry(rect);
  }
}

void place_contents(const Controls& controls, QWidget* table, QWidget* filter_bar, QSize window) {
  const QSize extra = window - controls.smallest;
  place_controls(controls, extra);
  if (!table) return;
  QRect rect = result_view_rect(extra);
  // The filter's field, when shown, takes a line under the table.
  if (filter_bar && !filter_bar->isHidden()) {
    const int height = filter_bar->sizeHint().height();
    // rect.bottom() is inclusive: with bottom 400 and height 24 the bar spans 377..400. The table
    // then ends at 373, leaving 3 pixels between them.
    filter_bar->setGeometry(rect.left(), rect.bottom() - height + 1, rect.width(), height);
    rect.setBottom(rect.bottom() - height - 3);
  }
  table->setGeometry(rect);
}

GivenTexts apply_settings(const Controls& controls, const Settings& settings) {
  // With no saved column lists the box starts with the default one, so it is never empty.
  if (settings.columns.empty()) {
    controls.columns->addItem(QString::fromUtf8(kDefaultColumns.data(),
                                                static_cast<qsizetype>(kDefaultColumns.size())));
  }
  for (const std::string& entry : settings.columns)
    controls.columns->addItem(QString::fromUtf8(entry));
  // The first entry is the one shown.
  controls.columns->setCurrentIndex(0);
  GivenTexts given;
  // The separator text shown goes beside the setting's own string.
  given.separator = {QString::fromUtf8(settings.separator), settings.separator};
  controls.separator->setText(given.separator.shown);
  controls.header->setChecked(settings.header);
  controls.totals->setChecked(settings.totals);
  controls.subfolders->setChecked(settings.subdirectories);
  controls.only_mp3->setChecked(settings.only_mp3);
  controls.folder_mode->setChecked(settings.folder_mode);
  // The field shows the folder through shown_path; given.folder keeps the setting's string with
  // it.
  given.folder = {shown_path(settings.starting_folder), settings.starting_folder};
  controls.folder->setText(given.folder.shown);
  // Always on Top starts unchecked, whatever the settings hold.
  controls.on_top->setChecked(false);
  return given;
}

std::string to_utf8(const QString& text) { return text.toUtf8().toStdString(); }

}  // namespace kav
