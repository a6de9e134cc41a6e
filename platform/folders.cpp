/*
 * Derives the program's folders from environment variables and works with paths through stat,
 * mkdir and realpath. Configuration and data folders come from a VORNIX_ override, then the XDG
 * variable, then a path under HOME. The temporary folder is per user and is returned only after
 * its ownership and permissions check out. The remaining helpers answer existence, size,
 * case-insensitive lookup, write access and whole-disk questions for a path.
 */
#include "platform/folders.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace platform {
namespace {

// An empty variable counts as unset.
std::string EnvOr(const char* name, const std::string& fallback) {
    const char* value = std::getenv(name);
    return value && *value ? std::string(value) : fallback;
}

std::string HomeFolder() { return EnvOr("HOME", "/"); }

}  // namespace

std::string ConfigFolder() {
    if (const char* dir = std::getenv("VORNIX_CONFIG_DIR"); dir && *dir) return dir;
    // Example: with no overrides and HOME unset, the result is /.config/vornix.
    return JoinPath(EnvOr("XDG_CONFIG_HOME", JoinPath(HomeFolder(), ".config")), "vornix");
}

std::string DefaultInstallationFolder() {
    if (const char* dir = std::getenv("VORNIX_DATA_DIR"); dir && *dir) return dir;
    return JoinPath(EnvOr("XDG_DATA_HOME", JoinPath(HomeFolder(), ".local/share")), "vornix");
}

std::string TemporaryFolder() {
    // One folder per user id, e.g. uid 1000 gives /tmp/vornix-1000.
    std::string path = JoinPath(EnvOr("TMPDIR", "/tmp"), "vornix-" + std::to_string(getuid()));
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return {};
    struct stat st {};
    // lstat does not follow a link, so a link in the folder's place fails S_ISDIR; the owner must
    // be this user, with no group or other permission bits. Any failure returns an empty path.
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() ||
        (st.st_mode & 077) != 0)
        return {};
    return path;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    // An empty folder gives the name alone, and a trailing slash is not doubled.
    if (folder.empty() || folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

bool CreateFolderPath(const std::string& path) {
    if (path.empty() || FolderExists(path)) return !path.empty();
    // Searching from the second-to-last character ignores a trailing slash: "/a/b/" creates "/a",
    // then "/a/b". slash > 0 stops the recursion at the root.
    size_t slash = path.find_last_of('/', path.size() - 2);
    if (slash != std::string::npos && slash > 0 && !CreateFolderPath(path.substr(0, slash)))
        return false;
    // EEXIST is accepted only if a folder now stands at the path.
    return mkdir(path.c_str(), 0755) == 0 || (errno == EEXIST && FolderExists(path));
}

bool FolderExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string RealPath(const std::string& path) {
    char buffer[PATH_MAX];
    return realpath(path.c_str(), buffer) ? std::string(buffer) : path;
}

std::string WholeDiskOf(const std::string& path) {
    struct stat st {};
    // Paths that are not block devices give their own resolved path.
    if (stat(path.c_str(), &st) != 0 || !S_ISBLK(st.st_mode)) return RealPath(path);
    std::string device = RealPath("/sys/dev/block/" + std::to_string(major(st.st_rdev)) + ":" +
                                  std::to_string(minor(st.st_rdev)));
    // A partition's folder lies in its disk's and holds a "partition" file.
    if (FileExists(device + "/partition")) device = device.substr(0, device.rfind('/'));
    return device;
}

bool FileExists(const std::string& path) {
    struct stat st {};
    // Anything other than a directory counts, device nodes included.
    return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::optional<uint64_t> FileSize(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return std::nullopt;
    return static_cast<uint64_t>(st.st_size);
}

std::optional<std::string> FindFileNoCase(const std::string& folder, const std::string& name) {
    std::string exact = JoinPath(folder, name);
    if (FileExists(exact)) return exact;
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return std::nullopt;
    std::optional<std::string> found;
    while (dirent* entry = readdir(dir)) {
        // The exact name is tried first; otherwise the first case-insensitive match in directory
        // order is returned.
        if (strcasecmp(entry->d_name, name.c_str()) == 0 && FileExists(JoinPath(folder, entry->d_name))) {
            found = JoinPath(folder, entry->d_name);
            break;
        }
    }
    closedir(dir);
    return found;
}

bool IsReadOnly(const std::string& path) {
    // Only EACCES counts as read-only, so a missing path gives false.
    return access(path.c_str(), W_OK) != 0 && errno == EACCES;
}

bool ClearReadOnly(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return false;
    // Only the owner write bit is added; the result comes from access afterwards, so a failed
    // chmod shows as false.
    if (!(st.st_mode & S_IWUSR)) chmod(path.c_str(), st.st_mode | S_IWUSR);
    return access(path.c_str(), W_OK) == 0;
}

}  // namespace platform
