/*
 * Implements DeviceBackend with POSIX calls on file descriptors. Reads and writes use explicit
 * offsets, so no handle's file position is relied on, and one shared instance serves every caller.
 */
#include "sectors/device_backend.h"

#include "platform/device_access.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class PosixBackend : public DeviceBackend {
public:
    int Open(const std::string& path, bool forWriting) override {
        return forWriting ? open(path.c_str(), O_WRONLY | O_CLOEXEC) : platform::OpenForReading(path);
    }

    void Close(int handle) override { close(handle); }

    int Duplicate(int handle) override { return fcntl(handle, F_DUPFD_CLOEXEC, 0); }

    ssize_t ReadAt(int handle, void* buffer, size_t len, uint64_t offset) override {
        size_t done = 0;
        while (done < len) {
            ssize_t n = pread(handle, static_cast<char*>(buffer) + done, len - done,
                              static_cast<off_t>(offset + done));
            // Interrupted calls are retried. An error after some bytes returns the count so far,
            // and a zero-byte read ends the loop at the end of the medium.
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return done ? static_cast<ssize_t>(done) : -1;
            if (n == 0) break;
            done += static_cast<size_t>(n);
        }
        return static_cast<ssize_t>(done);
    }

    ssize_t WriteAt(int handle, const void* data, size_t len, uint64_t offset) override {
        size_t done = 0;
        while (done < len) {
            ssize_t n = pwrite(handle, static_cast<const char*>(data) + done, len - done,
                               static_cast<off_t>(offset + done));
            if (n < 0 && errno == EINTR) continue;
            // A zero-byte write is treated like an error so the loop cannot spin forever.
            if (n <= 0) return done ? static_cast<ssize_t>(done) : -1;
            done += static_cast<size_t>(n);
        }
        return static_cast<ssize_t>(done);
    }

    ssize_t CopyOut(int handle, uint64_t offset, size_t len, int out) override {
        auto at = static_cast<off_t>(offset);
        size_t done = 0;
        while (done < len) {
            // sendfile advances only `at`, leaving the medium handle's position alone, while the
            // output file's offset moves forward.
            ssize_t n = sendfile(out, handle, &at, len - done);
            if (n < 0 && errno == EINTR) continue;
            // EINVAL or ENOSYS on the first call means this pair of files cannot be copied this
            // way, so -1 tells the caller to read and write the bytes itself; later errors return
            // the partial count.
            if (n < 0 && done == 0 && (errno == EINVAL || errno == ENOSYS)) return -1;  // not for these files
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        return static_cast<ssize_t>(done);
    }

    bool Size(int handle, uint64_t& size) override {
        struct stat st {};
        if (fstat(handle, &st) != 0) return false;
        size = static_cast<uint64_t>(st.st_size);
        return true;
    }
};

}  // namespace

DeviceBackend& PosixDeviceBackend() {
    // A function-local static, built once on first use and shared by all callers.
    static PosixBackend backend;
    return backend;
}
