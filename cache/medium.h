#pragma once
// Which medium a folder lies on. Device and inode numbers name the slot a
// file system is mounted in, not the disc or stick in it: another medium
// in the same slot has the same numbers, and its files must not be taken
// for the previous one's.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace kav {

// How a folder's medium is found: the folder by its path and the device
// its stat gave. A number that differs between media, 0 when unknown
// (then no entry of the medium is believed).
using MediumOf = uint64_t (*)(const std::string& folder, dev_t device);

// The file system's own identity where it has one: its UUID from the kernel
// (FS_IOC_GETFSUUID), a FAT volume serial, udev's /dev/disk/by-uuid name of
// the device, or a file system id that is not the device number. Else the
// mount's identity (statx's mount id, with the boot's), so that the medium
// is read again after each mount. Reads nothing of the device itself, so it
// needs no rights beyond the folder's.
uint64_t medium_identity(const std::string& folder, dev_t device);

// The number that names a medium described in words ("uuid:...", "mount:...").
uint64_t medium_number(std::string_view words);

}  // namespace kav
