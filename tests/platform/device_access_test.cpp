// The disk service's object of a block device, and a descriptor granted for
// a path serving every later opening of that path.
#include "platform/device_access.h"

#include "support/temp_folder.h"

#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

TEST(DeviceAccess, ObjectPathsEscapeAllButLettersAndDigits) {
    const std::pair<const char*, const char*> cases[] = {
        {"sdb", "sdb"}, {"nvme0n1p2", "nvme0n1p2"}, {"dm-0", "dm_2d0"}, {"md_x", "md_5fx"}};
    for (auto [name, escaped] : cases)
        EXPECT_EQ(platform::DiskServiceObjectPath(name), std::string("/org/freedesktop/UDisks2/block_devices/") + escaped);
}

TEST(DeviceAccess, AGrantedDescriptorOpensThePathItWasGrantedFor) {
    TempFolder folder;
    std::string path = folder / "disk";
    std::ofstream(path) << "granted";
    int granted = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(granted, 0);
    platform::KeepGrantedDescriptor(folder / "./disk", granted);  // the same file by another spelling
    unlink(path.c_str());  // open(2) alone can no longer reach it
    int fd = platform::OpenForReading(path);
    ASSERT_GE(fd, 0);
    EXPECT_NE(fd, granted);
    char text[8] = {};
    EXPECT_EQ(pread(fd, text, 7, 0), 7);
    EXPECT_STREQ(text, "granted");
    close(fd);
    EXPECT_EQ(fcntl(granted, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);  // still kept
}

}  // namespace
