// NTFS index blocks: the header of the fuzzer's input as read (its first 512
// bytes), and again after the fixups over the whole input.
#include "fuzz_medium.h"
#include "ntfs/ntfs_record.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> header = fuzz::Padded(data, size, kSectorSize);
    ParseIndexBlock(header.data());

    std::vector<uint8_t> block = fuzz::Padded(data, size, std::max(size, kSectorSize));
    ApplyFixups(block.data(), block.size());
    ParseIndexBlock(block.data());
    return 0;
}
