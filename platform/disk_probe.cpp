/*
 * Gathers size, geometry, identity, owner group and readability for a disk path. ProbeDisk stats
 * the path: block devices go through FillBlockDeviceFacts, which combines sysfs and udev text with
 * ioctls on an opened descriptor, while regular files give only their size and path. Missing
 * geometry is then filled with 255 heads and 63 sectors per track. Opens go through
 * OpenForReading, so a descriptor granted by the disk service also serves these probes.
 */
#include "platform/disk_probe.h"

#include "platform/device_access.h"
#include "platform/disk_identity.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <linux/fs.h>
#include <linux/hdreg.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace platform {
namespace {

std::string Trim(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n')) text.pop_back();
    size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first);
}

std::string ReadSysfs(const std::string& path) {
    std::ifstream in(path);
    std::string text;
    std::getline(in, text);
    return Trim(text);
}

// /sys/dev/block/MAJ:MIN: the sysfs folder of a block device node.
std::string SysfsFolder(const struct stat& st) {
    return "/sys/dev/block/" + std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev));
}

void FillBlockDeviceFacts(const std::string& path, const struct stat& st, DiskFacts& facts) {
    std::string sys = SysfsFolder(st);
    // The sysfs size is counted in 512-byte units; BLKGETSIZE64 replaces it below when the device
    // can be opened.
    facts.sizeBytes = std::strtoull(ReadSysfs(sys + "/size").c_str(), nullptr, 10) * 512;
    char resolved[PATH_MAX];
    // /sys/dev/block/MAJ:MIN is a link into the device tree whose last component is the kernel
    // name, e.g. …/block/sda.
    std::string kernelName = realpath(sys.c_str(), resolved) ? std::string(resolved) : sys;
    kernelName = kernelName.substr(kernelName.find_last_of('/') + 1);
    DiskIdentity id = IdentityOf(UdevProperties(st.st_rdev), kernelName,
                                 Trim(ReadSysfs(sys + "/device/vendor") + " " + ReadSysfs(sys + "/device/model")),
                                 ReadSysfs(sys + "/removable") == "1");
    // A disk that nothing names shows its node path instead.
    facts.model = id.model.empty() ? path : id.model;
    facts.bus = id.bus;
    facts.serial = id.serial;
    facts.removable = id.removable;
    if (group* g = getgrgid(st.st_gid)) facts.ownerGroup = g->gr_name;

    int fd = OpenForReading(path, O_NONBLOCK);
    // If the open fails, the sysfs size stays and ProbeDisk supplies the default geometry.
    if (fd < 0) return;
    uint64_t size = 0;
    if (ioctl(fd, BLKGETSIZE64, &size) == 0 && size) facts.sizeBytes = size;
    int sectorSize = 0;
    if (ioctl(fd, BLKSSZGET, &sectorSize) == 0 && sectorSize > 0) facts.logicalSectorSize = static_cast<uint32_t>(sectorSize);
    hd_geometry geo {};
    if (ioctl(fd, HDIO_GETGEO, &geo) == 0 && geo.heads && geo.sectors) {
        facts.heads = geo.heads;
        facts.sectorsPerTrack = geo.sectors;
        // Cylinders are the 512-byte sectors divided by heads times sectors per track, truncated.
        facts.cylinders = static_cast<uint32_t>(facts.sizeBytes / 512 / (uint64_t{geo.heads} * geo.sectors));
    }
    close(fd);
}

}  // namespace

std::string ReadErrorOf(const std::string& path) {
    int fd = OpenForReading(path, O_NONBLOCK);
    // errno comes from open(2) or from duplicating a granted descriptor.
    if (fd < 0) return std::strerror(errno);
    close(fd);
    return {};
}

std::string SectorSizeRefusal(const DiskFacts& facts) {
    if (facts.logicalSectorSize == 512) return {};
    return "This disk has logical sectors of " + std::to_string(facts.logicalSectorSize) +
           " bytes. Vornix reads disks of 512-byte sectors only.";
}

DiskFacts ProbeDisk(const std::string& path) {
    DiskFacts facts;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        facts.readError = std::strerror(errno);
        return facts;
    }
    facts.exists = true;
    if (S_ISBLK(st.st_mode)) {
        FillBlockDeviceFacts(path, st, facts);
    } else {
        facts.sizeBytes = static_cast<uint64_t>(st.st_size);
        facts.model = path;
    }
    // Example: 1,000,204,886,016 bytes is 1,953,525,168 sectors, and dividing by 16,065 gives
    // 121,601 cylinders.
    if (!facts.heads) {
        facts.heads = 255;
        facts.sectorsPerTrack = 63;
        facts.cylinders = static_cast<uint32_t>(facts.sizeBytes / 512 / 16065);
    }
    // Readability is tested with a separate open, even after a successful probe.
    facts.readError = ReadErrorOf(path);
    return facts;
}

}  // namespace platform
