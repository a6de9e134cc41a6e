#pragma once
// Reading a disk that the user may not open. The program runs as the user;
// a disk node is usually readable by root and one group only. The system's
// disk service (UDisks2) can hand out a read-only descriptor of it once
// polkit has asked the user for their password in the desktop's own dialog.
// Such a descriptor is kept for the rest of the run under the disk's path,
// and whatever opens a disk for reading opens it through OpenForReading, so
// that the reading code never needs to know how the disk was opened.
#include <string>
#include <vector>

namespace platform {

// A descriptor of `path` open for reading (O_CLOEXEC and `extraFlags`): a
// copy of the one granted for it, or open(2)'s. -1 with errno on failure.
int OpenForReading(const std::string& path, int extraFlags = 0);

// Keeps `fd` (read-only, owned from now on) as the way to read `path`.
void KeepGrantedDescriptor(const std::string& path, int fd);

struct AccessGrant {
    bool granted = false;
    bool serviceMissing = false;  // no system bus, or no disk service on it
    std::string why;              // what the service said when it refused
};
// Asks UDisks2 (Block.OpenDevice, mode "r") for the block device at `path`
// and keeps the descriptor it gives. Waits while polkit asks the user.
AccessGrant AskDiskServiceForReading(const std::string& path);

// The object of a block device on the disk service: /dev/sdb ->
// /org/freedesktop/UDisks2/block_devices/sdb, every byte other than a
// letter or digit written as _ and two hex digits (dm-0 -> dm_2d0).
std::string DiskServiceObjectPath(const std::string& kernelName);

// What a user who cannot read `path` can do: join the group that owns it
// (when that is not root), or image it with the command line under sudo.
std::vector<std::string> ReadAccessAdvice(const std::string& path, const std::string& ownerGroup);

}  // namespace platform
