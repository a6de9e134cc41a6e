#pragma once
// What the system knows of a disk besides its size: its name as its maker
// gives it, the bus it hangs on, its serial number and whether it can be
// unplugged. The facts come from udev's properties of the device (ID_VENDOR,
// ID_MODEL, ID_SERIAL_SHORT, ID_BUS, ID_DRIVE_FLASH_SD ...), with sysfs for
// what udev does not say.
#include <map>
#include <string>
#include <sys/types.h>

namespace platform {

using DeviceProperties = std::map<std::string, std::string>;

struct DiskIdentity {
    std::string model;     // "Seagate Expansion Desk"; empty when nothing names it
    std::string bus;       // "SATA", "USB", "NVMe", "virtio", "SD/MMC", "SCSI" or empty
    std::string serial;
    bool removable = false;  // USB and card-reader disks, and those sysfs marks removable
};

// The identity of block device `kernelName` ("sda", "nvme0n1", "vda",
// "mmcblk0") from its udev properties and sysfs vendor and model text.
DiskIdentity IdentityOf(const DeviceProperties& udev, const std::string& kernelName, const std::string& sysfsModel,
                        bool sysfsRemovable);

// udev's properties of the block device with this number; empty without udev.
DeviceProperties UdevProperties(dev_t device);

}  // namespace platform
