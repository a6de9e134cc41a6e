/*
 * Rebuilds the per-disk geometry cache from the platform probes and turns the cache and the
 * mounted drives into the list texts and information panels the wizard shows. EnumerateDevices
 * sets the order: clear the cache, list the drives, create the cache keys, fill them, then list
 * the disks back from the cache. The panels also store facts in theJob, such as the disk model and
 * the chosen drive's file system and space figures.
 */
#include "sectors/device_enumeration.h"

#include "app/recovery_job.h"
#include "platform/device_access.h"
#include "platform/device_paths.h"
#include "platform/disk_probe.h"
#include "platform/free_space.h"
#include "platform/volume_probe.h"
#include "sectors/geometry_cache.h"

#include <cstdio>
#include <unistd.h>

namespace {

// Writes what the disk list says of each disk into the geometry cache: the
// built-in stand-in for the outside geometry program.
void FillGeometryCache() {
    std::vector<std::string> disks = platform::ListDisks();
    // A disk's number is its position in the platform list, capped at kMaxDisks. A disk that does
    // not probe as existing leaves a gap rather than shifting the numbers after it.
    for (size_t n = 0; n < disks.size() && n < kMaxDisks; ++n) {
        platform::DiskFacts facts = platform::ProbeDisk(disks[n]);
        if (!facts.exists) continue;
        DeviceInfo info;
        info.number = static_cast<int>(n);
        // The path doubles as the presence mark that WriteDeviceInfo writes under the root key.
        info.present = disks[n];
        info.cylinders = std::to_string(facts.cylinders);
        info.heads = std::to_string(facts.heads);
        info.sectorsPerTrack = std::to_string(facts.sectorsPerTrack);
        info.size = std::to_string(facts.sizeBytes);
        info.model = facts.model;
        info.mediaType = facts.removable ? "Removable media other than floppy" : "Fixed hard disk media";
        info.displayDevice = disks[n];
        WriteDeviceInfo(info);
    }
}

std::vector<std::string> ListDriveItems() {
    std::vector<std::string> items;
    for (const platform::LogicalDrive& drive : platform::ListLogicalDrives()) {
        std::string label = platform::ProbeVolume(drive.path).label;
        std::string letter = std::string(1, drive.letter) + ":";
        // An item reads, for example, "Data (D:)", or "Local Disk (D:)" when there is no label;
        // DriveInfoPanel parses this shape back.
        items.push_back((label.empty() ? "Local Disk" : label) + " (" + letter + ")");
    }
    return items;
}

std::vector<std::string> ListDiskItems() {
    std::vector<std::string> items;
    for (int n = 0; n < kMaxDisks; ++n)
        if (!ReadDeviceInfo(n).present.empty()) items.push_back(DiskValueName(n));
    return items;
}

}  // namespace

std::string PanelTitle(const char* title) { return std::string(19, ' ') + title; }

SourceDevices EnumerateDevices() {
    SourceDevices devices;
    // A failed clear ends with exitCode 0 and no items. A failed key creation ends with exitCode
    // 1, after the drive items have been listed.
    if (!ClearGeometryCache()) {
        devices.exitCode = 0;
        return devices;
    }
    devices.driveItems = ListDriveItems();
    if (!CreateGeometryKeys()) {
        devices.exitCode = 1;
        return devices;
    }
    FillGeometryCache();
    devices.diskItems = ListDiskItems();
    return devices;
}

InfoPanel DeviceInfoPanel(int n, bool storeModel) {
    DeviceInfo info = ReadDeviceInfo(n);
    if (storeModel) theJob.diskModel = info.model;
    InfoPanel panel{PanelTitle("Device Information"), {}};
    // Disk size is given in whole megabytes, truncated: 500107862016 bytes / 1048576 gives 476940
    // MB.
    panel.rows = {"Physical Disk Number : " + std::to_string(n),
                  "Model   : " + info.model,
                  "Media Type   : " + info.mediaType,
                  "Cylinder   : " + info.cylinders,
                  "Head   : " + info.heads,
                  "Sectors Per Track   : " + info.sectorsPerTrack,
                  "Disk Size  : " + std::to_string(static_cast<long long>(info.SizeBytes() / 1048576)) + " MB"};
    // Without a cached device path, only the cached rows are shown.
    if (info.displayDevice.empty()) return panel;
    panel.rows.push_back("Linux Device   : " + info.displayDevice);
    platform::DiskFacts facts = platform::ProbeDisk(info.displayDevice);
    if (!facts.bus.empty()) panel.rows.push_back("Bus   : " + facts.bus);
    if (!facts.serial.empty()) panel.rows.push_back("Serial Number   : " + facts.serial);
    // A sector size row appears only when the logical sector size differs from 512 bytes.
    if (facts.logicalSectorSize != 512)
        panel.rows.push_back("Sector Size   : " + std::to_string(facts.logicalSectorSize) +
                             " bytes (Vornix reads 512-byte sectors only)");
    std::string error = platform::ReadErrorOf(info.displayDevice);
    if (error.empty()) return panel;
    panel.rows.push_back("Cannot be read   : " + error);
    // The wizard runs as the user: say how the user gets to read the disk.
    if (geteuid() != 0)
        for (const std::string& row : platform::ReadAccessAdvice(info.displayDevice, facts.ownerGroup))
            panel.rows.push_back(row);
    return panel;
}

std::string FormatDriveSpace(double bytes) {
    char text[64];
    // Uses binary units with one decimal: 1610612736 bytes gives "1.5 GB", 512 gives "0.5 KB", and
    // zero or less gives "0".
    if (bytes >= 1073741824.0) std::snprintf(text, sizeof text, "%.1f GB", bytes / 1073741824.0);
    else if (bytes >= 1048576.0) std::snprintf(text, sizeof text, "%.1f MB", bytes / 1048576.0);
    else if (bytes > 0) std::snprintf(text, sizeof text, "%.1f KB", bytes / 1024.0);
    else return "0";
    return text;
}

InfoPanel DriveInfoPanel(const std::string& itemText, bool& recognised) {
    InfoPanel panel{PanelTitle("Drive Information"), {}};
    recognised = false;
    // The text must hold at least the " (X:)" tail. In "Data (D:)" the letter is at size - 3 = 6,
    // and the volume name, substr(0, size - 4), is "Data " with its trailing space.
    if (itemText.size() < 4) return panel;
    char letter = itemText[itemText.size() - 3];
    std::string path;
    // If several drives share the letter, the last one listed wins.
    for (const platform::LogicalDrive& drive : platform::ListLogicalDrives())
        if (drive.letter == letter) path = drive.path;
    if (path.empty()) return panel;
    platform::VolumeFacts volume = platform::ProbeVolume(path);
    // An unreadable volume leaves recognised false and the panel without rows.
    if (!volume.ok) return panel;

    platform::SpaceInfo space = platform::SpaceOfVolume(path);
    double total = static_cast<double>(space.totalBytes), free = static_cast<double>(space.freeBytes);
    double used = total - free;
    panel.rows = {"Volume Name : " + itemText.substr(0, itemText.size() - 4),
                  "File System : " + volume.fileSystem,
                  "Capacity : " + FormatDriveSpace(total),
                  "Used Space : " + FormatDriveSpace(used),
                  "Free Space : " + FormatDriveSpace(free),
                  "Linux Device : " + path};
    // Only a recognised drive stores its file system and its total, used and free bytes in theJob.
    theJob.driveFileSystem = volume.fileSystem;
    theJob.driveSpace[0] = total;
    theJob.driveSpace[1] = used;
    theJob.driveSpace[2] = free;
    recognised = true;
    return panel;
}
