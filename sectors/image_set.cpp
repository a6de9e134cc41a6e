#include "sectors/image_set.h"

#include "platform/folders.h"
#include "sectors/sector_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

ImageSetInfo InspectImageSet(const std::string& folder) {
    ImageSetInfo info;
    // A set of more parts than this would be larger than any disk.
    constexpr int kMaxParts = 100000;
    while (info.parts < kMaxParts) {
        auto path = platform::FindFileNoCase(folder, "image" + std::to_string(info.parts) + ".img");
        if (!path) break;
        // A part that cannot be opened for reading as a file adds nothing.
        int fd = open(path->c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) info.totalBytes += static_cast<uint64_t>(st.st_size);
        if (fd >= 0) close(fd);
        ++info.parts;
    }
    constexpr uint64_t kPartBytes = uint64_t{kImagePartSectors} * kSectorSize;
    info.multiPart = info.parts == 1 && info.totalBytes > kPartBytes ? 0 : 1;
    return info;
}
