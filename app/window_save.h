#pragma once
// The custom list's save from the window: the save dialog's filters, of
// which the one chosen decides the format, and the save of the rows shown as
// the list's controls say.

#include <QString>
#include <string>

#include "app/window_controls.h"

class QWidget;

namespace kav {

class Desktop;
class ResultModel;

// What a save leaves for the status field.
struct SaveNews {
  std::string message;  // "": nothing to tell
  bool saved = false;   // a list was written
};

// What the save dialog keeps from one save to the next while the window is
// open: the filter chosen last ("" before the first) and the folder the last
// list went to ("" before the first), where the dialog opens.
struct SaveMemory {
  QString filter;
  QString folder;
};

// Asks the desktop where to save, and saves there; memory comes back as this
// save leaves it.
SaveNews save_list(QWidget& parent, Desktop& desktop, const Controls& controls,
                   const GivenBytes& given_separator, const ResultModel& model, SaveMemory& memory);

}  // namespace kav
