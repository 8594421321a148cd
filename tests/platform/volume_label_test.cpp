#include "platform/volume_label.h"

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_tree.h"

namespace kav {
namespace {

namespace fs = std::filesystem;

// A source that answers with a label of its own and records what it was asked.
struct FakeStorage {
  std::string label;
  std::vector<std::string> asked;
  LabelSource source() {
    return [this](const std::string& path) {
      asked.push_back(path);
      return label;
    };
  }
};

TEST(VolumeLabel, AskedOfAPathQtCanName) {
  test::TempTree tree;
  tree.file("caf\xe9/\xff/a.mp3", "");
  const struct {
    std::string path;
    std::string label;
    std::vector<std::string> asked;
    std::string expected;
  } cases[] = {
      {tree.root(), "Disc 1", {tree.root()}, "Disc 1"},
      {"", "Here", {"."}, "Here"},  // the current folder
      {tree.path("caf\xe9/\xff"), "Caf\xc3\xa9 Disc", {tree.root()}, "Caf\xc3\xa9 Disc"},
      {tree.root(), "", {tree.root()}, ""},  // a file system without a label
      {tree.path("gone\xe9"), "Never", {}, ""},  // nothing there to ask about
  };
  for (const auto& c : cases) {
    FakeStorage storage{c.label, {}};
    EXPECT_EQ(volume_label(c.path, storage.source()), c.expected) << c.path;
    EXPECT_EQ(storage.asked, c.asked) << c.path;
  }
}

TEST(VolumeLabel, EmptyWhenThePathNamesNothing) {
  EXPECT_EQ(volume_label("/no/such/folder/anywhere"), "");
}

// A labelled file system mounted from an image: the label as the machine
// gives it. Qt reads labels from /dev/disk/by-label, which udev keeps.
TEST(VolumeLabel, TheLabelOfAMountedImage) {
  if (!fs::is_directory("/dev/disk/by-label"))
    GTEST_SKIP() << "no /dev/disk/by-label here (no udev): Qt can read no label on this machine";
  test::TempTree tree;
  const std::string image = tree.path("disc.img"), mount_point = tree.path("mnt");
  tree.folder("mnt");
  const std::string make = "truncate -s 4M '" + image + "' && mkfs.ext4 -q -L 'KAV DISC 7' '" +
                           image + "' 2>/dev/null";
  if (std::system(make.c_str()) != 0) GTEST_SKIP() << "mkfs.ext4 cannot make an image here";
  if (std::system(("mount -o loop '" + image + "' '" + mount_point + "' 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "cannot mount a loop image here (not root, or no loop devices)";
  fs::create_directories(mount_point + "/sub");
  const std::string label = volume_label(mount_point + "/sub");
  umount2(mount_point.c_str(), MNT_DETACH);
  EXPECT_EQ(label, "KAV DISC 7");
}

}  // namespace
}  // namespace kav
