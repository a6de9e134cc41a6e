#include "cli/source_option.h"

#include "app/recovery_job.h"
#include "platform/device_access.h"
#include "platform/device_paths.h"
#include "platform/disk_probe.h"
#include "platform/folders.h"
#include "sectors/image_set.h"
#include "sectors/sector_source.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

uint64_t theSourceSectors = 0;

bool OpenImageFolder(const std::string& folder, std::string& error) {
    ImageSetInfo info = InspectImageSet(folder);
    if (info.parts == 0) {
        error = folder + ": the folder holds no image set (Image0.img or image0.img, image1.img ...)";
        return false;
    }
    std::string mapError;  // a set read with a map that does not fit it would read wrong sectors as bad
    if (!ImageSetMap(folder, mapError) && !mapError.empty()) {
        error = "the rescue map beside the image set does not fit it: " + mapError;
        return false;
    }
    theJob.sourceIsImage = 1;
    theJob.imageFolder = platform::JoinPath(folder, "");
    theJob.imageMultiPart = info.multiPart;
    theSourceSectors = info.totalBytes / kSectorSize;
    return true;
}

// Opens the source for reading once; a disk the user may not read is asked
// of the system's disk service, and without it the error says what to do.
bool Readable(const std::string& source, const struct stat& st, std::string& error) {
    int fd = platform::OpenForReading(source);
    int code = errno;
    if (fd < 0 && code == EACCES && S_ISBLK(st.st_mode)) {
        platform::AccessGrant grant = platform::AskDiskServiceForReading(source);
        if (grant.granted) fd = platform::OpenForReading(source);
        if (fd < 0) {
            error = source + ": " + std::strerror(code) + " (the disk service: " + grant.why + ")";
            group* owner = getgrgid(st.st_gid);
            for (const std::string& row : platform::ReadAccessAdvice(source, owner ? owner->gr_name : ""))
                error += "\n  " + row;
            return false;
        }
    }
    if (fd < 0) {
        error = source + ": " + std::strerror(code);
        return false;
    }
    close(fd);
    return true;
}

}  // namespace

bool OpenSource(const std::string& source, std::string& error) {
    struct stat st {};
    if (stat(source.c_str(), &st) != 0) {
        error = source + ": " + std::strerror(errno);
        return false;
    }
    if (S_ISDIR(st.st_mode)) return OpenImageFolder(source, error);

    if (!Readable(source, st, error)) return false;
    platform::DiskFacts facts = platform::ProbeDisk(source);
    if (std::string refusal = platform::SectorSizeRefusal(facts); !refusal.empty()) {
        error = source + ": " + refusal;
        return false;
    }
    theJob.diskModel = facts.model;  // what a scan log names its disk by
    theSourceSectors = facts.sizeBytes / kSectorSize;
    platform::SetDiskListOverride(std::vector<std::string>{source});
    theJob.sourceIsImage = 0;
    theJob.diskNumber = 0;
    DeviceNameTable[0] = PhysicalDriveName(0);
    return true;
}

uint64_t SourceSectors() { return theSourceSectors; }
