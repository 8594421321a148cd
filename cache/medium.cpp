#include "cache/medium.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <optional>

namespace kav {
namespace {

// The kernel's own answer, from Linux 6.5; older headers lack it.
struct FsUuid {
  uint8_t len;
  uint8_t uuid[16];
};
constexpr unsigned long kGetFsUuid = _IOR(0x15, 0, FsUuid);

// A mount id that is never used twice while the system runs, from Linux 6.8.
constexpr unsigned kStatxUniqueMountId = 0x4000U;

std::string hex_of(const uint8_t* bytes, size_t count) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < count; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 15];
  }
  return out;
}

// udev's names ("1b4e28ba-2fa1-...", "ABCD-1234" for FAT) as the digits
// alone, so that they name a medium as the kernel's answers do.
std::string digits_of(std::string_view name) {
  std::string out;
  for (const char c : name)
    if (std::isxdigit(static_cast<unsigned char>(c))) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// A UUID of zeros (made so by some image tools) names no medium: every such
// file system has it.
std::optional<std::string> named(std::string digits) {
  if (digits.find_first_not_of('0') == std::string::npos) return std::nullopt;
  return digits;
}

std::optional<std::string> kernel_uuid(int fd) {
  FsUuid u{};
  u.len = sizeof u.uuid;
  if (ioctl(fd, kGetFsUuid, &u) != 0 || u.len == 0 || u.len > sizeof u.uuid) return std::nullopt;
  return named(hex_of(u.uuid, u.len));
}

std::optional<std::string> fat_serial(int fd, const struct statfs& fs) {
  if (fs.f_type != MSDOS_SUPER_MAGIC) return std::nullopt;
  uint32_t serial = 0;
  if (ioctl(fd, FAT_IOCTL_GET_VOLUME_ID, &serial) != 0) return std::nullopt;
  char text[9];
  std::snprintf(text, sizeof text, "%08x", serial);
  return named(text);
}

// The name udev gave the block device that holds the file system. Only
// what the kernel says of each link's device is compared; nothing is read
// from the device.
std::optional<std::string> udev_uuid(dev_t device) {
  DIR* dir = opendir("/dev/disk/by-uuid");
  if (!dir) return std::nullopt;
  std::optional<std::string> found;
  while (const dirent* e = readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    struct stat st;
    if (fstatat(dirfd(dir), e->d_name, &st, 0) == 0 && S_ISBLK(st.st_mode) && st.st_rdev == device) {
      found = named(digits_of(e->d_name));
      break;
    }
  }
  closedir(dir);
  return found;
}

// Many file systems give a file system id made from their UUID (ext2/3/4,
// Btrfs) or serial; others give the device's number, which says nothing.
std::optional<std::string> fs_id(const struct statfs& fs, dev_t device) {
  uint32_t id[2];
  static_assert(sizeof fs.f_fsid == sizeof id);
  std::memcpy(id, &fs.f_fsid, sizeof id);
  const uint64_t major_number = major(device), minor_number = minor(device);
  const uint64_t encoded = (minor_number & 0xff) | (major_number << 8) | ((minor_number & ~uint64_t{0xff}) << 12);
  const uint64_t whole = uint64_t{id[1]} << 32 | id[0];
  if (whole == 0 || whole == encoded || whole == static_cast<uint64_t>(device)) return std::nullopt;
  char text[48];
  std::snprintf(text, sizeof text, "%lx:%08x%08x", static_cast<unsigned long>(fs.f_type), id[0], id[1]);
  return text;
}

std::string boot_id() {
  std::string id;
  if (FILE* f = std::fopen("/proc/sys/kernel/random/boot_id", "re")) {
    char line[64] = {};
    if (std::fgets(line, sizeof line, f)) id = line;
    std::fclose(f);
  }
  return id;
}

std::optional<std::string> mount_id(const std::string& folder) {
  struct statx sx{};
  if (statx(AT_FDCWD, folder.c_str(), AT_NO_AUTOMOUNT, STATX_MNT_ID | kStatxUniqueMountId, &sx) != 0)
    return std::nullopt;
  if ((sx.stx_mask & (STATX_MNT_ID | kStatxUniqueMountId)) == 0) return std::nullopt;
  const char* kind = (sx.stx_mask & kStatxUniqueMountId) ? "unique" : "id";
  return boot_id() + kind + std::to_string(sx.stx_mnt_id);
}

}  // namespace

uint64_t medium_number(std::string_view words) {
  // FNV-1a: media are few, and no one chooses their names against it.
  uint64_t h = 0xcbf29ce484222325u;
  for (const char c : words) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3u;
  }
  return h == 0 ? 1 : h;
}

uint64_t medium_identity(const std::string& folder, dev_t device) {
  // The kernel's answers first: udev's links may be stale where udev does
  // not run. The folder is open only for these few calls (the search's
  // descriptors are counted; failing to open one costs only a re-read).
  std::optional<std::string> uuid, id;
  if (const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK); fd >= 0) {
    uuid = kernel_uuid(fd);
    struct statfs fs{};
    if (fstatfs(fd, &fs) == 0) {
      if (!uuid) uuid = fat_serial(fd, fs);
      id = fs_id(fs, device);
    }
    close(fd);
  }
  if (!uuid) uuid = udev_uuid(device);
  if (uuid) return medium_number("uuid:" + *uuid);
  if (id) return medium_number("fsid:" + *id);
  if (const std::optional<std::string> mount = mount_id(folder)) return medium_number("mount:" + *mount);
  return 0;
}

}  // namespace kav
