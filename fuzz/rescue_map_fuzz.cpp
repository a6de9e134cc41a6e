// The rescue map reader over a map file that is the fuzzer's input, for a
// range of 1 MiB (the seeds' size). A map read must hold together: blocks
// from 0 to the end, none empty, no two neighbours of one status, totals that
// add up, and a text that reads back the same; a map refused must say why
// and stay as it was. Then a few marks taken from the input must keep it so.
#include "fuzz_medium.h"
#include "imaging/rescue_map.h"

#include <string_view>

namespace {

constexpr uint64_t kRangeBytes = 1 << 20;

void CheckWhole(const RescueMap& map) {
    uint64_t next = 0, bytes = 0, areas = 0;
    std::vector<RescueMap::Block> blocks = map.Blocks();
    for (size_t i = 0; i < blocks.size(); ++i) {
        FUZZ_CHECK(blocks[i].pos == next && blocks[i].size > 0);
        FUZZ_CHECK(i == 0 || blocks[i - 1].status != blocks[i].status);
        next = blocks[i].End();
    }
    FUZZ_CHECK(next == map.Size());
    for (BlockStatus status : {BlockStatus::NonTried, BlockStatus::NonTrimmed, BlockStatus::NonScraped,
                               BlockStatus::BadSector, BlockStatus::Finished}) {
        bytes += map.Bytes(status);
        areas += map.Areas(status);
    }
    FUZZ_CHECK(bytes == map.Size() && areas == blocks.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    RescueMap map(kRangeBytes);
    const std::string before = map.Text("");
    std::string error;
    if (!map.Parse(text, kRangeBytes, error)) {
        FUZZ_CHECK(!error.empty() && map.Text("") == before);
        return 0;
    }
    CheckWhole(map);
    for (const RescueMap::Block& block : map.Blocks()) FUZZ_CHECK(block.pos % 512 == 0 && block.size % 512 == 0);
    RescueMap again;
    FUZZ_CHECK(again.Parse(map.Text("fuzz"), kRangeBytes, error) && again.Text("fuzz") == map.Text("fuzz"));

    // Marks anywhere, of any size, even past the end, from the input's bytes.
    for (size_t i = 0; i + 5 <= size && i < 40; i += 5) {
        uint64_t pos = uint64_t{data[i]} << 13 | uint64_t{data[i + 1]} << 5;
        uint64_t length = uint64_t{data[i + 2]} << 12 | data[i + 3];
        const char statuses[] = "?*/-+";
        map.Mark(pos, length, static_cast<BlockStatus>(statuses[data[i + 4] % 5]));
        CheckWhole(map);
    }
    return 0;
}
