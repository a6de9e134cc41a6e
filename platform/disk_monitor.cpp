/*
 * Watches udev's netlink events for the block subsystem. The constructor sets up the monitor, Fd
 * exposes its socket for waiting, and Changed drains whatever events are pending. Any setup
 * failure leaves m_monitor null, so Fd returns -1 and Changed returns false.
 */
#include "platform/disk_monitor.h"

#include <cstring>
#include <libudev.h>

namespace platform {

DiskMonitor::DiskMonitor() : m_udev(udev_new()) {
    if (!m_udev) return;
    m_monitor = udev_monitor_new_from_netlink(m_udev, "udev");
    if (m_monitor && udev_monitor_filter_add_match_subsystem_devtype(m_monitor, "block", nullptr) >= 0 &&
        udev_monitor_enable_receiving(m_monitor) >= 0)
        return;
    // Partial setup is undone; m_udev is kept and released by the destructor.
    if (m_monitor) udev_monitor_unref(m_monitor);
    m_monitor = nullptr;
}

DiskMonitor::~DiskMonitor() {
    if (m_monitor) udev_monitor_unref(m_monitor);
    if (m_udev) udev_unref(m_udev);
}

int DiskMonitor::Fd() const { return m_monitor ? udev_monitor_get_fd(m_monitor) : -1; }

bool DiskMonitor::Changed() {
    bool changed = false;
    // The descriptor does not block: receiving ends when nothing is left.
    while (udev_device* device = m_monitor ? udev_monitor_receive_device(m_monitor) : nullptr) {
        const char* action = udev_device_get_action(device);
        const char* type = udev_device_get_devtype(device);
        bool disk = type && (std::strcmp(type, "disk") == 0 || std::strcmp(type, "partition") == 0);
        // Only disk and partition devices count, and bind and unbind events are ignored; every
        // other action sets the result.
        if (disk && action && std::strcmp(action, "bind") != 0 && std::strcmp(action, "unbind") != 0) changed = true;
        udev_device_unref(device);
    }
    return changed;
}

}  // namespace platform
