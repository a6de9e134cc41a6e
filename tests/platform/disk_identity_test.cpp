// The names, buses and removability that Step 1 shows, from udev properties
// recorded on real machines (udevadm info --query=property).
#include "platform/disk_identity.h"

#include <gtest/gtest.h>

namespace {

// One recorded device: the udev properties and sysfs facts given to IdentityOf, then the model,
// bus, serial and removability it must report. `what` names the case when an expectation fails.
struct Recorded {
    const char* what;
    platform::DeviceProperties udev;
    const char* kernelName;
    const char* sysfsModel;
    bool sysfsRemovable;
    const char* model;
    const char* bus;
    const char* serial;
    bool removable;
};

TEST(DiskIdentityTest, RecordedDevices) {
    // Expected values differ from the raw inputs in telling ways. The USB hard disk is removable
    // although sysfs says fixed. Underscores in ID_MODEL become spaces, as "SanDisk_3.2Gen1"
    // becomes "SanDisk 3.2Gen1". The NVMe and virtio disks get their bus with no ID_BUS, the
    // virtio one with no udev properties at all. The SD card is removable although its sysfs flag
    // is false.
    const Recorded cases[] = {
        {"SATA disk",
         {{"ID_BUS", "ata"}, {"ID_MODEL", "WDC_WD10EZEX-08WN4A0"}, {"ID_SERIAL_SHORT", "WD-WCC6Y3RRF8XE"},
          {"ID_TYPE", "disk"}},
         "sda", "ATA WDC WD10EZEX-08W", false, "WDC WD10EZEX-08WN4A0", "SATA", "WD-WCC6Y3RRF8XE", false},
        {"USB hard disk (sysfs says fixed)",
         {{"ID_BUS", "usb"}, {"ID_VENDOR", "Seagate"}, {"ID_MODEL", "Expansion_Desk"},
          {"ID_SERIAL_SHORT", "NA8FSK6R"}},
         "sdb", "Seagate Expansion Desk", false, "Seagate Expansion Desk", "USB", "NA8FSK6R", true},
        {"USB stick whose model repeats the vendor",
         {{"ID_BUS", "usb"}, {"ID_VENDOR", "SanDisk"}, {"ID_MODEL", "SanDisk_3.2Gen1"}},
         "sdc", "", true, "SanDisk 3.2Gen1", "USB", "", true},
        {"NVMe",
         {{"ID_MODEL", "Samsung SSD 970 EVO Plus 1TB"}, {"ID_SERIAL_SHORT", "S4EWNX0N905817K"}},
         "nvme0n1", "", false, "Samsung SSD 970 EVO Plus 1TB", "NVMe", "S4EWNX0N905817K", false},
        {"virtio without udev", {}, "vda", "0x1af4", false, "VirtIO Block Device", "virtio", "", false},
        {"SD card", {{"ID_NAME", "SL16G"}, {"ID_SERIAL", "0x1a2b3c4d"}}, "mmcblk0", "", false, "SL16G", "SD/MMC", "",
         true},
        {"card reader slot", {{"ID_BUS", "usb"}, {"ID_MODEL", "SD_MMC"}, {"ID_DRIVE_FLASH_SD", "1"}}, "sdd", "", false,
         "SD MMC", "USB", "", true},
    };
    for (const Recorded& r : cases) {
        // Every case goes through IdentityOf with its kernel name and sysfs values, and each of
        // the four fields is checked separately.
        platform::DiskIdentity id = platform::IdentityOf(r.udev, r.kernelName, r.sysfsModel, r.sysfsRemovable);
        EXPECT_EQ(id.model, r.model) << r.what;
        EXPECT_EQ(id.bus, r.bus) << r.what;
        EXPECT_EQ(id.serial, r.serial) << r.what;
        EXPECT_EQ(id.removable, r.removable) << r.what;
    }
}

}  // namespace
