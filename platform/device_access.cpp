/*
 * Keeps read-only disk descriptors that the UDisks2 service grants over the system D-Bus, and
 * hands out copies of them in place of open(2). AskDiskServiceForReading resolves the path, turns
 * the kernel name into the service's object path, calls Block.OpenDevice while polkit may ask for
 * a password, and stores the descriptor it gets through KeepGrantedDescriptor. The store is one
 * map behind one mutex. OpenForReading looks there first, so a grant only counts for opens made
 * after it is stored.
 */
#include "platform/device_access.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <systemd/sd-bus.h>
#include <unistd.h>

namespace platform {

namespace {

// Keys are realpath results, so a /dev/disk/by-id link and the /dev node it points to share one
// entry; the map owns each descriptor until the process ends.
std::mutex theGrantsMutex;
std::map<std::string, int> theGrants;  // resolved path -> descriptor

// When realpath fails, for example because the path does not exist, the path is used as given.
std::string Resolved(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

// The password dialog may stay open a while.
constexpr uint64_t kAnswerMicroseconds = 300ull * 1000 * 1000;

// These names mean nothing on the bus answers for that service, object or method, as opposed to a
// refusal such as a denied authorization.
bool ServiceMissing(const sd_bus_error& error) {
    return sd_bus_error_has_name(&error, SD_BUS_ERROR_SERVICE_UNKNOWN) ||
           sd_bus_error_has_name(&error, SD_BUS_ERROR_NAME_HAS_NO_OWNER) ||
           sd_bus_error_has_name(&error, SD_BUS_ERROR_UNKNOWN_OBJECT) ||
           sd_bus_error_has_name(&error, SD_BUS_ERROR_UNKNOWN_METHOD);
}

// Block.OpenDevice("r", {}) on `object`; the descriptor (a copy of ours) or -1.
int CallOpenDevice(sd_bus* bus, const std::string& object, AccessGrant& grant) {
    sd_bus_message* call = nullptr;
    sd_bus_message* reply = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    int fd = -1;
    int r = sd_bus_message_new_method_call(bus, &call, "org.freedesktop.UDisks2", object.c_str(),
                                           "org.freedesktop.UDisks2.Block", "OpenDevice");
    if (r >= 0) r = sd_bus_message_append(call, "s", "r");
    if (r >= 0) r = sd_bus_message_append(call, "a{sv}", 0);
    // A failure at any earlier step skips the later ones, and r < 0 carries it to the error
    // branch; the call itself waits up to kAnswerMicroseconds.
    if (r >= 0) r = sd_bus_call(bus, call, kAnswerMicroseconds, &error, &reply);
    if (r < 0) {
        grant.serviceMissing = ServiceMissing(error);
        grant.why = error.message ? error.message : std::string("the disk service did not answer");
    } else {
        int given = -1;
        // The descriptor read from the reply belongs to the reply message and is closed when it is
        // unreferenced below, so it is duplicated first; the minimum of 3 keeps the copy off
        // descriptors 0 to 2.
        if (sd_bus_message_read(reply, "h", &given) >= 0 && given >= 0) fd = fcntl(given, F_DUPFD_CLOEXEC, 3);
        if (fd < 0) grant.why = "the disk service gave no descriptor";
    }
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    sd_bus_message_unref(call);
    return fd;
}

}  // namespace

int OpenForReading(const std::string& path, int extraFlags) {
    {
        std::lock_guard<std::mutex> lock(theGrantsMutex);
        // When nothing has been granted, the realpath lookup is skipped on every open.
        auto it = theGrants.empty() ? theGrants.end() : theGrants.find(Resolved(path));
        // Callers get a duplicate, so closing their copy leaves the stored one open; -1 with errno
        // when fcntl fails.
        if (it != theGrants.end()) return fcntl(it->second, F_DUPFD_CLOEXEC, 0);
    }
    return open(path.c_str(), O_RDONLY | O_CLOEXEC | extraFlags);
}

void KeepGrantedDescriptor(const std::string& path, int fd) {
    std::lock_guard<std::mutex> lock(theGrantsMutex);
    auto [it, added] = theGrants.emplace(Resolved(path), fd);
    // A second grant for the same resolved path closes the earlier descriptor and keeps the new
    // one.
    if (added) return;
    close(it->second);
    it->second = fd;
}

std::string DiskServiceObjectPath(const std::string& kernelName) {
    std::string object = "/org/freedesktop/UDisks2/block_devices/";
    for (unsigned char c : kernelName) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            object += static_cast<char>(c);
        } else {
            char escaped[4];
            // Example: "dm-0" keeps 'd', 'm' and '0', and '-' (0x2d) becomes "_2d"; the 4-byte
            // buffer holds '_', two hex digits and the terminator.
            std::snprintf(escaped, sizeof escaped, "_%02x", c);
            object += escaped;
        }
    }
    return object;
}

AccessGrant AskDiskServiceForReading(const std::string& path) {
    AccessGrant grant;
    std::string device = Resolved(path);
    // Rejects anything that does not resolve under /dev, and "/dev/" itself, without touching the
    // bus.
    if (device.compare(0, 5, "/dev/") != 0 || device.size() == 5) {
        grant.serviceMissing = true;
        grant.why = "not a device node";
        return grant;
    }
    sd_bus* bus = nullptr;
    if (sd_bus_open_system(&bus) < 0) {
        grant.serviceMissing = true;
        grant.why = "the system bus cannot be reached";
        return grant;
    }
    // Lets the service start polkit's password prompt instead of refusing the call outright.
    sd_bus_set_allow_interactive_authorization(bus, 1);
    // The kernel name is the last component of the resolved path, e.g. /dev/sdb gives sdb.
    int fd = CallOpenDevice(bus, DiskServiceObjectPath(device.substr(device.find_last_of('/') + 1)), grant);
    sd_bus_flush_close_unref(bus);
    if (fd < 0) return grant;
    KeepGrantedDescriptor(device, fd);
    grant.granted = true;
    return grant;
}

std::vector<std::string> ReadAccessAdvice(const std::string& path, const std::string& ownerGroup) {
    std::vector<std::string> advice;
    // Group advice is offered only for a named group other than root. Example: "disk" gives two
    // lines; an empty group gives only "Image it first: ...".
    bool joinable = !ownerGroup.empty() && ownerGroup != "root";
    if (joinable)
        advice.push_back("To read it, join the group \"" + ownerGroup + "\": sudo usermod -aG " + ownerGroup +
                         " $USER, then log in again");
    advice.push_back(std::string(joinable ? "Or image it first" : "Image it first") + ": sudo vornix-cli image " +
                     path + " --dest FOLDER/Image.img");
    return advice;
}

}  // namespace platform
