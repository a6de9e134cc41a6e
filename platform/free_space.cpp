/*
 * Finds the total and available bytes of the file system that holds a path, or of the mounted
 * volume of a device, both through statvfs.
 */
#include "platform/free_space.h"

#include "platform/folders.h"

#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/statvfs.h>

namespace platform {
namespace {

SpaceInfo Statvfs(const std::string& path) {
    struct statvfs st {};
    if (statvfs(path.c_str(), &st) != 0) return {};
    // Free bytes come from f_bavail, the blocks open to unprivileged users, rather than f_bfree;
    // both counts are scaled by the fragment size f_frsize.
    return {true, static_cast<uint64_t>(st.f_blocks) * st.f_frsize,
            static_cast<uint64_t>(st.f_bavail) * st.f_frsize};
}

}  // namespace

SpaceInfo SpaceForPath(const std::string& path) {
    std::string existing = path.empty() ? "/" : path;
    // statvfs needs an existing path, so the loop climbs to the nearest ancestor that exists:
    // "/a/b/new" becomes "/a/b". A relative name with no slash falls back to the current folder.
    while (!FolderExists(existing) && !FileExists(existing)) {
        size_t slash = existing.find_last_of('/');
        if (slash == std::string::npos) return Statvfs(".");
        existing = slash == 0 ? "/" : existing.substr(0, slash);
    }
    return Statvfs(existing);
}

SpaceInfo SpaceOfVolume(const std::string& devicePath) {
    std::string device = RealPath(devicePath);
    std::ifstream mounts("/proc/self/mounts");
    std::string line;
    while (std::getline(mounts, line)) {
        std::istringstream fields(line);
        std::string source, target;
        fields >> source >> target;
        // Devices are matched by resolved path, so a link to the device still finds its mount. The
        // first matching mount wins.
        if (!source.empty() && source[0] == '/' && RealPath(source) == device) return Statvfs(target);
    }
    return {};
}

}  // namespace platform
