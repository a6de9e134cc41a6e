// The NTFS exhaustive scan over a disk that is the fuzzer's input (the whole
// of it the range): as the search for lost volumes, then the transfer of
// every volume it found; and as the scan of one volume of 8 sectors a
// cluster.
#include "fuzz_medium.h"
#include "ntfs/ntfs_exhaustive_scan.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (int search : {1, 0}) {
        fuzz::Medium& medium = fuzz::Medium::Load(data, size);
        theJob.fileSystemName = "NTFS";
        theJob.rangeEnd = medium.Sectors();
        theJob.lostFsSearch = search;
        theJob.workerGeometry.sectorsPerCluster = 8;
        SectorSource& source = medium.Source(theJob.rangeEnd);
        FoundItemStore store;
        ScanProgress progress;
        RunNtfsExhaustiveScan(source, store, progress);
        FUZZ_CHECK(store.fileSystems.size() == static_cast<size_t>(store.fileSystemsEnumerated));
        for (const DirectoryHit& hit : store.directoryHits)
            FUZZ_CHECK(hit.mark >= 1 && hit.mark <= std::max(store.fileSystemsEnumerated, 1));
        for (int n = 1; search && n <= store.fileSystemsEnumerated; ++n) {
            store.currentFileSystem = n;
            RunNtfsTransfer(source, store, progress);
        }
        if (!search || store.fileSystemsEnumerated > 0)
            FUZZ_CHECK(store.directoryHits.empty() && store.mftFileHits.empty());
    }
    return 0;
}
