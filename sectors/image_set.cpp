/*
 * Counts an image set's parts and bytes, and loads the rescue map kept beside the set.
 * InspectImageSet probes image0.img, image1.img and so on without regard to case, and stops at the
 * first missing number. ImageSetMap passes that byte total to RescueMap::Load. It then keeps the
 * last loaded map in a mutex-guarded static and hands it out again while the map file's path,
 * inode, device, size and modification time stay unchanged.
 */
#include "sectors/image_set.h"

#include "imaging/rescue_map.h"
#include "platform/folders.h"
#include "sectors/sector_source.h"

#include <fcntl.h>
#include <mutex>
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
        // A part that cannot be opened, or is not a regular file, still counts in `parts`.
        if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) info.totalBytes += static_cast<uint64_t>(st.st_size);
        if (fd >= 0) close(fd);
        ++info.parts;
    }
    constexpr uint64_t kPartBytes = uint64_t{kImagePartSectors} * kSectorSize;
    // The flag is 0 only when exactly one part exists and it exceeds 681,574,400 bytes (1,331,200
    // × 512): one 1 GiB file reads as a single Image0.img. Zero parts, or one 600 MB part, give 1.
    info.multiPart = info.parts == 1 && info.totalBytes > kPartBytes ? 0 : 1;
    return info;
}

namespace {

// The map loaded last, and the file it came from.
struct LoadedMap {
    std::string path;
    struct stat file {};
    std::shared_ptr<const RescueMap> map;

    // Requiring `map` means the empty initial entry never matches.
    bool Same(const std::string& p, const struct stat& st) const {
        return map && p == path && st.st_ino == file.st_ino && st.st_dev == file.st_dev && st.st_size == file.st_size &&
               st.st_mtim.tv_sec == file.st_mtim.tv_sec && st.st_mtim.tv_nsec == file.st_mtim.tv_nsec;
    }
};

}  // namespace

std::shared_ptr<const RescueMap> ImageSetMap(const std::string& folder, std::string& error) {
    static std::mutex lock;
    static LoadedMap loaded;
    auto path = platform::FindFileNoCase(folder, "Image.map");
    struct stat st {};
    // A missing map is not an error: nullptr comes back with `error` untouched.
    if (!path || stat(path->c_str(), &st) != 0) return nullptr;
    std::lock_guard<std::mutex> hold(lock);
    if (loaded.Same(*path, st)) return loaded.map;
    auto map = std::make_shared<RescueMap>();
    // A failed load leaves the cached entry as it was.
    if (!map->Load(*path, InspectImageSet(folder).totalBytes, error)) return nullptr;
    loaded = LoadedMap{*path, st, map};
    return map;
}
