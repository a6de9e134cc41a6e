#pragma once
// Facts about a disk or an image file of the disk list: what the outside
// geometry program of the original design reported, read here from the
// block-device calls and sysfs.
#include <cstdint>
#include <string>

namespace platform {

struct DiskFacts {
    bool exists = false;
    uint64_t sizeBytes = 0;
    uint32_t cylinders = 0;        // from HDIO_GETGEO, else size / 512 / 16,065
    uint32_t heads = 0;            // from HDIO_GETGEO, else 255
    uint32_t sectorsPerTrack = 0;  // from HDIO_GETGEO, else 63
    std::string model;             // udev's vendor and model (sysfs's without udev); an image file: its path
    std::string bus;               // "SATA", "USB", "NVMe", "virtio" ...; empty when unknown
    std::string serial;
    bool removable = false;        // sysfs says so, or a USB or card-reader disk
    // Why the disk cannot be opened for reading (empty when it can).
    std::string readError;
    std::string ownerGroup;        // group that owns the device node
    uint32_t logicalSectorSize = 512;  // BLKSSZGET; image files: 512
};

// Empty for a disk of 512-byte sectors; else why the program cannot read it.
std::string SectorSizeRefusal(const DiskFacts& facts);

DiskFacts ProbeDisk(const std::string& path);

// Whether the path can be opened for reading now; the reason when not.
std::string ReadErrorOf(const std::string& path);

}  // namespace platform
