// The rescue passes over an in-memory medium with bad areas of several
// shapes: what ends up in the image and the map, how often bad areas are
// read, a stopped run resumed from its saved map, retries, and an image or
// map that cannot be written.
#include "imaging/rescue_passes.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <vector>

namespace {

constexpr uint64_t kSector = 512;
constexpr const char* kCommand = "vornix-cli image disk.img --dest Image.img";

// A medium whose sectors in `bad` never read (and those in `flaky` fail as
// many times as given, then read), and the image the passes write. Every
// read is logged with the phase and pass the map's status line names.
class MemoryRescue : public RescueIo {
public:
    struct Request {
        uint64_t sector;
        uint32_t count;
        char phase;
        uint32_t pass;
    };

    MemoryRescue(uint64_t sectors, std::set<uint64_t> badSectors)
        : source(sectors * kSector), image(sectors * kSector), bad(std::move(badSectors)), readsOf(sectors),
          goodReadsOf(sectors) {
        for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i / kSector * 131 + i);
    }

    // As a disk reads: up to the first sector that fails.
    uint32_t Read(uint64_t sector, uint32_t count, uint8_t* buffer) override {
        const RescueMap::Current& now = map->CurrentPosition();
        reads.push_back({sector, count, now.status, now.pass});
        uint32_t good = 0;
        while (good < count && !Fails(sector + good)) ++good;
        for (uint64_t s = sector; s < sector + count; ++s) ++readsOf.at(s);
        for (uint64_t s = sector; s < sector + good; ++s) ++goodReadsOf[s];
        std::memcpy(buffer, source.data() + sector * kSector, good * kSector);
        return good;
    }

    bool Write(uint64_t sector, uint32_t count, const uint8_t* data) override {
        if (sector + count > writableSectors) return false;
        std::memcpy(image.data() + sector * kSector, data, count * kSector);
        return true;
    }

    // The image a perfect rescue gives: the source with its bad sectors as
    // the zeros they were never overwritten from.
    std::vector<uint8_t> RescuedImage() const {
        std::vector<uint8_t> expected = source;
        for (uint64_t s : bad) std::memset(expected.data() + s * kSector, 0, kSector);
        return expected;
    }

    std::vector<uint8_t> source, image;
    std::set<uint64_t> bad;
    std::map<uint64_t, int> flaky;
    const RescueMap* map = nullptr;
    uint64_t writableSectors = UINT64_MAX;
    std::vector<Request> reads;
    std::vector<int> readsOf, goodReadsOf;  // by sector

private:
    bool Fails(uint64_t s) {
        if (bad.count(s)) return true;
        auto it = flaky.find(s);
        return it != flaky.end() && it->second-- > 0;
    }
};

struct Area {
    uint64_t first, count;
};

constexpr uint64_t kSectors = 16384;  // 8 MiB
// At the very start, one sector, within one block, across block edges, a
// long one, and at the very end.
const std::vector<Area> kBadAreas = {{0, 3}, {1000, 1}, {2100, 40}, {5000, 300}, {9001, 1500}, {16300, 84}};
// Where every third sector fails: many small areas close together.
constexpr Area kSparseArea = {12000, 199};

std::set<uint64_t> BadSectors() {
    std::set<uint64_t> bad;
    for (const Area& area : kBadAreas)
        for (uint64_t s = area.first; s < area.first + area.count; ++s) bad.insert(s);
    for (uint64_t s = kSparseArea.first; s < kSparseArea.first + kSparseArea.count; s += 3) bad.insert(s);
    return bad;
}

// What the map must say at the end: the bad sectors bad, all else finished.
RescueMap ExpectedMap(const std::set<uint64_t>& bad, uint64_t sectors) {
    RescueMap map(sectors * kSector);
    map.Mark(0, sectors * kSector, BlockStatus::Finished);
    for (uint64_t s : bad) map.Mark(s * kSector, kSector, BlockStatus::BadSector);
    map.SetCurrent(0, BlockStatus::Finished, 1);
    return map;
}

