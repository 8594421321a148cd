#pragma once
// What the window asks of the desktop: opening a file with its default
// application and the two file dialogs. Tests put a fake in its place.

#include <QString>
#include <QStringList>

class QWidget;

namespace kav {

struct SaveFileRequest {
  QString title;
  QStringList filters;  // "Text Files (*.txt)", ...
  QString file_name;    // proposed name
};

class Desktop {
 public:
  virtual ~Desktop() = default;
  // Opens the file with the desktop's default application; false when no
  // program could be started for it.
  virtual bool open_file(const QString& path) = 0;
  // The folder the user picked, or "" when cancelled. The dialog opens at
  // `start` ("" for its own choice).
  virtual QString choose_folder(QWidget* parent, const QString& title, const QString& start) = 0;
  // The file the user chose to write, or "" when cancelled. filter is the
  // filter to open on ("" for the first) and comes back as the one chosen.
  virtual QString choose_save_file(QWidget* parent, const SaveFileRequest& request,
                                   QString& filter) = 0;
};

// The real desktop: QDesktopServices and Qt's file dialogs.
Desktop& real_desktop();

}  // namespace kav
