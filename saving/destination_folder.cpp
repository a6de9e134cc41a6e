/*
 * Opens and makes folders under the destination through descriptors, and creates, names and
 * removes files relative to them. The path constructor may follow a link at the chosen
 * destination. The component constructor walks each name from a copy of the base descriptor, and a
 * failed step ends the walk with its errno kept. Files are written under a unique temporary name
 * and renamed into place by Commit. Each object owns one descriptor: moves pass it on, and
 * Duplicate opens a second.
 */
#include "saving/destination_folder.h"

#include "platform/folders.h"

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// `name` in the folder `at`, made when missing; a link is refused (ELOOP).
int OpenOrMake(int at, const std::string& name) {
    int fd = openat(at, name.c_str(), kFolderFlags | O_NOFOLLOW);
    // Only a missing name is made; when mkdirat fails, fd stays negative and errno is mkdirat's.
    if (fd < 0 && errno == ENOENT && mkdirat(at, name.c_str(), 0755) == 0)
        fd = openat(at, name.c_str(), kFolderFlags | O_NOFOLLOW);
    return fd;
}

}  // namespace

DestinationFolder::DestinationFolder(const std::string& path) {
    if (!platform::FolderExists(path)) platform::CreateFolderPath(path);
    m_fd = open(path.c_str(), kFolderFlags);
    // The errno is kept so that NameTaken can tell a non-folder entry from other failures.
    m_error = m_fd < 0 ? errno : 0;
}

DestinationFolder::DestinationFolder(const DestinationFolder& base, std::vector<std::string>::const_iterator first,
                                     std::vector<std::string>::const_iterator last) {
    if (!base.Ok()) return;
    // The base keeps its own descriptor; each step below closes the previous one.
    m_fd = dup(base.m_fd);
    for (auto it = first; it != last && m_fd >= 0; ++it) {
        int next = OpenOrMake(m_fd, *it);
        // The loop stops at the first failed step, leaving m_fd at -1 and that step's errno.
        m_error = next < 0 ? errno : 0;
        close(m_fd);
        m_fd = next;
    }
}

DestinationFolder::~DestinationFolder() {
    if (m_fd >= 0) close(m_fd);
}

DestinationFolder::DestinationFolder(DestinationFolder&& other) noexcept : m_fd(other.m_fd), m_error(other.m_error) {
    other.m_fd = -1;
}

DestinationFolder& DestinationFolder::operator=(DestinationFolder&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0) close(m_fd);
        m_fd = other.m_fd;
        m_error = other.m_error;
        other.m_fd = -1;
    }
    return *this;
}

DestinationFolder DestinationFolder::Duplicate() const {
    DestinationFolder copy;
    copy.m_fd = Ok() ? fcntl(m_fd, F_DUPFD_CLOEXEC, 0) : -1;
    copy.m_error = copy.m_fd < 0 ? errno : 0;
    return copy;
}

bool DestinationFolder::Holds(const std::string& name) const {
    struct stat st;
    return Ok() && fstatat(m_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

int DestinationFolder::CreateTemporary(std::string& temporary) const {
    static std::atomic<unsigned> counter{0};
    // The process id and a shared counter keep the names of threads and of runs apart.
    static const std::string prefix = ".vornix-" + std::to_string(getpid()) + "-";
    for (int attempt = 0; Ok() && attempt < 100; ++attempt) {
        temporary = prefix + std::to_string(counter++) + ".part";
        int fd = openat(m_fd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        // Only a name clash retries; any other error returns -1 at once.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

bool DestinationFolder::Commit(const std::string& temporary, const std::string& name, bool replace) const {
    if (replace) return renameat(m_fd, temporary.c_str(), m_fd, name.c_str()) == 0;
    // With RENAME_NOREPLACE, a taken name fails with EEXIST instead of being replaced.
    if (renameat2(m_fd, temporary.c_str(), m_fd, name.c_str(), RENAME_NOREPLACE) == 0) return true;
    // A file system without the no-replace rename: the name was checked free.
    return errno == EINVAL && !Holds(name) && renameat(m_fd, temporary.c_str(), m_fd, name.c_str()) == 0;
}

void DestinationFolder::Remove(const std::string& temporary) const {
    if (Ok()) unlinkat(m_fd, temporary.c_str(), 0);
}

bool DestinationFolder::HoldsFolder(const std::string& name) const {
    struct stat st;
    // AT_SYMLINK_NOFOLLOW means a link to a folder does not count as one.
    return Ok() && fstatat(m_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}
