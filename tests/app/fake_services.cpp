#include "tests/app/fake_services.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kav::test {
namespace {

// Texts of the record stay alive until the next call, as the real ones do.
std::string g_title;

int32_t fake_create(xanalyzer_handle* handle) {
  FakeAnalyzerLog& log = fake_analyzer_log();
  ++log.creates;
  if (log.create_status != 0) return log.create_status;
  *handle = 41;
  return 0;
}

int32_t fake_process(xanalyzer_handle, int dirfd, const char* name, xanalyze_record* record) {
  FakeAnalyzerLog& log = fake_analyzer_log();
  log.offered.emplace_back(name);
  if (log.on_file) log.on_file();
  QFile file;
  const int fd = openat(dirfd, name, O_RDONLY | O_CLOEXEC);
  if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    if (fd >= 0) close(fd);
    return XANALYZE_ERR_OPEN;
  }
  const QByteArray text = file.readAll();
  if (text.isEmpty() || text.startsWith('x')) return XANALYZE_ERR_NOT_MPEG;
  const qsizetype space = text.indexOf(' ');
  const uint32_t seconds = text.left(space).toUInt();
  g_title = space < 0 ? std::string() : text.mid(space + 1).toStdString();
  *record = xanalyze_record{};
  record->mpeg_version = 1;
  record->layer = 3;
  record->bitrate = 128000;
  record->sample_rate = 44100;
  record->channel_mode = XANALYZE_JOINT_STEREO;
  record->title = g_title.c_str();
  record->artist = "Artist";
  record->year = "1999";
  record->genre = 17;
  record->valid = 1;
  record->duration_ms = seconds * 1000 + 400;
  return 0;
}

int32_t fake_delete(xanalyzer_handle) {
  ++fake_analyzer_log().deletes;
  return 0;
}

}  // namespace

FakeAnalyzerLog& fake_analyzer_log() {
  static FakeAnalyzerLog log;
  return log;
}

const AnalyzerApi& fake_analyzer() {
  static const AnalyzerApi api{fake_create, fake_process, fake_delete};
  return api;
}

void write_text(const QString& dir, const QString& relative_path, const QByteArray& text) {
  const QString path = QDir(dir).filePath(relative_path);
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write(text);
}

}  // namespace kav::test
