#include "platform/volume_label.h"

#include <gtest/gtest.h>

#include <QStorageInfo>

namespace kav {
namespace {

TEST(VolumeLabel, ReadsTheFileSystemOfThePath) {
  // Whatever the machine's labels, a path and its file system's root agree,
  // and "" stands for the current folder.
  const std::string root = QStorageInfo::root().name().toStdString();
  EXPECT_EQ(volume_label("/"), root);
  EXPECT_EQ(volume_label("/etc"), QStorageInfo("/etc").name().toStdString());
  EXPECT_EQ(volume_label(""), QStorageInfo(".").name().toStdString());
}

TEST(VolumeLabel, EmptyWhenThePathNamesNothing) {
  EXPECT_EQ(volume_label("/no/such/folder/anywhere"), "");
}

}  // namespace
}  // namespace kav
