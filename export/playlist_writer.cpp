#include <cstdlib>
#include <string_view>
#include <vector>

#include "common/control_chars.h"
#include "common/paths.h"
#include "export/cell_values.h"
#include "export/formats.h"
#include "export/json_text.h"

namespace kav {
namespace {

// A path's parts, without empty and "." parts. The paths split here are
// absolute and built from real folder names, so ".." never needs reading.
std::vector<std::string_view> parts_of(std::string_view path) {
  std::vector<std::string_view> parts;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    if (!part.empty() && part != ".") parts.push_back(part);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return parts;
}

// The file's path from the given root of the search: the Path cell
// holds the folder as walked, or (FormatDirectory 1) the part below the root.
std::string file_path(const Catalogue& catalogue, std::string_view root, int row) {
  const std::string_view cell = catalogue.table.cell(row, Column::Path);
  const std::string below_root =
      catalogue.options.directory == DirectoryFormat::BelowRoot
          ? std::string(cell)
          : display_path(cell, catalogue.scan.root, DirectoryFormat::BelowRoot);
  // A folder the walk did not reach from the root would be shown whole.
  const std::string folder = !below_root.empty() && below_root.front() == '/'
                                 ? below_root
                                 : path_join(root, below_root);
  return path_join(folder, catalogue.table.cell(row, Column::FileName));
}

struct Relative {
  std::vector<std::string_view> folder;  // the playlist's folder, in parts

  // How many parts of path lie under the playlist's folder's common start.
  size_t shared(const std::vector<std::string_view>& path) const {
    size_t k = 0;
    while (k < folder.size() && k < path.size() && folder[k] == path[k]) ++k;
    return k;
  }
  bool below(std::string_view path) const { return shared(parts_of(path)) == folder.size(); }
  std::string of(std::string_view path) const {
    const std::vector<std::string_view> parts = parts_of(path);
    const size_t k = shared(parts);
    std::string relative;
    for (size_t up = k; up < folder.size(); ++up) relative += "../";
    for (size_t i = k; i < parts.size(); ++i) {
      if (i > k) relative.push_back('/');
      relative.append(parts[i]);
    }
    // A line that starts with '#' would be read as a comment.
    if (!relative.empty() && relative.front() == '#') relative.insert(0, "./");
    return relative;
  }
};

void append_title(std::string& out, const Catalogue& catalogue, int row) {
  const std::string_view artist = catalogue.table.cell(row, Column::Artist);
  std::string_view title = catalogue.table.cell(row, Column::Title);
  if (title.empty()) title = catalogue.table.cell(row, Column::FileName);
  if (!artist.empty()) {
    append_without_controls(out, artist);
    out += " - ";
  }
  append_without_controls(out, title);
}

// Whether a path can stand on its line as it is: UTF-8 without control
// characters. Anything else would be read by a player as another name.
bool plain_text(std::string_view path) {
  while (!path.empty()) {
    const auto byte = static_cast<unsigned char>(path.front());
    if (byte < 0x20 || byte == 0x7F) return false;
    const size_t length = utf8_char_length(path);
    if (length == 0) return false;
    path.remove_prefix(length);
  }
  return true;
}

// file:// and the absolute path, every byte but the unreserved ones and "/"
// percent-encoded (RFC 8089 over RFC 3986).
void append_file_uri(std::string& out, std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += "file://";
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                            (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                            byte == '~' || byte == '/';
    if (unreserved) {
      out.push_back(c);
    } else {
      out.push_back('%');
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 15]);
    }
  }
}

}  // namespace

bool playlist_possible(const Catalogue& catalogue) {
  return check_list(ListFormat::M3u8, ListLayout{}, catalogue.scan.folder_mode) != ListCheck::FolderRows;
}

bool write_playlist_chunks(const Catalogue& catalogue, const PlaylistPlaces& places,
                           std::span<const int> rows, const ListSink& sink,
                           std::vector<std::string>* as_uri) {
  const Relative relative{parts_of(places.folder)};
  bool relative_paths = places.paths == PlaylistPaths::Relative;
  if (places.paths == PlaylistPaths::RelativeWhenBelow) {
    relative_paths = true;
    for (const int r : rows) {
      if (!relative.below(file_path(catalogue, places.real_root, r))) {
        relative_paths = false;
        break;
      }
    }
  }

  ChunkBuffer out(sink);
  out.text += "#EXTM3U\n";
  for (const int r : rows) {
    out.text += "#EXTINF:";
    // -1: a length not known, as players read it.
    if (!append_number(out.text, NumberForm::Seconds, catalogue.table.cell(r, Column::Duration),
                       catalogue.options))
      out.text += "-1";
    out.text.push_back(',');
    append_title(out.text, catalogue, r);
    out.text.push_back('\n');
    const std::string path = relative_paths ? relative.of(file_path(catalogue, places.real_root, r))
                                            : file_path(catalogue, places.root, r);
    if (plain_text(path)) {
      out.text += path;
    } else {
      // A URI names a file from the root: the real one where it was worked
      // out (its path holds no ".." a player would have to resolve).
      const std::string absolute =
          file_path(catalogue, places.real_root.empty() ? places.root : places.real_root, r);
      append_file_uri(out.text, absolute);
      if (as_uri) as_uri->push_back(absolute);
    }
    out.text.push_back('\n');
    if (!out.pass_on_if_full()) return false;
  }
  return out.finish();
}

}  // namespace kav
