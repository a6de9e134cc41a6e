/*
 * Turns what Step 2 shows, and what the user picks there, into job state. DiskView, DriveView and
 * PartitionView build the heading, the caption rows and an optional pie chart from the partition
 * table and theJob. Step2Next reads those row values back from a Step2Choice, checks them and
 * fills the job's range and file system. It then writes the Activity Report block, checks the
 * chosen file system's boot sector and says whether Step 2(a) or the scan comes next. ParseSector
 * is the strict number reader that Step 2(a) uses too.
 */
#include "partitions/step2_logic.h"

#include "app/prompt.h"
#include "app/recovery_job.h"
#include "app/report.h"
#include "fat/fat_volume.h"
#include "ntfs/ntfs_boot_sector.h"
#include "sectors/device_enumeration.h"
#include "sectors/geometry_cache.h"
#include "sectors/sector_source.h"

#include <cerrno>
#include <cstdlib>

namespace {

constexpr uint64_t kMiB = 1ull << 20, kGiB = 1ull << 30;

std::string Heading(const std::string& name) { return "You have selected " + name + " with following properties :"; }

PieChart DiskChart(const DiskPartitionTable& table, uint64_t diskBytes) {
    PieChart chart{"Partitions", {}};
    int n = table.count;
    // With one partition or none, or an unknown disk size, the chart is a single full slice.
    if (n <= 1 || diskBytes == 0) {
        chart.slices.push_back({"Partition1", 100});
        return chart;
    }
    int64_t sum = 0;
    // Every partition but the last gets its share of the disk in whole percent, truncated, from
    // 512-byte sectors; the last takes the rest up to 100. Example: 10 GiB and 30 GiB partitions
    // on a 100 GiB disk give 10 and then 90, not 30.
    for (int i = 0; i < n - 1; ++i) {
        const PartitionEntry& e = table.entries[static_cast<size_t>(i)];
        int64_t value = static_cast<int64_t>((e.endSector - e.startSector) * 512 * 100 / diskBytes);
        chart.slices.push_back({"Partition" + std::to_string(i + 1), static_cast<int>(value)});
        sum += value;
    }
    chart.slices.push_back({"Partition" + std::to_string(n), static_cast<int>(sum < 100 ? 100 - sum : sum)});
    return chart;
}

void Report(const std::string& line) { AppendReportLine(kActivityReport, line); }

void WriteReportBlock(const Step2Choice& choice, bool wholeDisk) {
    Report("");
    Report("Step 2 :");
    Report("-------");
    // A drive-letter source is named by its source name, a disk by the label chosen in the tree.
    Report("Selected Information : " + (theJob.driveLetter ? theJob.sourceName : theJob.selectedLabel));
    static const char* const kDisk[] = {"Model Number : ", "Media Type : ", "Disk Size : "};
    static const char* const kPartition[] = {"Partition Type : ", "Partition Size : ", "Start Sector : ",
                                             "End Sector : "};
    // The block has three disk rows or four partition rows; values missing from the choice are
    // written as empty text.
    size_t rows = wholeDisk ? 3 : 4;
    for (size_t i = 0; i < rows; ++i)
        Report(std::string(wholeDisk ? kDisk[i] : kPartition[i]) + (i < choice.values.size() ? choice.values[i] : ""));
    Report(choice.searchExhaustive ? "Search Exhaustive : Checked" : "Search Exhaustive : Not Checked");
}

}  // namespace

bool ParseSector(const std::string& text, uint64_t& value) {
    // strtoull would itself skip leading spaces and accept a sign, turning "-1" into the largest
    // value, so those first characters are refused here.
    if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ') return false;
    errno = 0;
    char* end = nullptr;
    unsigned long long parsed = std::strtoull(text.c_str(), &end, 10);
    // errno catches a number that overflows (ERANGE), and the end pointer catches any trailing
    // character. So "12a" and "99999999999999999999" both fail.
    if (errno != 0 || *end != '\0') return false;
    value = parsed;
    return true;
}

std::string PartitionSizeText(uint64_t startSector, uint64_t endSector) {
    // Sizes are whole units, truncated, from 512-byte sectors: sectors 2048 to 4196352 are 2 GiB
    // and show "2 GB". A size under 1 MiB, or an end not past the start, gives empty text.
    uint64_t bytes = endSector > startSector ? (endSector - startSector) * 512 : 0;
    if (bytes >= kGiB) return std::to_string(bytes / kGiB) + " GB";
    if (bytes >= kMiB) return std::to_string(bytes / kMiB) + " MB";
    return {};
}

Step2View DiskView(const std::string& sourceName, const DiskPartitionTable& table) {
    DeviceInfo info = ReadDeviceInfo(DiskNumberOfName(sourceName));
    Step2View view;
    view.heading = Heading(sourceName);
    view.diskSizeBytes = info.SizeBytes();
    // The size as Step 1 shows it.
    view.rows = {{"Model Number   :", info.model}, {"Media Type       :", info.mediaType},
                 {"Disk Size           :", std::to_string(view.diskSizeBytes / 1048576) + " MB"}};
    view.hasChart = true;
    view.chart = DiskChart(table, view.diskSizeBytes);
    return view;
}

