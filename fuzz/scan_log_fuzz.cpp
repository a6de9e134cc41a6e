// The scan-log reader over a log that is the fuzzer's input: the header and
// its file systems, then the body as a Step 4 log and as a Step 2(c) log.
#include "found/scan_log.h"
#include "fuzz_medium.h"

#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Medium::Load(data, 0);
    static const std::string folder = [] {
        char pattern[] = "/tmp/vornix-log-fuzz-XXXXXX";
        return std::string(mkdtemp(pattern));
    }();
    for (const char* name : {"/LOG.ST4", "/LOG.ST2C"}) {
        std::string path = folder + name;
        std::FILE* out = std::fopen(path.c_str(), "wb");
        if (!out) return 0;
        std::fwrite(data, 1, size, out);
        std::fclose(out);
        // The model the log names is taken as the disk's, so that the reading goes on.
        theJob.diskModel.clear();
        if (size >= 16) {
            uint32_t length = data[12] | data[13] << 8 | data[14] << 16 | uint32_t{data[15]} << 24;
            for (uint64_t i = 0; i < length && 16 + 2 * i + 1 < size; ++i)
                theJob.diskModel += static_cast<char>(data[16 + 2 * i] & 0x7F);
        }
        FoundItemStore store;
        ScanProgress progress;
        if (LoadScanLogHeader(path, store)) LoadScanLogBody(store, progress);
        FUZZ_CHECK(store.fileSystems.size() <= size / 68 + 1);
        std::remove(path.c_str());
    }
    return 0;
}
