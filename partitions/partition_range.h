#pragma once
// Step 2(a) without its window: the sector range and file system of the job
// fixed by hand, after Step 2 when "Search Exhaustive" was ticked (and, in
// Raw Recovery and Disk Imaging, always).
#include <string>

struct PartitionRangeView {
    std::string start, end;   // the fields' texts
    int fileSystem = 3;       // the drop-down: 0 FAT16, 1 FAT32, 2 NTFS, 3 UNKNOWN
    bool typedRange = false;  // the job's range was the whole disk
};

// What Step 2(a) shows on opening: the partition Step 2 chose (its table
// entry and the file system of its label), or the job's range for the whole
// disk ("UNKNOWN"), whose label then becomes "File System  - UNKNOWN".
PartitionRangeView OpenPartitionRange();

enum class RangeOutcome { Stay, Search, RawRecovery, DiskImaging };

// Next: the range and file system checked (each refusal with its message)
// and written into the job, the report block, and where the road goes on.
RangeOutcome PartitionRangeNext(const std::string& start, const std::string& end, int fileSystem, bool typedRange);
