/*
 * Maps the program's Windows-style device names onto Linux paths, and lists the disks and lettered
 * volumes those names can refer to. Disks come from a process-wide override, else from the
 * VORNIX_DISKS variable, else from /sys/block. Drives come from VORNIX_DRIVES, else from the
 * partitions of the listed disks. ResolveDeviceName checks opened image files before the disk
 * list, so an image registered under a number hides the listed disk of that number.
 */
#include "platform/device_paths.h"

#include "platform/folders.h"

#include <algorithm>
#include <unistd.h>
#include <cctype>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <map>
#include <sstream>

namespace platform {
namespace {

// In C++ escapes this is \\.\PhysicalDrive.
const char kDiskPrefix[] = "\\\\.\\PhysicalDrive";

// Function-local static, built on first use; nullopt means no override is in force.
std::optional<std::vector<std::string>>& DiskOverride() {
    static std::optional<std::vector<std::string>> disks;
    return disks;
}

// Disk number to raw image path, filled by SetOpenedImageDisk.
std::map<int, std::string>& OpenedImages() {
    static std::map<int, std::string> images;
    return images;
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, separator))
        if (!part.empty()) parts.push_back(part);
    return parts;
}

// Names starting with '.' are skipped, and sorting keeps disk numbers and drive letters in name
// order on every call.
std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.') names.push_back(entry->d_name);
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// sysfs gives the size in 512-byte units; an unreadable file leaves 0, which drops the disk from
// the list.
unsigned long long SysfsSize(const std::string& folder) {
    std::ifstream in(folder + "/size");
    unsigned long long sectors = 0;
    in >> sectors;
    return sectors;
}

bool IsListedBlockDisk(const std::string& name) {
    for (const char* skipped : {"ram", "zram", "sr", "fd"})
        if (StartsWith(name, skipped)) return false;
    std::string folder = "/sys/block/" + name;
    // Loop devices are listed only while bound to a backing file.
    if (StartsWith(name, "loop") && !FileExists(folder + "/loop/backing_file")) return false;
    return SysfsSize(folder) > 0;
}

// Partitions of a disk given by its /dev path, as /dev paths, in name order.
std::vector<std::string> DiskPartitions(const std::string& diskPath) {
    if (!StartsWith(diskPath, "/dev/")) return {};
    std::string name = diskPath.substr(5);
    std::vector<std::string> parts;
    // Example: /dev/sda looks in /sys/block/sda for entries such as sda1 that hold a "partition"
    // file; paths outside /dev, such as image files, give none.
    for (const std::string& entry : FolderEntries("/sys/block/" + name))
        if (StartsWith(entry, name) && FileExists("/sys/block/" + name + "/" + entry + "/partition"))
            parts.push_back("/dev/" + entry);
    return parts;
}

}  // namespace

std::vector<std::string> ListDisks() {
    if (DiskOverride()) return *DiskOverride();
    if (const char* env = std::getenv("VORNIX_DISKS"); env && *env) {
        // Numbered densely: an entry that does not exist leaves no hole.
        std::vector<std::string> disks;
        for (const std::string& path : Split(env, ':'))
            if (access(path.c_str(), F_OK) == 0) disks.push_back(path);
        return disks;
    }
    std::vector<std::string> disks;
    for (const std::string& name : FolderEntries("/sys/block"))
        if (IsListedBlockDisk(name)) disks.push_back("/dev/" + name);
    return disks;
}

void SetDiskListOverride(std::optional<std::vector<std::string>> disks) {
    DiskOverride() = std::move(disks);
}

void SetOpenedImageDisk(int number, const std::string& path) {
    OpenedImages()[number] = path;
}

void ClearOpenedImageDisks() {
    OpenedImages().clear();
}

std::vector<LogicalDrive> ListLogicalDrives() {
    std::vector<LogicalDrive> drives;
    if (const char* env = std::getenv("VORNIX_DRIVES"); env && *env) {
        for (const std::string& entry : Split(env, ',')) {
            // entry[0] always exists because Split drops empty parts. Example: "d=/dev/sdb1" gives
            // D and /dev/sdb1; letters A and B, and entries with no path, are skipped.
            char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(entry[0])));
            if (entry.size() > 2 && entry[1] == '=' && letter >= 'C' && letter <= 'Z')
                drives.push_back({letter, entry.substr(2)});
        }
        return drives;
    }
    char letter = 'C';
    for (const std::string& disk : ListDisks())
        for (const std::string& part : DiskPartitions(disk)) {
            // Lettering stops after Z, and the remaining partitions get no letter.
            if (letter > 'Z') return drives;
            drives.push_back({letter++, part});
        }
    return drives;
}

std::optional<std::string> ResolveDeviceName(const std::string& name) {
    if (StartsWith(name, kDiskPrefix)) {
        // sizeof counts the terminator, hence the minus one. At most 3 digits keep stoul in range
        // and the index at 999 or below.
        std::string digits = name.substr(sizeof kDiskPrefix - 1);
        if (digits.empty() || digits.size() > 3 ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
            return std::nullopt;
        size_t index = std::stoul(digits);
        // An opened image registered under this number takes precedence over a listed disk with
        // the same number.
        if (auto image = OpenedImages().find(static_cast<int>(index)); image != OpenedImages().end())
            return image->second;
        std::vector<std::string> disks = ListDisks();
        if (index >= disks.size()) return std::nullopt;
        return disks[index];
    }
    // The "\\.\X:" form has six characters with the letter at index 4; toupper lets a lowercase
    // letter match.
    if (name.size() == 6 && StartsWith(name, "\\\\.\\") && name[5] == ':') {
        char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(name[4])));
        for (const LogicalDrive& drive : ListLogicalDrives())
            if (drive.letter == letter) return drive.path;
    }
    return std::nullopt;
}

}  // namespace platform
