// The partition table reader over a disk that is the fuzzer's input: the
// master boot record at sector 0, the boot sectors its entries point at, the
// chain of extended boot records, or the GPT's headers (the backup in the
// input's last sector) and entry arrays. Sectors past the input read as
// failed (zeros, answered with Skip).
#include "fuzz_medium.h"
#include "partitions/partition_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Medium& medium = fuzz::Medium::Load(data, size);
    std::vector<uint8_t> sector0 = fuzz::Padded(data, size, kSectorSize);
    SingleVolume(sector0.data());

    const DiskPartitionTable& table = ReadPartitionTable(0, medium.Source(), size / kSectorSize);
    FUZZ_CHECK(table.count >= 0 && table.count <= kMaxPartitions);
    return 0;
}
