/*
 * Records the user's choice of recovery source in theJob and decides which panel follows it. It
 * also opens an image item, either as an image set (a file named Image0.img in any case) or as a
 * raw image file, and builds the panel of an image file's dates. An opened image takes the first
 * free disk number and is registered with a 255-head, 63-sector geometry, so it lists like a disk.
 * OpenImageSet checks the path, then the rescue map, then the disk number, and changes the job's
 * image fields only after all three pass.
 */
#include "sectors/source_tree.h"

#include "app/prompt.h"
#include "app/recovery_job.h"
#include "platform/device_paths.h"
#include "platform/folders.h"
#include "sectors/geometry_cache.h"
#include "sectors/image_set.h"
#include "sectors/sector_source.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>

const char kMyComputerItem[] = "My Computer";
const char kSelectDriveItem[] = "Select Logical Drive";
const char kSelectDiskItem[] = "Select Disk";
const char kSelectImageItem[] = "Select Image";

namespace {

const char kImageSetFile[] = "Image0.img";

bool EndsWithNoCase(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && strcasecmp(text.c_str() + text.size() - end.size(), end.c_str()) == 0;
}

// The panel for an item whose choice is recorded in sourceName.
SourcePanelChoice PanelFor(SourceItemKind kind, const std::string& text) {
    // A drive shows its own text. The placeholder entries give an empty panel, and a disk or image
    // shows the device numbered from sourceName.
    if (kind == SourceItemKind::Drive) return {SourcePanelChoice::Drive, 0, text};
    if (theJob.sourceName == kSelectDiskItem || theJob.sourceName == kSelectDriveItem)
        return {SourcePanelChoice::Empty, 0, {}};
    if (kind == SourceItemKind::Disk || kind == SourceItemKind::Image)
        return {SourcePanelChoice::Device, DiskNumberOfName(theJob.sourceName), {}};
    return {};
}

// The disk number an opened image takes: the first without a present disk.
// 0 and a message when every number is taken.
bool FreeDiskNumber(int& number) {
    number = FirstFreeDiskNumber();
    if (number >= 0 && number < kDeviceNameCount) return true;
    ShowMessage("No disk number is free for the image: " + std::to_string(kDeviceNameCount) +
                " disks are listed already.");
    // Clearing sourceName keeps a refused image from staying recorded as the choice.
    theJob.sourceName.clear();
    return false;
}

// Gives an opened image disk number k and writes its geometry.
void RegisterImageDisk(int k, const std::string& model, uint64_t totalBytes) {
    DeviceInfo info;
    info.number = k;
    // 16065 is 255 heads × 63 sectors. For example, 8,225,280 bytes is 16065 sectors, so 1
    // cylinder, and any partial cylinder is dropped.
    info.cylinders = std::to_string(totalBytes / 512 / 16065);
    info.heads = "255";
    info.sectorsPerTrack = "63";
    info.mediaType = "Image";
    info.model = model;
    info.size = std::to_string(totalBytes);
    WriteDeviceInfo(info);
    theJob.sourceName = DiskValueName(k);
}

// Image file names are matched without regard to case.
bool ExistsNoCase(const std::string& path) {
    size_t slash = path.rfind('/');
    // With no slash, npos + 1 wraps to 0, so the whole path is the name, looked up in ".".
    std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    return platform::FindFileNoCase(folder, path.substr(slash + 1)).has_value();
}

bool ImagePathMissing(const std::string& path) {
    if (ExistsNoCase(path)) return false;
    ShowMessage("Image path not found. Please specify image path.");
    theJob.sourceName.clear();
    return true;
}

}  // namespace

SourcePanelChoice PickSourceItem(SourceItemKind kind, const std::string& text, bool scanRole) {
    // My Computer or an empty text keeps the earlier sourceName. sourceIsImage is reset on every
    // pick, and only a successful image open sets it again.
    if (kind != SourceItemKind::MyComputer && !text.empty()) theJob.sourceName = text;
    theJob.sourceIsImage = 0;
    if (scanRole && kind == SourceItemKind::Image && !OpenImageItem(theJob.sourceName))
        return {SourcePanelChoice::Failed, 0, {}};
    return PanelFor(kind, text);
}