Step2View DriveView(const std::string& sourceName, const DiskPartitionTable& table) {
    const PartitionEntry& first = table.entries[0];
    Step2View view;
    view.heading = Heading(sourceName);
    view.rows = {{"File System   :", theJob.driveFileSystem},
                 {"Capacity      :", FormatDriveSpace(theJob.driveSpace[0])},
                 {"Start Sector     :", std::to_string(first.startSector), true},
                 {"End Sector      :", std::to_string(first.endSector), true}};
    double total = theJob.driveSpace[0];
    view.hasChart = true;
    // Both values are percentages of driveSpace[0]. Used gets 1 added after truncation; free is
    // only truncated. Example: a total of 100 with 33.5 used and 66.5 free gives 34 and 66, and a
    // zero total gives 0 and 0.
    int used = total > 0 ? static_cast<int>(theJob.driveSpace[1] * 100 / total) + 1 : 0;
    int free = total > 0 ? static_cast<int>(theJob.driveSpace[2] * 100 / total) : 0;
    view.chart = PieChart{"", {{"Used Space", used, 1}, {"Free Space", free, 0}}};
    return view;
}

Step2View PartitionView(const std::string& label, const PartitionEntry& entry) {
    Step2View view;
    view.heading = Heading(label);
    view.rows = {{"Partition Type  :", entry.fileSystemName},
                 {"Partition Size   :", PartitionSizeText(entry.startSector, entry.endSector)},
                 {"Start Sector     :", std::to_string(entry.startSector)},
                 {"End Sector      :", std::to_string(entry.endSector)}};
    // A fifth row appears only for an entry with a name, which only GPT entries are given.
    if (!entry.name.empty()) view.rows.push_back({"Partition Name :", entry.name});
    return view;
}

void ResetStep2Fields() {
    theJob.jobDiskNumber = 0;
    theJob.selectedPartition = 0;
    theJob.rangeStart = 0;
    theJob.rangeEnd = 0;
    theJob.fileSystemName.clear();
}

Step2Outcome Step2Next(const Step2Choice& choice) {
    const std::string first = choice.values.empty() ? std::string() : choice.values[0];
    // A first value that names one of the four file systems means partition rows, with Partition
    // Type first. Any other first value, empty included, is taken as the whole disk.
    bool wholeDisk = !(first == "FAT32" || first == "FAT16" || first == "FAT12" || first == "NTFS");
    if (!wholeDisk) {
        uint64_t start = 0, end = 0;
        // Partition rows must hold the start at index 2 and the end at index 3, the order
        // PartitionView uses.
        if (choice.values.size() < 4 || !ParseSector(choice.values[2], start)) {
            ShowMessage("Start sector is not valid");
            return Step2Outcome::Stay;
        }
        if (!ParseSector(choice.values[3], end)) {
            ShowMessage("End sector is not valid");
            return Step2Outcome::Stay;
        }
        theJob.fileSystemName = first;
        theJob.rangeStart = start;
        theJob.rangeEnd = end;
    } else {
        theJob.fileSystemName = "UNKNOWN";
        theJob.rangeEnd = choice.diskSizeBytes / 512;
        // For the whole disk the range ends at the disk's count of 512-byte sectors. Imaging jobs,
        // and image sources searched exhaustively, start at 0. Other jobs need Search Exhaustive
        // or Raw mode and then start at 63; otherwise the user must pick a partition.
        if (theJob.imagingJob || (theJob.sourceIsImage && choice.searchExhaustive)) {
            theJob.rangeStart = 0;
        } else if (!choice.searchExhaustive && theJob.jobMode != kJobRaw) {
            ShowMessage("Select partition type");
            return Step2Outcome::Stay;
        } else {
            theJob.rangeStart = 63;
        }
    }
    // The two ends are compared as signed 64-bit values; an unknown disk size gives rangeEnd 0 and
    // stops here.
    if (static_cast<int64_t>(theJob.rangeEnd) <= static_cast<int64_t>(theJob.rangeStart)) {
        ShowMessage("End sector should be bigger than Start sector");
        return Step2Outcome::Stay;
    }
    // The report block is written only after every check above has passed.
    WriteReportBlock(choice, wholeDisk);

    // The chosen file system's boot sector is checked through the job's medium. The FAT check
    // reads from rangeStart, the NTFS check takes no start, and UNKNOWN checks nothing.
    theJob.jobDiskNumber = theJob.diskNumber;
    const std::string& fs = theJob.fileSystemName;
    SectorSource source(JobMedium());
    if (fs == "FAT32" || fs == "FAT16" || fs == "FAT12")
        ValidateFatBootSector(source, fs, theJob.rangeStart);
    else if (fs == "NTFS")
        ValidateNtfsBootSector(source);

    // Imaging and Raw always go on to Step 2(a). Only the other modes reset the search passes and
    // record whether the exhaustive search is on.
    if (theJob.jobMode == kJobImaging || theJob.jobMode == kJobRaw) return Step2Outcome::PartitionRange;
    theJob.lostFsSearchPasses = 0;
    theJob.lostFsSearch = choice.searchExhaustive ? 1 : 0;
    return choice.searchExhaustive ? Step2Outcome::PartitionRange : Step2Outcome::Scan;
}
