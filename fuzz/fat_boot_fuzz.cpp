// FAT boot-sector validation over a volume that is the fuzzer's input, by
// each of the three rules: FAT12 (any media byte), FAT16, and FAT32 with its
// backup boot sector 6 sectors on.
#include "fat/fat_volume.h"
#include "fuzz_medium.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (const char* fileSystem : {"FAT12", "FAT16", "FAT32"}) {
        fuzz::Medium& medium = fuzz::Medium::Load(data, size);
        theJob.fileSystemName = fileSystem;
        ValidateFatBootSector(medium.Source(), fileSystem, 0);
    }
    return 0;
}