SourcePanelChoice StepSourceItem(SourceItemKind kind, const std::string& text) {
    if (kind == SourceItemKind::MyComputer) return {};
    theJob.sourceName = text;
    // Only an image set read as a source sets it; any other choice ends that.
    if (kind != SourceItemKind::Image) theJob.sourceIsImage = 0;
    // An image is only named here and not opened, and sourceIsImage keeps its value.
    if (kind == SourceItemKind::Image) return {SourcePanelChoice::ImageFile, 0, text};
    return PanelFor(kind, text);
}

std::string ImageSetItemText(const std::string& folder) { return platform::JoinPath(folder, kImageSetFile); }

bool OpenImageSet(const std::string& itemText) {
    if (ImagePathMissing(itemText)) return false;
    // Strips the 10 characters of "Image0.img" and keeps the trailing separator.
    std::string folder = itemText.substr(0, itemText.size() - (sizeof kImageSetFile - 1));
    // A map that does not fit the set would read the wrong sectors as unreadable.
    std::string mapError;
    // nullptr with an empty error means there is no map, and the set opens without one. Only a map
    // that was found but refused stops it.
    if (!ImageSetMap(folder, mapError) && !mapError.empty()) {
        ShowMessage("The rescue map beside the image set does not fit it: " + mapError);
        return false;
    }
    theJob.imageFolder = folder;
    int number = 0;
    if (!FreeDiskNumber(number)) return false;
    ImageSetInfo set = InspectImageSet(theJob.imageFolder);
    theJob.imageMultiPart = set.multiPart;
    theJob.sourceIsImage = 1;
    RegisterImageDisk(number, itemText, set.totalBytes);
    return true;
}

bool OpenRawImageFile(const std::string& path) {
    int number = 0;
    if (ImagePathMissing(path) || !FreeDiskNumber(number)) return false;
    // A raw file is read through the disk registered for it, not as an image set.
    theJob.sourceIsImage = 0;
    platform::SetOpenedImageDisk(number, path);
    // A size that cannot be read registers as 0 bytes and 0 cylinders.
    RegisterImageDisk(number, path, platform::FileSize(path).value_or(0));
    return true;
}

bool OpenImageItem(const std::string& path) {
    // A name counts as a set only when it is exactly Image0.img or follows a '/'.
    // "/x/MyImage0.img" opens as a raw file.
    return EndsWithNoCase(path, kImageSetFile) && (path.size() == 10 || path[path.size() - 11] == '/')
               ? OpenImageSet(path)
               : OpenRawImageFile(path);
}

InfoPanel ImageFileInfoPanel(const std::string& path) {
    static const char* const kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    static const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                          "July",    "August",   "September", "October", "November", "December"};
    InfoPanel panel{PanelTitle("Image File Information"), {}};
    struct statx st {};
    // When statx fails, the panel keeps its title and has no rows.
    if (statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_ATIME | STATX_MTIME, &st) != 0) return panel;
    // Each row shows the label, weekday, month name, day and four-digit year in local time,
    // without the time of day.
    auto row = [&](const char* label, int64_t seconds) {
        time_t when = static_cast<time_t>(seconds);
        std::tm tm{};
        localtime_r(&when, &tm);
        char text[96];
        std::snprintf(text, sizeof text, "%s : %s, %s %d, %d", label, kDays[tm.tm_wday], kMonths[tm.tm_mon],
                      tm.tm_mday, tm.tm_year + 1900);
        panel.rows.push_back(text);
    };
    // A file system that keeps no birth time: the time of the last status change instead.
    row("Created", (st.stx_mask & STATX_BTIME) ? st.stx_btime.tv_sec : st.stx_ctime.tv_sec);
    row("Accessed", st.stx_atime.tv_sec);
    row("Modified", st.stx_mtime.tv_sec);
    return panel;
}
