// The raw search over a disk that is the fuzzer's input (the whole of it
// the range), every type ticked: header matching, the ends of every kind,
// the compound documents' directory sectors and the database pages. The
// destination cannot be made, so every file found is counted as not
// written and nothing reaches the disk.
#include "found/found_item_store.h"
#include "fuzz_medium.h"
#include "raw/raw_search.h"
#include "saving/saving_run.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Medium& medium = fuzz::Medium::Load(data, size);
    theJob.jobMode = kJobRawChosen;
    theJob.rangeEnd = medium.Sectors();
    theSavingRun.destination = "/dev/null/carved";
    RawTicks all;
    all.fill(true);
    theSignatureList = BuildSignatureList(all);
    uint64_t sectors = 0;
    SetCarveListener([&](const CarvedFile& file) {
        FUZZ_CHECK(file.firstSector < theJob.rangeEnd && file.firstSector + file.sectors <= theJob.rangeEnd);
        FUZZ_CHECK(!file.written);
        sectors += file.sectors;
    });
    FoundItemStore store;
    ScanProgress progress;
    RunRawSearch(medium.Source(theJob.rangeEnd), store, progress);
    SetCarveListener(nullptr);
    for (size_t at = 0; at + kSectorSize <= size; at += kSectorSize) {
        FUZZ_CHECK(MatchHeader(theSignatureList, data + at) < static_cast<int>(kRawTypeCount));
        DetectCompoundSubtype(data + at);
    }
    return 0;
}
