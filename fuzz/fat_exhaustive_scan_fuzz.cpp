// The FAT exhaustive scan over a volume that is the fuzzer's input, as Step
// 3 runs it for an exhaustive job: the boot sector validated by each FAT
// rule in turn (a refused one leaves the geometry of the input's first
// bytes), the directory search over the whole input, the naming passes.
#include "fat/fat_exhaustive_scan.h"
#include "fat/fat_volume.h"
#include "fuzz_medium.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (const char* fileSystem : {"FAT12", "FAT16", "FAT32"}) {
        fuzz::Medium& medium = fuzz::Medium::Load(data, size);
        theJob.fileSystemName = fileSystem;
        theJob.rangeEnd = medium.Sectors();
        SectorSource& source = medium.Source(theJob.rangeEnd);
        if (ValidateFatBootSector(source, fileSystem, 0) != 1) continue;
        theJob.exhaustiveScan = 1;
        theJob.workerGeometry = theJob.jobGeometry;
        theJob.workerGeometry.fileSystemName = fileSystem;
        FoundItemStore store;
        ScanProgress progress;
        RunFatExhaustiveScan(source, store, progress);
        FUZZ_CHECK(store.folderCount == static_cast<int32_t>(store.Folders().size()));
    }
    return 0;
}
