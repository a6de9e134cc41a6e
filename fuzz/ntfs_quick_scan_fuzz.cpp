// The NTFS quick scan over a volume that is the fuzzer's input, as Step 2 and
// Step 3 run it: the boot sector validated (the job's range ends with the
// input, so the backup is its last sector), the $MFT extent table built,
// then every record along it.
#include "fuzz_medium.h"
#include "ntfs/ntfs_boot_sector.h"
#include "ntfs/ntfs_quick_scan.h"
#include "ntfs/ntfs_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Medium& medium = fuzz::Medium::Load(data, size);
    theJob.fileSystemName = "NTFS";
    theJob.rangeStart = 0;
    theJob.rangeEnd = medium.Sectors();
    SectorSource& source = medium.Source(theJob.rangeEnd);
    if (!ValidateNtfsBootSector(source)) return 0;
    theJob.workerGeometry = theJob.jobGeometry;
    theJob.workerGeometry.fileSystemName = "NTFS";
    const VolumeGeometry& g = theJob.workerGeometry;
    BuildMftExtentTable(source, g.cluster0Sector, g.mftSector, g.sectorsPerCluster);
    FoundItemStore store;
    ScanProgress progress;
    RunNtfsQuickScan(source, store, progress);
    FUZZ_CHECK(store.folderCount == static_cast<int32_t>(store.Folders().size()));
    return 0;
}
