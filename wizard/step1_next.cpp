/*
 * Turns a Step 1 choice into job settings: TextsOf picks the texts of each kind, EnterStep1
 * applies the window title and active step, and Step1Next checks the item named in
 * theJob.sourceName before committing it. Step1Next runs its checks in order (missing choice,
 * sector size, then read access) and stops at the first one that yields a message. Only after all
 * of them pass does it write the Activity Report block, set the job mode and call SetSourceDevice.
 * DevicePathOfSource serves the access check and outside callers, resolving an item text to the
 * device listed now.
 */
#include "wizard/step1_next.h"

#include "app/prompt.h"
#include "app/recovery_job.h"
#include "app/report.h"
#include "platform/device_access.h"
#include "platform/device_paths.h"
#include "platform/disk_probe.h"
#include "sectors/geometry_cache.h"
#include "sectors/sector_source.h"

#include <cerrno>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

namespace {

// Fields in order: title suffix, instruction, report line, active step, and whether the tree
// offers "Select Image"; only the two scans have image items.
const Step1Texts kQuick{" - Quick Scan",
                        "Select  Disk/ Image  (created by image recovery option),  from  which you want  to recover "
                        "your data,  click  Next  to proceed to Step 2.",
                        "Step 1 : Quick Scan", 1, true};
// Reuses kQuick's instruction; kQuick is defined earlier in this unit, so it is initialised first.
const Step1Texts kExhaustive{" - Exhaustive Scan", kQuick.instruction, "Step 1 : Exhaustive Scan", 1, true};
const Step1Texts kImaging{" - Disk Imaging",
                          "Select Disk, from which you want to recover your  data  by  taking image, click Next to "
                          "proceed to Step 2.",
                          "Step 1 : Disk Imaging", 6, false};
const Step1Texts kRaw{" - Raw Recovery",
                      "Select Disk, from which you want to recover your data, click Next to proceed to Step 2.",
                      "Step 1 : Raw Recovery", 9, false};

// The message for a missing choice, or nullptr when there is a choice.
const char* MissingChoiceMessage(const Step1Texts& texts) {
    // The placeholder texts of the tree's fixed items count as no choice, and an empty name is
    // reported like the logical-drive placeholder.
    const std::string& name = theJob.sourceName;
    if (name.empty() || name == "Select Logical Drive") return "Select Logical Drive";
    if (name == "Select Disk") return "Select Hard Disk";
    // "Select Image" counts as missing only for kinds whose tree lists images, that is the two
    // scans.
    if (texts.imageItems && name == "Select Image") return "Select Image";
    return nullptr;
}

// A disk of other than 512-byte sectors cannot be read sector by sector here.
std::string SectorSizeRefusalOfChoice() {
    const std::string& name = theJob.sourceName;
    // Only disk items are probed; drive items and images give an empty string, meaning no refusal,
    // and so does a disk whose device path is empty because it is no longer listed.
    if (strncasecmp(name.c_str(), "Disk", 4) != 0) return {};
    std::string path = ReadDeviceInfo(DiskNumberOfName(name)).displayDevice;
    return path.empty() ? std::string() : platform::SectorSizeRefusal(platform::ProbeDisk(path));
}

}  // namespace

std::string DevicePathOfSource(const std::string& name) {
    if (strncasecmp(name.c_str(), "Disk", 4) == 0) return ReadDeviceInfo(DiskNumberOfName(name)).displayDevice;
    // Drive items end in "(X:)", so the letter sits three from the end: "Data (D:)" has 9
    // characters and index 6 is 'D'. Texts shorter than four cannot hold that and give an empty
    // path.
    if (name.size() < 4) return {};
    char letter = name[name.size() - 3];
    for (const platform::LogicalDrive& drive : platform::ListLogicalDrives())
        if (drive.letter == letter) return drive.path;
    return {};
}

