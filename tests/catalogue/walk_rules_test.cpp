#include "catalogue/walk_rules.h"

#include <gtest/gtest.h>

namespace kav {
namespace {

// The cache prunes what a search did not meet by these answers: a folder
// said to be reached that the walk never enters loses its entries.
TEST(WalkRules, FoldersReachedBelowTheRoot) {
  struct Case {
    const char* relative;
    bool subfolders;
    bool reached;
  };
  const Case cases[] = {
      {"", true, true},          {"", false, true},          {"a", true, true},
      {"a", false, false},       {".a", true, false},        {"a/.b", true, false},
      {"a/.b/c", true, false},   {"a/b.c/d.", true, true},   {"a..b/c", true, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(reaches_folder(c.relative, {c.subfolders, true}), c.reached)
        << '"' << c.relative << "\" subfolders " << c.subfolders;
}

TEST(WalkRules, FilesOffered) {
  EXPECT_TRUE(offers_file("a.mp3", {true, true}));
  EXPECT_TRUE(offers_file("a.MP3", {true, true}));
  EXPECT_FALSE(offers_file("a.ogg", {true, true}));
  EXPECT_TRUE(offers_file("a.ogg", {true, false}));
}

}  // namespace
}  // namespace kav
