/*
 * Builds a disk's identity from its udev properties, with sysfs text as the fallback. IdentityOf
 * settles the bus first, then the model from vendor and model, ID_NAME, sysfs text or a virtio
 * name, then removability. UdevProperties gathers the property map for one block device number.
 */
#include "platform/disk_identity.h"

#include <algorithm>
#include <libudev.h>

namespace platform {
namespace {

std::string Property(const DeviceProperties& udev, const char* key) {
    auto found = udev.find(key);
    return found == udev.end() ? std::string() : found->second;
}

// udev writes blanks in ID_MODEL and ID_VENDOR as underscores.
std::string Words(std::string text) {
    std::replace(text.begin(), text.end(), '_', ' ');
    size_t first = text.find_first_not_of(' '), last = text.find_last_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// rfind starting at 0 can only match at the start, so this is a prefix test.
bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// sysfs of a virtio disk says only the PCI vendor number ("0x1af4").
bool IsBareNumber(const std::string& text) { return StartsWith(text, "0x") || text.empty(); }

std::string BusOf(const DeviceProperties& udev, const std::string& kernelName) {
    std::string bus = Property(udev, "ID_BUS");
    // Kernel-name prefixes are checked before ID_BUS, so nvme, vd and mmcblk devices get their bus
    // whatever udev says; unrecognised ID_BUS values pass through unchanged.
    if (StartsWith(kernelName, "nvme")) return "NVMe";
    if (StartsWith(kernelName, "vd")) return "virtio";
    if (StartsWith(kernelName, "mmcblk")) return "SD/MMC";
    if (bus == "ata") return "SATA";
    if (bus == "usb") return "USB";
    if (bus == "scsi") return "SCSI";
    return bus;
}

}  // namespace

DiskIdentity IdentityOf(const DeviceProperties& udev, const std::string& kernelName, const std::string& sysfsModel,
                        bool sysfsRemovable) {
    DiskIdentity id;
    id.bus = BusOf(udev, kernelName);
    std::string vendor = Words(Property(udev, "ID_VENDOR")), model = Words(Property(udev, "ID_MODEL"));
    if (model.empty()) model = Words(Property(udev, "ID_NAME"));  // SD and MMC cards
    // The vendor is prepended unless the model already starts with it: "Seagate" and "Expansion
    // Desk" give "Seagate Expansion Desk".
    id.model = vendor.empty() || StartsWith(model, vendor.c_str()) ? model : vendor + " " + model;
    // sysfs text is used unless it is empty or a "0x" number; otherwise virtio disks get a fixed
    // name and the rest stay empty.
    if (id.model.empty()) id.model = !IsBareNumber(sysfsModel) ? sysfsModel : id.bus == "virtio" ? "VirtIO Block Device" : "";
    id.serial = Property(udev, "ID_SERIAL_SHORT");
    id.removable = sysfsRemovable || id.bus == "USB" || id.bus == "SD/MMC" || Property(udev, "ID_DRIVE_FLASH_SD") == "1";
    return id;
}

DeviceProperties UdevProperties(dev_t device) {
    DeviceProperties properties;
    udev* context = udev_new();
    if (!context) return properties;
    if (udev_device* disk = udev_device_new_from_devnum(context, 'b', device)) {
        udev_list_entry* entry = nullptr;
        udev_list_entry_foreach(entry, udev_device_get_properties_list_entry(disk)) {
            const char* value = udev_list_entry_get_value(entry);
            // A missing value is stored as an empty string, so every listed name is present as a
            // key.
            properties[udev_list_entry_get_name(entry)] = value ? value : "";
        }
        udev_device_unref(disk);
    }
    udev_unref(context);
    return properties;
}

}  // namespace platform
