// The search for lost FAT file systems over a disk that is the fuzzer's
// input (the whole of it the range), as FAT16 and as FAT32; then Step 2(c)'s
// completion of every candidate found, which reads the sectors before an
// inferred one's clusters.
#include "fat/lost_fat_search.h"
#include "fuzz_medium.h"
#include "partitions/lost_file_systems.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (const char* fileSystem : {"FAT16", "FAT32"}) {
        fuzz::Medium& medium = fuzz::Medium::Load(data, size);
        theJob.fileSystemName = fileSystem;
        theJob.rangeEnd = medium.Sectors();
        SectorSource& source = medium.Source(theJob.rangeEnd);
        FoundItemStore store;
        ScanProgress progress;
        RunLostFatSearch(source, store, progress);
        FUZZ_CHECK(store.fileSystems.size() == static_cast<size_t>(store.fileSystemsEnumerated));
        for (const DirectoryHit& hit : store.directoryHits)
            FUZZ_CHECK(hit.mark >= -1 && hit.mark <= store.fileSystemsEnumerated);
        for (size_t n = 1; n <= store.fileSystems.size(); ++n) ShowCandidate(source, store, static_cast<int>(n));
    }
    return 0;
}