namespace {

// A device the user may not read is asked of the system's disk service
// (which may ask for a password); what to do when it says no or is missing.
std::string AccessRefusalOfChoice() {
    std::string path = DevicePathOfSource(theJob.sourceName);
    if (path.empty()) return {};
    // Opening non-blocking only tests readability, and the descriptor is closed at once. Any
    // failure other than EACCES, such as a missing device, is left to later steps.
    int fd = platform::OpenForReading(path, O_NONBLOCK);
    if (fd >= 0) close(fd);
    if (fd >= 0 || errno != EACCES) return {};
    platform::AccessGrant grant = platform::AskDiskServiceForReading(path);
    if (grant.granted) return {};
    std::string text = "Vornix cannot read " + path + ": permission denied.";
    // When the service is missing there is no reason to quote, so only the path and the advice
    // rows follow.
    if (!grant.serviceMissing) text += " The system did not allow it: " + grant.why;
    for (const std::string& row : platform::ReadAccessAdvice(path, platform::ProbeDisk(path).ownerGroup))
        text += "\n" + row + ".";
    return text;
}

void SetSourceDevice() {
    const std::string& name = theJob.sourceName;
    // Same split as DevicePathOfSource: non-disk items of at least four characters are drives. The
    // other of diskNumber and driveLetter is zeroed so only one identifies the source, and slot 0
    // of DeviceNameTable is rewritten in both branches.
    if (strncasecmp(name.c_str(), "Disk", 4) != 0 && name.size() >= 4) {
        char letter = name[name.size() - 3];
        theJob.driveLetter = letter;
        theJob.diskNumber = 0;
        DeviceNameTable[0] = std::string("\\\\.\\") + letter + ":";
    } else {
        theJob.diskNumber = static_cast<uint16_t>(DiskNumberOfName(name));
        theJob.driveLetter = 0;
        DeviceNameTable[0] = PhysicalDriveName(0);
    }
}

}  // namespace

const Step1Texts& TextsOf(Step1Kind kind) {
    switch (kind) {
        case Step1Kind::QuickScan: return kQuick;
        case Step1Kind::ExhaustiveScan: return kExhaustive;
        case Step1Kind::DiskImaging: return kImaging;
        // RawRecovery falls through to kRaw, which is also returned for any value outside the
        // enum.
        case Step1Kind::RawRecovery: break;
    }
    return kRaw;
}

void EnterStep1(Step1Kind kind) {
    const Step1Texts& texts = TextsOf(kind);
    theJob.windowTitle = theJob.productTitle + texts.titleSuffix;
    theJob.activeStep = texts.activeStep;
}

bool Step1Next(Step1Kind kind, const std::vector<std::string>& panelRows) {
    const Step1Texts& texts = TextsOf(kind);
    // The scan defaults are written before the choice is checked, so they hold even when Next is
    // refused.
    bool scan = kind == Step1Kind::QuickScan || kind == Step1Kind::ExhaustiveScan;
    if (scan) {
        theJob.imagingJob = 0;
        theJob.badSectorAction = kBadSectorRetry;
        theJob.jobMode = kJobScan;
    }
    if (const char* message = MissingChoiceMessage(texts)) {
        ShowMessage(message);
        return false;
    }
    // The sector-size check comes first so that a disk which would be refused anyway never reaches
    // the disk service.
    std::string refusal = SectorSizeRefusalOfChoice();
    if (refusal.empty()) refusal = AccessRefusalOfChoice();  // only then may a password be asked
    if (!refusal.empty()) {
        ShowMessage(refusal);
        return false;
    }
    // The block opens with an empty line, then the kind's report line, a rule, the heading and the
    // panel rows in the order given.
    AppendReportLine(kActivityReport, "");
    AppendReportLine(kActivityReport, texts.reportLine);
    AppendReportLine(kActivityReport, "-------");
    AppendReportLine(kActivityReport, "Device Information : ");
    for (const std::string& row : panelRows) AppendReportLine(kActivityReport, row);
    if (kind == Step1Kind::DiskImaging) {
        theJob.jobMode = kJobImaging;
        theJob.imagingJob = 1;
    } else if (kind == Step1Kind::RawRecovery) {
        theJob.jobMode = kJobRaw;
    }
    // Runs last, after every check has passed, so a refused Next leaves the disk number and drive
    // letter unchanged.
    SetSourceDevice();
    return true;
}
