// NTFS run lists. First the fuzzer's input as the mapping pairs of one
// attribute, from its first byte. Then the input as a volume (8 sectors a
// cluster) whose sectors 0-1 hold a FILE record: the $MFT extent table is
// built from it, and the run list of its $DATA with the extension records its
// attribute list (resident or not) names, found through that table.
#include "fuzz_medium.h"
#include "ntfs/ntfs_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> attribute(data, data + size);
    RunTable runs;
    DecodeMappingPairs(attribute.data(), attribute.size(), 0, 0, 8, runs);
    DecodeMappingPairs(attribute.data(), attribute.size(), 0, 0xFFFFF000, 128, runs);
    // Every run takes at least its header byte.
    FUZZ_CHECK(runs.size() <= 2 * size);

    fuzz::Medium& medium = fuzz::Medium::Load(data, size);
    theJob.rangeEnd = medium.Sectors();
    SectorSource& source = medium.Source(theJob.rangeEnd);
    BuildMftExtentTable(source, 0, 0, 8);
    MftRecordSector(0);
    MftRecordSector(kRootRecord);
    BuildFileRunList(source, 0, 0, 8);
    return 0;
}
