// NTFS record operations on the fuzzer's input: the fixups over a buffer of
// the input's own length, and every attribute walk over a 1024-byte FILE
// record (the input's first 1024 bytes, zero-padded). Each buffer is exactly
// as long as the operation may read.
#include "fuzz_medium.h"
#include "ntfs/ntfs_record.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> whole(data, data + size);
    ApplyFixups(whole.data(), whole.size());

    std::vector<uint8_t> record = fuzz::Padded(data, size, kMftRecordSize);
    FileName name;
    for (FileNameSpace space : kNameOrder) GetFileName(record.data(), space, name);
    FoundTimes times{};
    GetStandardTimes(record.data(), times);
    GetDataSize(record.data());
    size_t position = 0;
    if (FindDataAttribute(record.data(), position) != 0) FUZZ_CHECK(position < kMftRecordSize);
    ExtensionRecordTable table;
    table.Reset(0);
    ListExtensionRecords(record.data(), table);
    FUZZ_CHECK(table.Records().size() <= ExtensionRecordTable::kCapacity);
    IndexRootOwner(record.data());
    IndexAllocationStart(record.data(), std::min(size, kMftRecordSize));
    GetAnyFileName(record.data(), name);  // applies the fixups to the record first
    return 0;
}
