// The FAT quick scan over a volume that is the fuzzer's input, as Step 2 and
// Step 3 run it: the boot sector validated by each FAT rule in turn, the job
// geometry copied to the worker, then the walk from the root down. The job's
// range ends at the input's end.
#include "fat/fat_quick_scan.h"
#include "fat/fat_volume.h"
#include "fuzz_medium.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (const char* fileSystem : {"FAT12", "FAT16", "FAT32"}) {
        fuzz::Medium& medium = fuzz::Medium::Load(data, size);
        theJob.fileSystemName = fileSystem;
        theJob.rangeEnd = medium.Sectors();
        SectorSource& source = medium.Source(theJob.rangeEnd);
        if (ValidateFatBootSector(source, fileSystem, 0) != 1) continue;
        theJob.workerGeometry = theJob.jobGeometry;
        theJob.workerGeometry.fileSystemName = fileSystem;
        FoundItemStore store;
        ScanProgress progress;
        RunFatQuickScan(source, store, progress);
        FUZZ_CHECK(store.folderCount == static_cast<int32_t>(store.Folders().size()));
    }
    return 0;
}
