#pragma once
// A fresh folder under $TMPDIR (default /tmp) for one test, removed with
// everything in it afterwards, locked subfolders included.

#include <string>

namespace kav::test {

class TempTree {
 public:
  TempTree();
  ~TempTree();
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::string& root() const { return root_; }
  std::string path(const std::string& relative) const { return root_ + "/" + relative; }
  // Writes a file, making its folders.
  void file(const std::string& relative, const std::string& content);
  void folder(const std::string& relative);
  void link(const std::string& relative, const std::string& target);

 private:
  std::string root_;
};

// A file's bytes, all of them; "" when it cannot be read.
std::string read_file(const std::string& path);

}  // namespace kav::test
