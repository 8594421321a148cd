#pragma once
// The window's controls, placed in dialog units. Each control's objectName is
// its identifier ("1010"), so tests and the window find them by it.

#include <QRect>
#include <QSize>
#include <QString>
#include <string>
#include <vector>

#include "settings/settings.h"

class QCheckBox;
class QComboBox;
class QDialog;
class QLineEdit;
class QPushButton;
class QWidget;

namespace kav {

// Identifiers of the controls.
enum ControlId {
  kStatusField = 1002,
  kExitButton = 1003,
  kHelpButton = 1004,
  kSearchButton = 1005,
  kSeparatorBox = 1006,
  kBrowseButton = 1007,
  kOnlyMp3Box = 1008,
  kFolderBox = 1010,
  kHeaderBox = 1011,
  kOnTopBox = 1012,
  kSubfoldersBox = 1013,
  kFolderModeBox = 1014,
  kColumnsBox = 1015,
  kSaveButton = 1016,
  kTotalsBox = 1017,
};

// How a control follows the window when it grows beyond its smallest size.
enum class Anchor {
  Top,         // stays where it is
  Bottom,      // goes down with the bottom edge
  BottomWide,  // goes down and takes the extra width (the status field)
};

struct PlacedControl {
  QWidget* widget;
  QRect smallest;  // its rectangle in the smallest window, pixels
  Anchor anchor;
};

struct Controls {
  QLineEdit* folder = nullptr;
  QPushButton* browse = nullptr;
  QCheckBox* subfolders = nullptr;
  QCheckBox* only_mp3 = nullptr;
  QCheckBox* folder_mode = nullptr;
  QPushButton* search = nullptr;
  QPushButton* help = nullptr;
  QPushButton* exit = nullptr;
  QCheckBox* on_top = nullptr;
  QLineEdit* status = nullptr;
  QComboBox* columns = nullptr;
  QLineEdit* separator = nullptr;
  QCheckBox* header = nullptr;
  QCheckBox* totals = nullptr;
  QPushButton* save = nullptr;
  // Every control, labels included, with its place in the smallest window.
  std::vector<PlacedControl> placed;
  QSize smallest;  // the window's smallest size: 454 x 251 units
};

// The dialog's title, frame and icon, and the font the layout was drawn for.
void set_up_dialog(QDialog& dialog);

// Creates every control inside the dialog, sized from the dialog's font, in
// tab order, and gives the dialog its smallest size (454 x 251 units) as
// both its size and its minimum.
Controls create_controls(QDialog& dialog);

// Places the controls for a window `extra` pixels wider and higher than its
// smallest size.
void place_controls(const Controls& controls, QSize extra);

// The controls, the table and the filter's field, when shown, for a window
// of that size.
void place_contents(const Controls& controls, QWidget* table, QWidget* filter_bar, QSize window);

// A setting may give the folder or separator box bytes that no text holds
// (a name that is not UTF-8): while the box still shows what it was given,
// those bytes count.
struct GivenBytes {
  QString shown;
  std::string bytes;
};

struct GivenTexts {
  GivenBytes folder;
  GivenBytes separator;
};

// The settings' options in the controls (Always on Top starts off).
GivenTexts apply_settings(const Controls& controls, const Settings& settings);

std::string to_utf8(const QString& text);

}  // namespace kav
