#pragma once
// Stand-ins for the analyzer and the desktop, so the window can be driven
// without real MP3 files, dialogs or a file manager.
//
// The fake analyzer reads each file's text: "<seconds> <title>" describes a
// stream of that length; a file starting with "x" is refused.

#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "app/desktop.h"
#include "catalogue/analyzer_api.h"

namespace kav::test {

struct FakeAnalyzerLog {
  int32_t create_status = 0;  // what the next xanalyzer_new answers
  int creates = 0;
  int deletes = 0;
  std::vector<std::string> offered;  // names, as the search's one worker took them
  std::function<void()> on_file;  // runs for each file offered, on the search's worker
};

FakeAnalyzerLog& fake_analyzer_log();  // reset with fake_analyzer_log() = {}
const AnalyzerApi& fake_analyzer();

class FakeDesktop : public Desktop {
 public:
  void open_file(const QString& path) override { opened.push_back(path); }
  QString choose_folder(QWidget*, const QString& title) override {
    folder_titles.push_back(title);
    return folder_answer;
  }
  QString choose_save_file(QWidget*, const SaveFileRequest& request, QString& filter) override {
    save_requests.push_back(request);
    filters_offered.push_back(filter);
    if (!save_answer.isEmpty()) filter = filter_answer;
    return save_answer;
  }

  std::vector<QString> opened;
  std::vector<QString> folder_titles;
  QString folder_answer;
  std::vector<SaveFileRequest> save_requests;
  std::vector<QString> filters_offered;
  QString save_answer;
  QString filter_answer = QStringLiteral("All Files (*.*)");
};

// Writes text into dir/relative_path, creating folders on the way.
void write_text(const QString& dir, const QString& relative_path, const QByteArray& text);

}  // namespace kav::test
