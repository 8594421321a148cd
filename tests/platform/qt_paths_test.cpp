/*
 * Checks that raw file-name bytes survive a trip through the QString that Qt shows: shown_path
 * turns a path into that text and path_bytes turns it back. Names that are not valid UTF-8 must
 * come back as their own bytes whenever the disk holds only one name that could have been meant.
 * nameable_path gives the nearest ancestor that Qt can name.
 */
#include "platform/qt_paths.h"

#include <gtest/gtest.h>

#include "tests/support/temp_tree.h"

namespace kav {
namespace {

// Names as an old disk holds them; each is shown by Qt with U+FFFD.
TEST(QtPaths, NamesThatAreNotUtf8ComeBackAsTheirBytes) {
  test::TempTree tree;
  tree.file("caf\xe9/deeper/\xff.mp3", "");
  tree.file("twins/a\xe8", "");
  tree.file("twins/a\xe9", "");
  tree.file("real/a\xef\xbf\xbd", "");  // holds U+FFFD itself
  struct Case {
    const char* name;
    std::string path;
    std::string expected;  // "" for the path itself
  };
  // The last two cases expect the shown U+FFFD text instead of the bytes: twin names that show
  // alike, or a missing folder, leave nothing to match.
  const Case cases[] = {
      {"a folder and a file on the way", tree.path("caf\xe9/deeper/\xff.mp3"), ""},
      {"a file still to be written in it", tree.path("caf\xe9/new list.txt"), ""},
      {"plain UTF-8, even where nothing is", tree.path("caf\xc3\xa9/none"), ""},
      {"a name that holds U+FFFD", tree.path("real/a\xef\xbf\xbd"), ""},
      {"two names shown alike: neither is sure", tree.path("twins/a\xe9"),
       tree.path("twins/a\xef\xbf\xbd")},
      {"a folder that is not there", tree.path("gone\xe9/x"), tree.path("gone\xef\xbf\xbd/x")},
  };
  for (const Case& c : cases) {
    const QString shown = shown_path(c.path);
    EXPECT_EQ(path_bytes(shown), c.expected.empty() ? c.path : c.expected) << c.name;
  }
}

TEST(QtPaths, TheNearestAncestorQtCanName) {
  test::TempTree tree;
  tree.file("caf\xe9/\xff/a.mp3", "");
  // The deepest ancestor with only UTF-8 names is the tree root, and a path with nothing on disk
  // gives "".
  EXPECT_EQ(nameable_path(tree.path("caf\xe9/\xff")), tree.root());
  EXPECT_EQ(nameable_path(tree.root()), tree.root());
  EXPECT_EQ(nameable_path(tree.path("gone\xe9")), "");
}

}  // namespace
}  // namespace kav
