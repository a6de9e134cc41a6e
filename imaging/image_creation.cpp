/*
 * Holds the checks behind Step 2(b)'s Next, apart from any window. It lists the disks that may
 * take the copy, checks a chosen disk for size and mounts, and checks an image path for its name,
 * folder, free space and any rescue map already beside it. Both Next paths write a heading and
 * detail lines to the activity report and set the job's imaging fields that the copy reads later.
 * Devices are compared through their whole-disk names, so a partition counts as its disk.
 * InspectResumableImage serves both ImageToFilesNext and the dialog's Resume box.
 */
#include "imaging/image_creation.h"

#include "app/prompt.h"
#include "app/recovery_job.h"
#include "app/report.h"
#include "imaging/image_set_rescue.h"
#include "imaging/imaging_worker.h"
#include "platform/device_paths.h"
#include "platform/folders.h"
#include "platform/free_space.h"
#include "sectors/geometry_cache.h"
#include "sectors/sector_source.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <fstream>
#include <sstream>
#include <strings.h>
#include <unistd.h>

namespace {

void Report(const std::string& line) { AppendReportLine(kActivityReport, line); }

// The range is in sectors, so the size is the sector count times kSectorSize.
uint64_t JobBytes() { return (theJob.rangeEnd - theJob.rangeStart) * kSectorSize; }

// A mount table field with its octal escapes (\040 for a space) undone.
std::string Unescape(const std::string& field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        // Only a backslash with three characters after it is decoded; strtol reads them as octal,
        // so \040 gives 32, a space. A backslash nearer the end is copied as it stands.
        if (field[i] == '\\' && i + 3 < field.size()) {
            out += static_cast<char>(std::strtol(field.substr(i + 1, 3).c_str(), nullptr, 8));
            // With the loop's ++i this steps past the backslash and all three digits.
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

// The disk the job reads from (the disk of a drive letter's partition too).
std::string SourceDisk() {
    // An image source lies on no disk, so there is nothing to leave out of the list.
    if (theJob.sourceIsImage) return {};
    // A drive letter is named as its volume device and a disk number through PhysicalDriveName.
    // Either name is resolved, then reduced to its whole disk.
    std::string name = theJob.driveLetter ? std::string("\\\\.\\") + theJob.driveLetter + ":"
                                          : PhysicalDriveName(theJob.diskNumber);
    std::optional<std::string> path = platform::ResolveDeviceName(name);
    return path ? platform::WholeDiskOf(*path) : std::string();
}

}  // namespace

std::vector<DestinationDisk> DestinationDisks() {
    std::vector<DestinationDisk> disks;
    std::vector<std::string> listed = platform::ListDisks();
    std::string source = SourceDisk();
    for (size_t n = 0; n < listed.size(); ++n) {
        DestinationDisk d;
        // The number is the disk's place in ListDisks' order; ReadDeviceInfo is asked by that
        // number.
        d.number = static_cast<int>(n);
        d.name = "Disk" + std::to_string(n);
        // Never the disk read from, under whatever name.
        if (d.name == theJob.sourceName || platform::WholeDiskOf(listed[n]) == source) continue;
        DeviceInfo info = ReadDeviceInfo(d.number);
        d.model = info.model;
        d.heads = info.heads;
        d.sectorsPerTrack = info.sectorsPerTrack;
        d.sizeBytes = info.SizeBytes();
        // Whole MiB, rounded down: 1,500,000,000 bytes shows as "1430 MB".
        d.sizeText = std::to_string(d.sizeBytes / 1048576) + " MB";
        disks.push_back(d);
    }
    return disks;
}

std::string BrowsedImagePath(const std::string& folder) {
    // An empty or one-character folder takes no extra slash: "/" gives "/Image.img" and "/mnt/x"
    // gives "/mnt/x/Image.img".
    return folder.size() <= 1 || folder.back() == '/' ? folder + "Image.img" : folder + "/Image.img";
}

std::string MountPointOn(const std::string& path) {
    std::string disk = platform::WholeDiskOf(path);
    // Each line of the mount table starts with the device and the mount point, split by
    // whitespace. That is why both fields arrive with their spaces escaped.
    std::ifstream mounts("/proc/self/mounts");
    for (std::string line; std::getline(mounts, line);) {
        std::istringstream fields(line);
        std::string device, point;
        fields >> device >> point;
        device = Unescape(device);
        // The disk itself, or one of its partitions.
        if (!device.empty() && device[0] == '/' && platform::WholeDiskOf(device) == disk) return Unescape(point);
    }
    return {};
}

bool ImageToDiskNext(const DestinationDisk& disk, bool askConsent) {
    for (const char* line : {"", "Step 2 (b):", "-------"}) Report(line);
    // The job must be strictly smaller than the disk, so a disk of exactly the range's size is
    // refused.
    if (JobBytes() >= disk.sizeBytes) {
        ShowMessage("Insufficient free space on target. Please change target drive.");
        return false;
    }
    for (const std::string& line :
         {std::string("Image Creation Type : Disk"), "Destination Disk : " + disk.name, "Model Number : " + disk.model,
          "Total Heads : " + disk.heads, "Sector Per Cluster : " + disk.sectorsPerTrack, "Disk Size : " + disk.sizeText})
        Report(line);
    // A disk in use is never written: the running system may live on it.
    std::string devicePath = platform::ResolveDeviceName(PhysicalDriveName(disk.number)).value_or("");
    // When the device path cannot be resolved, the mount check is skipped.
    std::string mounted = devicePath.empty() ? std::string() : MountPointOn(devicePath);
    if (!mounted.empty()) {
        ShowMessage(disk.name + " is in use: " + mounted + " is mounted from it. Unmount it, or choose another disk.");
        return false;
    }
    // These fields are set before the question, so they stay set even when the user declines.
    theJob.imagingToDisk = 1;
    theJob.imagingTargetDisk = disk.number;
    theJob.imagingTargetText = disk.name + " - " + disk.model;
    return !askConsent || CurrentPrompt().AskRiskyQuestion("All data will be lost in Target Disk -\r\n" + disk.name + " - " + disk.model +
                       "\r\n\r\nAre you sure you want to continue ?\r\n");
}

ResumableImage InspectResumableImage(const std::string& path) {
    ResumableImage image;
    std::string mapPath = ImageMapFile(path);
    image.mapThere = platform::FileExists(mapPath);
    // Without a map, every other field keeps its default.
    if (!image.mapThere) return image;
    RescueMap map(JobBytes());
    std::string error;
    // The map is checked against the job's byte count; the refusal names only the map's file name,
    // not its folder.
    if (!map.Load(mapPath, JobBytes(), error))
        image.refusal = "The map " + mapPath.substr(mapPath.rfind('/') + 1) +
                        " beside this image does not belong to this source range: " + error;
    // A set is taken as Multifile when its part 1 exists.
    image.multifile = platform::FileExists(ImagePartFile(path, 1));
    // This is read even when the map was refused; callers check refusal first.
    image.finishedBytes = map.Bytes(BlockStatus::Finished);
    return image;
}

bool ImageToFilesNext(const std::string& given, bool multifile, bool resume) {
    for (const char* line : {"", "Step 2 (b):", "-------"}) Report(line);
    // A folder given whole takes the set's usual first name.
    std::string path = platform::FolderExists(given) ? BrowsedImagePath(given) : given;
    theJob.imagingToDisk = 0;
    theJob.imagingPath = path;
    size_t slash = path.rfind('/');
    // The folder keeps its trailing slash; a bare name uses the current folder ".".
    std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
    std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    // The name must be longer than ".img" and end in it, in any letter case: "a.IMG" passes, while
    // ".img" alone fails.
    if (name.size() <= 4 || strcasecmp(name.c_str() + name.size() - 4, ".img") != 0) {
        // The parts are named after it, less ".img": nothing else may be cut.
        ShowMessage("The image's file name must end in .img (Image.img, for example).");
        return false;
    }
    if (!platform::FolderExists(folder)) {
        ShowMessage("Destination path does not exist. Please select other.");
        return false;
    }
    ResumableImage earlier = InspectResumableImage(path);
    // Resume only counts when a map is really there.
    resume = resume && earlier.mapThere;
    if (resume && !earlier.refusal.empty()) {
        ShowMessage(earlier.refusal);
        return false;
    }
    // A 10 GB job with 4 GB already finished needs 6 GB free. min keeps the subtraction from going
    // below zero. A free space equal to the need is still refused.
    uint64_t needed = JobBytes() - (resume ? std::min(earlier.finishedBytes, JobBytes()) : 0);
    if (needed >= platform::SpaceForPath(folder).freeBytes) {
        ShowMessage("Insufficient free space on target. Please change target drive.");
        return false;
    }
    // A resumed set keeps the layout it was made with, whatever the caller asked.
    if (resume) multifile = earlier.multifile;
    else if (earlier.mapThere) unlink(ImageMapFile(path).c_str());  // the image starts afresh
    theJob.imagingMultifile = multifile ? 1 : 0;
    for (const std::string& line : {std::string("Image Creation Type : Image"), "Destination Image : " + path,
                                    std::string("Multifile : ") + (multifile ? "Checked" : "Not Checked")})
        Report(line);
    // Logged only when resuming, after the usual three lines.
    if (resume) Report("Resumed from : " + ImageMapFile(path));
    return true;
}
