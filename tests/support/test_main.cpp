// The main of every test program: the tests run with a home of their own,
// so that nothing they start (the search's cache of analyses, the window's
// state, settings found through the home) reads or writes the home of
// whoever runs them, and no test sees what an earlier one left there.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "tests/support/temp_tree.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const kav::test::TempTree home;
  ::setenv("HOME", home.root().c_str(), 1);
  for (const char* part : {"CACHE", "CONFIG", "STATE", "DATA"}) {
    const std::string name = std::string("XDG_") + part + "_HOME";
    ::setenv(name.c_str(), (home.root() + "/xdg-" + part).c_str(), 1);
  }
  return RUN_ALL_TESTS();
}
