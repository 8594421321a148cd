#pragma once
// The window's controls, placed in dialog units. Each control's objectName is
// its identifier ("1010"), so tests and the window find them by it.

class QCheckBox;
class QComboBox;
class QDialog;
class QLineEdit;
class QPushButton;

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
};

// Creates every control inside the dialog, sized from the dialog's font, in
// tab order, and sizes the dialog itself (fixed, 454 x 251 units).
Controls create_controls(QDialog& dialog);

}  // namespace kav
