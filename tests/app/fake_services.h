#pragma once
// A stand-in for the desktop, so the window can be driven without dialogs or
// a file manager; with the fake analyzer of tests/support, without real MP3
// files either.

#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "app/desktop.h"

namespace kav::test {

class FakeDesktop : public Desktop {
 public:
  bool open_file(const QString& path) override {
    opened.push_back(path);
    return open_answer;
  }
  QString choose_folder(QWidget*, const QString& title, const QString& start) override {
    folder_titles.push_back(title);
    folder_starts.push_back(start);
    return folder_answer;
  }
  QString choose_save_file(QWidget*, const SaveFileRequest& request, QString& filter) override {
    save_requests.push_back(request);
    filters_offered.push_back(filter);
    if (!save_answer.isEmpty()) filter = filter_answer;
    return save_answer;
  }

  std::vector<QString> opened;
  bool open_answer = true;
  std::vector<QString> folder_titles;
  std::vector<QString> folder_starts;
  QString folder_answer;
  std::vector<SaveFileRequest> save_requests;
  std::vector<QString> filters_offered;
  QString save_answer;
  QString filter_answer = QStringLiteral("All Files (*.*)");
};

// Writes text into dir/relative_path, creating folders on the way.
void write_text(const QString& dir, const QString& relative_path, const QByteArray& text);

}  // namespace kav::test
