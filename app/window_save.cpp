#include "app/window_save.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

#include "app/desktop.h"
#include "app/result_model.h"
#include "app/status_texts.h"
#include "export/export.h"
#include "list_actions/filter.h"
#include "platform/qt_paths.h"

namespace kav {
namespace {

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

// The volume's label, or where the volume has none the searched folder's
// name: never a name that is only an extension (a hidden file).
QString proposed_name(const ScanState& scan) {
  if (!scan.label.empty()) return QString::fromUtf8(scan.label);
  const QString folder = QDir::cleanPath(QFileInfo(shown_path(scan.root)).absoluteFilePath());
  const QString name = QFileInfo(folder).fileName();
  return name.isEmpty() ? QStringLiteral("list") : name;
}

}  // namespace

SaveNews save_list(QWidget& parent, Desktop& desktop, const Controls& controls,
                   const GivenBytes& given_separator, const ResultModel& model, SaveMemory& memory) {
  QString& save_filter = memory.filter;
  const Catalogue& listed = model.catalogue();
  if (listed.table.row_count() == 0) return {};
  ListOptions options;
  options.columns = to_utf8(controls.columns->currentText());
  const QString separator = controls.separator->text();
  options.separator = separator == given_separator.shown ? given_separator.bytes : to_utf8(separator);
  options.header = controls.header->isChecked();
  options.totals = controls.totals->isChecked();
  // Told before the dialog: a file name asked for and then not written
  // would look like a saved list. (A playlist needs no columns.)
  const ListFormat offered = format_of_filter(save_filter);
  if (check_list(offered, make_layout(options), listed.scan.folder_mode) == ListCheck::NoEntries)
    return {no_columns_status(options.columns)};

  SaveFileRequest request;
  request.title = QString::fromLatin1(kSaveTitle);
  for (const SaveFilter& f : kSaveFilters) request.filters << QString::fromLatin1(f.filter);
  const std::string_view extension = format_info(offered).extension;
  request.file_name = proposed_name(listed.scan) +
                      QString::fromLatin1(extension.data(), static_cast<qsizetype>(extension.size()));
  if (!memory.folder.isEmpty()) request.file_name = QDir(memory.folder).filePath(request.file_name);
  const QString path = desktop.choose_save_file(&parent, request, save_filter);
  if (path.isEmpty()) return {};
  options.format = format_of_filter(save_filter);
  // Relative paths where they reach the files from the playlist's folder.
  options.playlist_paths = PlaylistPaths::RelativeWhenBelow;
  // A filter saves what it shows, with those rows' totals.
  const std::string target = path_bytes(path);
  const ListOutcome result =
      model.filtering()
          ? export_list(catalogue_of_rows(listed, model.shown_table_rows()), options, target)
          : export_list(listed, options, target);
  switch (result.check) {
    case ListCheck::NoEntries: return {no_columns_status(options.columns)};
    case ListCheck::FolderRows: return {playlist_of_folders_status()};
    case ListCheck::Ready:
    case ListCheck::EmptyTable: break;
  }
  if (result.saved) memory.folder = QFileInfo(path).absolutePath();
  const size_t rows = model.filtering() ? model.shown_table_rows().size()
                                        : static_cast<size_t>(listed.table.row_count());
  return {save_status(result, target, rows), result.saved};
}

}  // namespace kav