RescueOptions Options() {
    RescueOptions options;
    options.blockSectors = 128;
    options.maxSkipSectors = 8192;
    return options;
}

class RescuePassesTest : public ::testing::Test {
protected:
    RescuePassesTest() : map(kSectors * kSector), medium(kSectors, BadSectors()) { medium.map = &map; }

    RescueMap map;
    MemoryRescue medium;
};

TEST_F(RescuePassesTest, EveryReadableSectorIsCopiedOnceAndEveryUnreadableOneIsBad) {
    ASSERT_EQ(RunRescue(medium, map, Options(), {}), RescueEnd::Finished);
    EXPECT_TRUE(medium.image == medium.RescuedImage());
    EXPECT_EQ(map.Text(kCommand), ExpectedMap(medium.bad, kSectors).Text(kCommand));
    EXPECT_EQ(map.Areas(BlockStatus::BadSector), kBadAreas.size() + 67);
    EXPECT_EQ(map.Bytes(BlockStatus::BadSector), medium.bad.size() * kSector);
    int notReadOnce = 0;
    for (uint64_t s = 0; s < kSectors; ++s) notReadOnce += !medium.bad.count(s) && medium.goodReadsOf[s] != 1;
    EXPECT_EQ(notReadOnce, 0);

    // The phases come in order: nothing is trimmed before every area was tried.
    const std::string order = "?*/-";
    for (size_t i = 1; i < medium.reads.size(); ++i)
        ASSERT_LE(order.find(medium.reads[i - 1].phase), order.find(medium.reads[i].phase)) << "read " << i;

    // A finished map has nothing left to read.
    MemoryRescue again(kSectors, medium.bad);
    again.map = &map;
    EXPECT_EQ(RunRescue(again, map, Options(), {}), RescueEnd::Finished);
    EXPECT_TRUE(again.reads.empty());
}

TEST_F(RescuePassesTest, PassOneReadsEachBadAreaOnlyAFewTimes) {
    ASSERT_EQ(RunRescue(medium, map, Options(), {}), RescueEnd::Finished);
    std::vector<Area> areas = kBadAreas;
    areas.push_back(kSparseArea);
    for (const Area& area : areas) {
        int reads = 0;
        for (const MemoryRescue::Request& r : medium.reads)
            if (r.phase == '?' && r.pass == 1 && r.sector < area.first + area.count && area.first < r.sector + r.count)
                ++reads;
        // The skip doubles at every failed block: about log2 of the blocks the area spans.
        double bound = 2 + std::log2(1.0 + static_cast<double>(area.count) / Options().blockSectors);
        EXPECT_LE(reads, bound) << "the area at " << area.first << " of " << area.count << " sectors";
    }
}

TEST_F(RescuePassesTest, AStoppedRunResumedFromItsSavedMapEndsAsAnUninterruptedOne) {
    ASSERT_EQ(RunRescue(medium, map, Options(), {}), RescueEnd::Finished);
    // Stops after the first read and in the middle of every pass, and just
    // before the end.
    const std::vector<MemoryRescue::Request>& reads = medium.reads;
    const size_t total = reads.size();
    std::vector<size_t> stops = {total - 1};
    for (size_t i = 1, begin = 0; i <= total; ++i) {
        if (i < total && reads[i].phase == reads[begin].phase && reads[i].pass == reads[begin].pass) continue;
        stops.push_back(begin + 1);
        stops.push_back((begin + i) / 2 + 1);
        begin = i;
    }
    for (size_t stopAt : stops) {
        SCOPED_TRACE("stopped after read " + std::to_string(stopAt) + " of " + std::to_string(total));
        RescueMap stopped(kSectors * kSector);
        MemoryRescue first(kSectors, medium.bad);
        first.map = &stopped;
        std::string saved;
        RescueHooks hooks;
        hooks.saveMap = [&](bool) {
            saved = stopped.Text(kCommand);
            return true;
        };
        hooks.safePoint = [&] { return first.reads.size() < stopAt; };
        ASSERT_EQ(RunRescue(first, stopped, Options(), hooks), RescueEnd::Stopped);
        EXPECT_EQ(saved, stopped.Text(kCommand));

        RescueMap resumed;
        std::string error;
        ASSERT_TRUE(resumed.Parse(saved, kSectors * kSector, error)) << error;
        MemoryRescue second(kSectors, medium.bad);
        second.map = &resumed;
        second.image = first.image;
        ASSERT_EQ(RunRescue(second, resumed, Options(), {}), RescueEnd::Finished);
        EXPECT_TRUE(second.image == medium.image);
        EXPECT_EQ(resumed.Text(kCommand), map.Text(kCommand));
        int rereadFinished = 0;
        for (uint64_t s = 0; s < kSectors; ++s)
            if (stopped.StatusAt(s * kSector) == BlockStatus::Finished) rereadFinished += second.readsOf[s];
        EXPECT_EQ(rereadFinished, 0);
    }
}

