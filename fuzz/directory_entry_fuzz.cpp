// FAT directory entries: the 16 entries of the input's last sector, decoded
// with both first-cluster rules. Long names that begin before that sector are
// read from the sectors before it on the disk, which is the whole input.
#include "fat/directory_entry.h"
#include "fuzz_medium.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Medium& medium = fuzz::Medium::Load(data, size);
    uint32_t last = medium.Sectors() > 0 ? static_cast<uint32_t>(medium.Sectors() - 1) : 0;
    std::vector<uint8_t> sector(kSectorSize, 0);
    for (size_t i = size_t{last} * kSectorSize, k = 0; i < size; ++i, ++k) sector[k] = data[i];

    for (FirstCluster mode : {FirstCluster::LowHalf, FirstCluster::BothHalves}) {
        for (size_t index = 0; index < kEntriesPerSector; ++index) {
            DirectoryEntry entry;
            if (!DecodeDirectoryEntry(medium.Source(), sector.data(), index, last, SectorBeforeOnDisk, mode, entry))
                continue;
            // What the scan stores: a name of at most 255 characters that
            // every file system the files are saved to accepts.
            FUZZ_CHECK(entry.firstCluster != 0);
            FUZZ_CHECK(entry.name.size() <= kMaxLongName);
            FUZZ_CHECK(IsAcceptableName(entry.name));
        }
    }
    return 0;
}
