/*
 * Creates a folder for one test with mkdtemp, fills it with files, folders and links through paths
 * relative to it, and opens and deletes it again on destruction.
 */
#include "tests/support/temp_tree.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

namespace kav::test {

TempTree::TempTree() {
  const char* base = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset.
  std::string templ = std::string(base && *base ? base : "/tmp") + "/kav-test-XXXXXX";
  if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
  root_ = templ;
}

TempTree::~TempTree() {
  std::error_code ec;
  // Locked folders from a test must open again to be removed.
  for (auto it = fs::recursive_directory_iterator(root_, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    // Symlinks to folders are skipped, so permissions never change outside the tree; errors go to
    // ec instead of throwing, so the destructor never throws.
    if (it->is_directory(ec) && !it->is_symlink(ec))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(root_, ec);
}

void TempTree::file(const std::string& relative, const std::string& content) {
  const fs::path p = path(relative);
  fs::create_directories(p.parent_path());
  // Binary mode writes the content's bytes unchanged; an existing file is overwritten.
  std::ofstream(p, std::ios::binary) << content;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void TempTree::folder(const std::string& relative) { fs::create_directories(path(relative)); }

void TempTree::link(const std::string& relative, const std::string& target) {
  const fs::path p = path(relative);
  fs::create_directories(p.parent_path());
  fs::create_symlink(target, p);
}

}  // namespace kav::test
