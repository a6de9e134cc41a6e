// A stand-in for a failing disk, for the imaging benchmark where the kernel
// has no device-mapper: a FUSE file system of one read-only file, "medium",
// whose bytes are those of an image file except that a read meeting a bad
// sector stops there, as a disk's does: a request that starts on one fails
// with EIO, one that reaches one later returns the good bytes before it.
// Direct I/O keeps the kernel from caching or reading ahead, so that every
// request the reading program makes arrives here as it made it.
//   vornix_faulty_medium IMAGE BAD-LIST MOUNTPOINT [FUSE options]
// BAD-LIST holds "FIRST COUNT" lines of 512-byte sectors. At unmount the
// number of requests and of those that met a bad sector go to stderr; with
// VORNIX_FAULTY_LOG set, every request is appended to that file as a line
// "OFFSET SIZE" in bytes.
#define FUSE_USE_VERSION 31
#include <fuse.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint64_t kSector = 512;

int theImage = -1;
uint64_t theSize = 0;
std::map<uint64_t, uint64_t> theBad;  // first bad sector -> one past the last
uint64_t theRequests = 0, theFailed = 0;
FILE* theLog = nullptr;

// The first bad sector at or after `sector`, or UINT64_MAX.
uint64_t FirstBadFrom(uint64_t sector) {
    auto it = theBad.upper_bound(sector);
    if (it != theBad.begin() && std::prev(it)->second > sector) return sector;
    return it == theBad.end() ? UINT64_MAX : it->first;
}

int GetAttr(const char* path, struct stat* st, fuse_file_info*) {
    std::memset(st, 0, sizeof *st);
    if (std::strcmp(path, "/") == 0) {
        st->st_mode = S_IFDIR | 0755;
        st->st_nlink = 2;
        return 0;
    }
    if (std::strcmp(path, "/medium") != 0) return -ENOENT;
    st->st_mode = S_IFREG | 0444;
    st->st_nlink = 1;
    st->st_size = static_cast<off_t>(theSize);
    return 0;
}

int ReadDir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*, fuse_readdir_flags) {
    if (std::strcmp(path, "/") != 0) return -ENOENT;
    for (const char* name : {".", "..", "medium"}) fill(buffer, name, nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    return 0;
}

int Open(const char* path, fuse_file_info* fi) {
    if (std::strcmp(path, "/medium") != 0) return -ENOENT;
    if ((fi->flags & O_ACCMODE) != O_RDONLY) return -EACCES;
    fi->direct_io = 1;
    return 0;
}

int Read(const char*, char* buffer, size_t size, off_t at, fuse_file_info*) {
    ++theRequests;
    if (theLog) std::fprintf(theLog, "%lld %zu\n", static_cast<long long>(at), size), std::fflush(theLog);
    auto offset = static_cast<uint64_t>(at);
    if (offset >= theSize) return 0;
    size = static_cast<size_t>(std::min<uint64_t>(size, theSize - offset));
    uint64_t bad = FirstBadFrom(offset / kSector);
    if (bad != UINT64_MAX && bad * kSector < offset + size) {
        ++theFailed;
        if (bad * kSector <= offset) return -EIO;
        size = static_cast<size_t>(bad * kSector - offset);
    }
    ssize_t n = pread(theImage, buffer, size, at);
    return n < 0 ? -errno : static_cast<int>(n);
}

void Destroy(void*) {
    std::fprintf(stderr, "faulty medium: %llu requests, %llu met a bad sector\n",
                 static_cast<unsigned long long>(theRequests), static_cast<unsigned long long>(theFailed));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s IMAGE BAD-LIST MOUNTPOINT [FUSE options]\n", argv[0]);
        return 2;
    }
    theImage = open(argv[1], O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (theImage < 0 || fstat(theImage, &st) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    theSize = static_cast<uint64_t>(st.st_size);
    if (const char* log = std::getenv("VORNIX_FAULTY_LOG")) theLog = std::fopen(log, "a");
    std::ifstream list(argv[2]);
    for (uint64_t first = 0, count = 0; list >> first >> count;)
        if (count) theBad[first] = first + count;
    fuse_operations operations{};
    operations.getattr = GetAttr;
    operations.readdir = ReadDir;
    operations.open = Open;
    operations.read = Read;
    operations.destroy = Destroy;
    // The program's name, then the mount point and the caller's options.
    std::vector<char*> args{argv[0]};
    args.insert(args.end(), argv + 3, argv + argc);
    return fuse_main(static_cast<int>(args.size()), args.data(), &operations, nullptr);
}
