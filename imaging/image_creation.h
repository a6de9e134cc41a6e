#pragma once
// Step 2(b) of Disk Imaging without its window: the disks the copy may go
// onto, what is shown of each, and Next's checks for a disk or for image
// files. An image set is raw sectors from the range's first on, in
// P-less-".img" + N + ".img" files (Image0.img, Image1.img ... with
// Multifile, a new part every 1,331,200 sectors).
#include <string>
#include <vector>

struct DestinationDisk {
    int number = 0;
    std::string name;  // "Disk" + number
    std::string model, heads, sectorsPerTrack, sizeText;  // "N MB"
    uint64_t sizeBytes = 0;
};

// Every listed disk but the job's source, in order.
std::vector<DestinationDisk> DestinationDisks();
// The path Browse makes of a folder: folder + "/Image.img".
std::string BrowsedImagePath(const std::string& folder);

// Next with a disk: the size check, the report lines, the mount check, the
// job's imaging fields and the consent question (unless the user consented
// beforehand). True when the copy may start.
bool ImageToDiskNext(const DestinationDisk& disk, bool askConsent = true);
// An image at `path` with its rescue map beside it, which the imaging can
// take up where the map says.
struct ResumableImage {
    bool mapThere = false;
    std::string refusal;     // why the map does not fit the job's range; empty when it does
    bool multifile = false;  // the set has a second part
    uint64_t finishedBytes = 0;
};
ResumableImage InspectResumableImage(const std::string& path);

// Next with image files at `path`: the folder and free-space checks, the
// job's fields and the report lines. True when the copy may start. With
// `resume` an image and map already there are taken up (the set keeps its
// own Multifile); without, a map there goes and the image starts afresh.
bool ImageToFilesNext(const std::string& path, bool multifile, bool resume);

// The first mount point of the device at `path` or of one of its
// partitions; empty when none is mounted.
std::string MountPointOn(const std::string& path);
