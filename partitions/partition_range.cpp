/*
 * Turns the job state that Step 2 left into the fields of Step 2(a), and checks what the user
 * sends back. OpenPartitionRange reads theJob and theDiskPartitions to prefill the range and the
 * file-system index. PartitionRangeNext parses the edited texts and writes them into theJob as it
 * goes. It then appends the Activity Report block and picks the next step from the job mode.
 * kFileSystems keeps the drop-down's item order, so an index passes between the two unchanged.
 */
#include "partitions/partition_range.h"

#include "app/prompt.h"
#include "app/recovery_job.h"
#include "app/report.h"
#include "partitions/partition_table.h"
#include "partitions/step2_logic.h"
#include "sectors/geometry_cache.h"

#include <cstdlib>

namespace {

// Index 3, "UNKNOWN", is only the fallback of IndexOf; PartitionRangeNext never writes it into the
// job.
const char* const kFileSystems[] = {"FAT16", "FAT32", "NTFS", "UNKNOWN"};

// The decimal number at `at` of `text` (0 when there is none).
unsigned NumberAt(const std::string& text, size_t at) {
    // Digits are read until a non-digit or the end of the text. Once the value reaches 100000, no
    // further digit is added, which keeps it from overflowing. Example: at 12 of "Partition - 12 (
    // NTFS )" this gives 12.
    unsigned number = 0;
    for (size_t i = at; i < text.size() && text[i] >= '0' && text[i] <= '9' && number < 100000; ++i)
        number = number * 10 + unsigned(text[i] - '0');
    return number;
}

int IndexOf(const std::string& fileSystem) {
    for (int i = 0; i < 3; ++i)
        if (fileSystem == kFileSystems[i]) return i;
    // Any other text, the empty string included, maps to UNKNOWN.
    return 3;
}

// "Partition - 2 ( FAT32 )": the word after "(" and the space after it.
std::string LabelFileSystem(const std::string& label) {
    size_t open = label.find('(');
    if (open == std::string::npos) return {};
    size_t from = label.find(' ', open);
    if (from == std::string::npos) return {};
    // Example: in "Partition - 2 ( FAT32 )" the word starts after the space that follows '(' and
    // runs to the next space, giving "FAT32". Without a later space, the rest of the label is
    // taken.
    size_t to = label.find(' ', from + 1);
    return label.substr(from + 1, to == std::string::npos ? std::string::npos : to - from - 1);
}
}  // namespace

PartitionRangeView OpenPartitionRange() {
    PartitionRangeView view;
    if (theJob.fileSystemName == "UNKNOWN") {
        view.typedRange = true;
        view.start = std::to_string(theJob.rangeStart);
        view.end = std::to_string(theJob.rangeEnd);
        theJob.selectedLabel = "File System  - " + theJob.fileSystemName;
        return view;
    }
    // A drive-letter source always reads entry 1 of table 0. Otherwise the disk number is the
    // digits at 4 of the source name. The partition number is the digits at 12 of the label, where
    // PartitionLabel puts them: "Partition - 2 ( FAT32 )" gives 2, so entries[1].
    unsigned disk = theJob.driveLetter ? 0 : NumberAt(theJob.sourceName, 4);
    unsigned number = theJob.driveLetter ? 1 : NumberAt(theJob.selectedLabel, 12);
    const DiskPartitionTable& table = theDiskPartitions[disk % kMaxPartitions];
    // A number of 0 (no digits) or one above 26 leaves start and end empty.
    if (number >= 1 && number <= kMaxPartitions) {
        const PartitionEntry& entry = table.entries[number - 1];
        view.start = std::to_string(entry.startSector);
        view.end = std::to_string(entry.endSector);
    }
    view.fileSystem = IndexOf(theJob.driveLetter ? theJob.fileSystemName : LabelFileSystem(theJob.selectedLabel));
    return view;
}

RangeOutcome PartitionRangeNext(const std::string& start, const std::string& end, int fileSystem, bool typedRange) {
    uint64_t first = 0, last = 0;
    if (!ParseSector(start, first)) {
        ShowMessage("Start sector is not valid.");
        return RangeOutcome::Stay;
    }
    // Each value is stored as soon as it parses. A refusal further on therefore still leaves
    // rangeStart, and after the next check rangeEnd, changed in the job.
    theJob.rangeStart = first;
    bool raw = theJob.jobMode == kJobRaw || theJob.jobMode == kJobRawChosen, imaging = theJob.jobMode == kJobImaging || theJob.imagingJob;
    if (!ParseSector(end, last)) {
        ShowMessage("End sector is not valid.");
        return RangeOutcome::Stay;
    }
    theJob.rangeEnd = last;
    if (first >= last) {
        ShowMessage("End sector should be bigger than start sector.");
        return RangeOutcome::Stay;
    }
    // Nothing past the disk can be read: a range beyond it would only meet
    // unreadable sectors.
    uint64_t sectors = theJob.driveLetter ? 0 : ReadDeviceInfo(DiskNumberOfName(theJob.sourceName)).SizeBytes() / 512;
    // Drive-letter sources give 0 sectors and skip this check. Example: a 1 GiB disk has 2097152
    // sectors, so End may be 2097152 but not 2097153.
    if (sectors != 0 && last > sectors) {
        ShowMessage("The disk has " + std::to_string(sectors) + " sectors: the End sector can be " +
                    std::to_string(sectors) + " at most.");
        return RangeOutcome::Stay;
    }
    // An index outside 0..2 (UNKNOWN, or -1 with nothing chosen) is refused, except in Raw
    // Recovery and Disk Imaging. There the job keeps the file-system name it had before.
    if (fileSystem >= 0 && fileSystem < 3) theJob.fileSystemName = kFileSystems[fileSystem];
    else if (!raw && !imaging) {
        ShowMessage("Select partition type.");
        return RangeOutcome::Stay;
    }
    // A range that opened as the whole disk gets a label in the partition form, built from the
    // file system just chosen.
    if (typedRange) theJob.selectedLabel = "Partition - 1 (" + theJob.fileSystemName + " )";
    theJob.lostFsSearchPasses = 0;
    for (const std::string& line : {std::string(), std::string("Step 2 (a) :"), std::string("-------"),
                                    std::string("Partition Range Information : "), "Starting Range : " + start,
                                    "Ending Range : " + end, "File System : " + theJob.fileSystemName})
        AppendReportLine(kActivityReport, line);
    // Raw is tested before imaging, so a job that is both goes to Raw Recovery.
    if (raw) return RangeOutcome::RawRecovery;
    if (imaging) return RangeOutcome::DiskImaging;
    return RangeOutcome::Search;
}
