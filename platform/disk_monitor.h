#pragma once
// Disks and partitions that come and go (a USB disk plugged in, a card
// taken out), from udev's events on the block subsystem. The monitor gives
// a descriptor to wait on; when it is readable, Changed() takes what came.
struct udev;
struct udev_monitor;

namespace platform {

class DiskMonitor {
public:
    DiskMonitor();  // without udev, Fd() is -1 and nothing ever changes
    ~DiskMonitor();
    DiskMonitor(const DiskMonitor&) = delete;
    DiskMonitor& operator=(const DiskMonitor&) = delete;

    int Fd() const;
    // Reads the waiting events; true when a disk or partition was added,
    // removed or changed (a new partition table, a medium inserted).
    bool Changed();

private:
    udev* m_udev = nullptr;
    udev_monitor* m_monitor = nullptr;
};

}  // namespace platform
