// NTFS boot-sector validation over a volume that is the fuzzer's input: the
// boot sector at sector 0, its backup in the input's last sector (the job's
// range ends with the input), and the FILE records the $MFT and $MFTMirr
// fields point at.
#include "fuzz_medium.h"
#include "ntfs/ntfs_boot_sector.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Medium& medium = fuzz::Medium::Load(data, size);
    theJob.fileSystemName = "NTFS";
    theJob.rangeStart = 0;
    theJob.rangeEnd = medium.Sectors();
    ValidateNtfsBootSector(medium.Source(theJob.rangeEnd));
    return 0;
}