struct RetryCase {
    int failures;  // of the flaky sector before it reads
    uint32_t retryPasses;
    BlockStatus status;  // of the flaky sector at the end
    size_t retryReads;
};

TEST(RescueRetries, RetryOnlyBadSectorsAndKeepThoseThatComeBack) {
    // The flaky sector fails in pass 1's block and, unless it failed only
    // once, again when trimming reaches it: retries read it from then on.
    const RetryCase cases[] = {
        {1, 2, BlockStatus::Finished, 0}, {2, 0, BlockStatus::BadSector, 0}, {2, 1, BlockStatus::Finished, 1},
        {3, 1, BlockStatus::BadSector, 1}, {3, 3, BlockStatus::Finished, 2},
    };
    for (const RetryCase& c : cases) {
        SCOPED_TRACE("failures " + std::to_string(c.failures) + ", retries " + std::to_string(c.retryPasses));
        RescueMap map(256 * kSector);
        MemoryRescue medium(256, {});
        medium.map = &map;
        medium.flaky[50] = c.failures;
        RescueOptions options = Options();
        options.retryPasses = c.retryPasses;
        ASSERT_EQ(RunRescue(medium, map, options, {}), RescueEnd::Finished);
        EXPECT_EQ(map.StatusAt(50 * kSector), c.status);
        EXPECT_EQ(map.Bytes(BlockStatus::Finished), (c.status == BlockStatus::Finished ? 256 : 255) * kSector);
        size_t retryReads = 0;
        for (const MemoryRescue::Request& r : medium.reads) {
            if (r.phase != '-') continue;
            ++retryReads;
            EXPECT_EQ(r.sector, 50u);
            EXPECT_EQ(r.count, 1u);
        }
        EXPECT_EQ(retryReads, c.retryReads);
        if (c.status == BlockStatus::BadSector) medium.bad.insert(50);
        EXPECT_TRUE(medium.image == medium.RescuedImage());
    }
}

TEST(RescueEnds, AnImageOrAMapThatCannotBeWrittenEndsTheRun) {
    RescueMap map(kSectors * kSector);
    MemoryRescue medium(kSectors, {});
    medium.map = &map;
    medium.writableSectors = 300;  // the block of sectors 256-383 cannot be stored
    std::string saved;
    RescueHooks hooks;
    hooks.saveMap = [&](bool) {
        saved = map.Text(kCommand);
        return true;
    };
    EXPECT_EQ(RunRescue(medium, map, Options(), hooks), RescueEnd::WriteFailed);
    EXPECT_EQ(map.FindNext(BlockStatus::Finished, 0)->size, 256 * kSector);
    EXPECT_EQ(map.StatusAt(256 * kSector), BlockStatus::NonTried);
    EXPECT_EQ(saved, map.Text(kCommand));

    RescueMap other(kSectors * kSector);
    MemoryRescue readable(kSectors, {});
    readable.map = &other;
    hooks.saveMap = [](bool) { return false; };
    EXPECT_EQ(RunRescue(readable, other, Options(), hooks), RescueEnd::MapNotSaved);
    EXPECT_EQ(readable.reads.size(), 1u);
}

}  // namespace
