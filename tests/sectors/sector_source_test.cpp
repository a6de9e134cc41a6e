/*
 * Tests SectorSource reads, WriteSectors and image-file reads. DeviceReadTest runs against an
 * in-memory device whose media are reached through an overridden disk list. ImageReadTest runs
 * against files in a temporary folder. Each helper read builds a fresh source from DeviceNameTable
 * and copies the job's rangeEnd into it. The tests pin down several behaviours: blocking into
 * requests of at most 40 sectors, the bad-sector prompt and its Retry/Skip answers, zero-filling,
 * the range guard, the unreadable-range watch, and ReadWhole's single request. theJob,
 * DeviceNameTable and environment variables are process-wide, so SetUp resets the job and tests
 * that change the table or variables restore them.
 */
#include "sectors/sector_source.h"

#include "app/recovery_job.h"
#include "platform/device_paths.h"
#include "sectors/disk32.h"
#include "support/memory_device.h"
#include "support/scripted_prompt.h"
#include "support/temp_folder.h"

#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <unistd.h>
#include <vector>

namespace {

using Request = MemoryDevice::Request;

// Fills with a stale byte (0xCC by default) so sectors the read zero-filled or never touched can
// be told apart; size_t{count} widens before the multiply so the product cannot wrap in 32 bits.
std::vector<uint8_t> Sectors(uint32_t count, uint8_t stale = 0xCC) {
    return std::vector<uint8_t>(size_t{count} * kSectorSize, stale);
}

// The byte a MemoryDevice medium holds in sector n.
uint8_t Fill(uint64_t n) { return static_cast<uint8_t>(n & 0xFF); }

// Compares every byte of one sector; the caller must pass a buffer holding at least index + 1
// sectors, as nothing is bounds-checked.
bool SectorIs(const std::vector<uint8_t>& buffer, uint32_t index, uint8_t value) {
    for (size_t i = 0; i < kSectorSize; ++i)
        if (buffer[size_t{index} * kSectorSize + i] != value) return false;
    return true;
}

// Two 200-sector media named disk0 and disk1 sit behind disk numbers 0 and 1; ScriptedPrompt
// supplies the bad-sector answers and counts prompts.
class DeviceReadTest : public ::testing::Test {
protected:
    void SetUp() override {
        // theJob is global, so this clears whatever an earlier test left in it.
        ResetRecoveryJob();
        // 'N' selects the path through the device; the disk-library test switches to 'F'.
        theJob.platformTag = 'N';
        platform::SetDiskListOverride(std::vector<std::string>{"disk0", "disk1"});
        device.AddMedium("disk0", 200);
        // The third argument is XOR-ed into each sector's Fill byte, so disk1's sector 10 holds 10
        // ^ 0xFF, which keeps the two disks distinguishable.
        device.AddMedium("disk1", 200, 0xFF);
    }
    // Restores the real disk list so no later test reads through this override.
    void TearDown() override { platform::SetDiskListOverride(std::nullopt); }

    // A read through a source made for it, as each step and worker makes
    // its own: the disk as the job reads it now, with the job's range guard.
    int Read(uint64_t start, uint32_t count, std::vector<uint8_t>& buffer, int disk = 0) {
        // Resets to stale bytes before every read, so a sector the read skips still shows 0xCC.
        buffer = Sectors(count);
        // Returns Read's int: 1 when the call succeeded, 0 when a deciding request failed or the
        // guard refused it.
        return SourceFor(disk).Read(start, count, buffer.data());
    }
    // Resolves the name in DeviceNameTable at call time, so a later change of the disk list or of
    // an opened image shows up in the next source made.
    static SourceMedium MediumFor(int disk) {
        SourceMedium medium = MediumOf(DeviceNameTable[disk]);
        // The guard is copied when the source is made, so changing theJob.rangeEnd affects only
        // sources built afterwards; 0 turns the guard off.
        medium.rangeEnd = theJob.rangeEnd;
        return medium;
    }
    // emplace destroys the previous source first, which closes its medium before the new one is
    // built.
    SectorSource& SourceFor(int disk) { return source.emplace(MediumFor(disk)); }

    MemoryDevice device;
    ScriptedPrompt prompt;
    // Kept in an optional so each read can replace it and tests can hold a reference to the
    // current one.
    std::optional<SectorSource> source;
};

TEST_F(DeviceReadTest, ReadsSectorsOfTheNamedDisk) {
    std::vector<uint8_t> buffer;
    EXPECT_EQ(Read(10, 3, buffer), 1);
    EXPECT_TRUE(SectorIs(buffer, 0, Fill(10)));
    EXPECT_TRUE(SectorIs(buffer, 2, Fill(12)));
    // Reads from disk number 1, whose bytes carry the 0xFF mask.
    EXPECT_EQ(Read(10, 1, buffer, 1), 1);
    EXPECT_TRUE(SectorIs(buffer, 0, Fill(10) ^ 0xFF));
}

TEST_F(DeviceReadTest, ASourceOpensItsMediumOnceAndClosesItWhenItEnds) {
    std::vector<uint8_t> buffer(kSectorSize);
    {
        SectorSource disk(MediumFor(0));
        EXPECT_EQ(device.opens, 0);  // nothing is opened before the first read
        disk.Read(0, 1, buffer.data());
        disk.Read(1, 1, buffer.data());
        // Two reads share one open because the medium stays open for the source's life.
        EXPECT_EQ(device.opens, 1);
        EXPECT_EQ(device.closes, 0);
    }
    // Leaving the scope destroys the source, and that is when the medium is closed.
    EXPECT_EQ(device.closes, 1);
}

TEST_F(DeviceReadTest, ANameThatResolvesToAnotherMediumReadsThatMedium) {
    // Image A, then image B opened under the same disk number (Back, another pick).
    device.AddMedium("imageA", 10, 0xA0);
    device.AddMedium("imageB", 10, 0xB0);
    std::vector<uint8_t> buffer;
    platform::SetOpenedImageDisk(2, "imageA");
    ASSERT_EQ(Read(1, 1, buffer, 2), 1);
    EXPECT_TRUE(SectorIs(buffer, 0, 1 ^ 0xA0));
    platform::SetOpenedImageDisk(2, "imageB");
    ASSERT_EQ(Read(1, 1, buffer, 2), 1);
    EXPECT_TRUE(SectorIs(buffer, 0, 1 ^ 0xB0));
    // The reversed list makes disk number 0 name disk1, so the same read now sees 1 ^ 0xFF.
    platform::SetDiskListOverride(std::vector<std::string>{"disk1", "disk0"});  // a new disk list
    ASSERT_EQ(Read(1, 1, buffer, 0), 1);
    EXPECT_TRUE(SectorIs(buffer, 0, 1 ^ 0xFF));
}

TEST_F(DeviceReadTest, RangeGuardZeroFillsWithoutTouchingTheDevice) {
    theJob.rangeEnd = 50;
    std::vector<uint8_t> buffer;
    // Start 51 lies past rangeEnd 50, so the four sectors are zeroed, no request reaches the
    // device and the call returns 0.
    EXPECT_EQ(Read(51, 4, buffer), 0);
    EXPECT_EQ(buffer, std::vector<uint8_t>(4 * kSectorSize, 0));
    EXPECT_TRUE(device.reads.empty());
    // Only the start is compared: a request starting at rangeEnd reads on.
    EXPECT_EQ(Read(50, 4, buffer), 1);
    theJob.rangeEnd = 0;
    // With rangeEnd 0 the guard is off, so sector 150 is read from the 200-sector medium.
    EXPECT_EQ(Read(150, 1, buffer), 1);
}

// One case is a sector count plus the exact {start, count} requests expected when reading from
// sector 5.
struct BlockingCase {
    uint32_t count;
    std::vector<Request> requests;
};

class DeviceBlockingTest : public DeviceReadTest, public ::testing::WithParamInterface<BlockingCase> {};

// Example: 95 sectors from 5 split into 40 + 40 + 15, starting at 5, 45 and 85.
TEST_P(DeviceBlockingTest, IssuesRequestsOfAtMostFortySectors) {
    std::vector<uint8_t> buffer;
    EXPECT_EQ(Read(5, GetParam().count, buffer), 1);
    EXPECT_EQ(device.reads, GetParam().requests);
    // Streaming i makes a failure name the sector index that differs.
    for (uint32_t i = 0; i < GetParam().count; ++i) ASSERT_TRUE(SectorIs(buffer, i, Fill(5 + i))) << i;
}

// Names each case from its count, e.g. "count41".
INSTANTIATE_TEST_SUITE_P(Counts, DeviceBlockingTest,
                         ::testing::Values(BlockingCase{40, {{5, 40}}},
                                           BlockingCase{41, {{5, 40}, {45, 1}}},
                                           BlockingCase{80, {{5, 40}, {45, 40}}},
                                           BlockingCase{95, {{5, 40}, {45, 40}, {85, 15}}}),
                         [](const auto& p) { return "count" + std::to_string(p.param.count); });

// Sector 12 fails, so the four-sector request fails as a whole. The single Retry answer makes the
// source re-read 10 to 13 one at a time, and only sector 12 stays zero.
TEST_F(DeviceReadTest, RetryReadsSectorBySectorAndZeroFillsWhatStillFails) {
    device.failing = {12};
    prompt.badSectorAnswers = {kBadSectorRetry};
    std::vector<uint8_t> buffer;
    EXPECT_EQ(Read(10, 4, buffer), 0);  // the first read failed
    EXPECT_EQ(prompt.badSectorPrompts, 1);
    EXPECT_EQ(device.reads, (std::vector<Request>{{10, 4}, {10, 1}, {11, 1}, {12, 1}, {13, 1}}));
    EXPECT_TRUE(SectorIs(buffer, 0, Fill(10)));
    EXPECT_TRUE(SectorIs(buffer, 1, Fill(11)));
    EXPECT_TRUE(SectorIs(buffer, 2, 0));
    EXPECT_TRUE(SectorIs(buffer, 3, Fill(13)));
    // The answer is kept in the job, where later reads consult it.
    EXPECT_EQ(theJob.badSectorAction, kBadSectorRetry);
}

// With Skip there is no second request. Sectors before the failing one (10, 11) keep the device's
// bytes, and 12 and 13 come back zero.
TEST_F(DeviceReadTest, SkipGivesUpAndZeroFillsWhatTheReadDidNotReach) {
    device.failing = {12};
    prompt.badSectorAnswers = {kBadSectorSkip};
    std::vector<uint8_t> buffer;
    EXPECT_EQ(Read(10, 4, buffer), 0);
    EXPECT_EQ(device.reads.size(), 1u);
    EXPECT_TRUE(SectorIs(buffer, 1, Fill(11)));
    EXPECT_TRUE(SectorIs(buffer, 2, 0));
    EXPECT_TRUE(SectorIs(buffer, 3, 0));
}

// RetryAll is asked once and then reused. The read at 7 retries without a prompt, so sector 8 in
// buffer index 1 still arrives.
TEST_F(DeviceReadTest, RetryAllAndSkipAllAreRememberedWithoutAskingAgain) {
    device.failing = {3, 7};
    std::vector<uint8_t> buffer;

    prompt.badSectorAnswers = {kBadSectorRetryAll};
    EXPECT_EQ(Read(3, 1, buffer), 0);
    EXPECT_EQ(Read(7, 2, buffer), 0);
    EXPECT_EQ(prompt.badSectorPrompts, 1);
    EXPECT_TRUE(SectorIs(buffer, 1, Fill(8)));  // retried one by one

    // Setting SkipAll directly shows the stored action is honoured without any prompt: the read
    // makes one request and no retry.
    theJob.badSectorAction = kBadSectorSkipAll;
    device.reads.clear();
    EXPECT_EQ(Read(7, 2, buffer), 0);
    EXPECT_EQ(prompt.badSectorPrompts, 1);
    EXPECT_EQ(device.reads.size(), 1u);  // no retry
}

// Failing sector 20 lies in the first block, which costs 1 request plus 40 single-sector retries.
// The second block succeeds in one request, and its success decides the return value.
TEST_F(DeviceReadTest, FailedBlockIsRetriedAndTheNextBlockFollows) {
    device.failing = {20};
    prompt.badSectorAnswers = {kBadSectorRetry};
    std::vector<uint8_t> buffer;
    // Blocks 0-39 (fails, retried one by one) and 40-79; the result is that of the last block.
    EXPECT_EQ(Read(0, 80, buffer), 1);
    EXPECT_EQ(device.reads.size(), 1u + 40u + 1u);
    EXPECT_TRUE(SectorIs(buffer, 20, 0));
    EXPECT_TRUE(SectorIs(buffer, 21, Fill(21)));
    EXPECT_TRUE(SectorIs(buffer, 79, Fill(79)));
}

// A watch receives inclusive first/last ranges of sectors returned zero-filled. Adjacent failing
// sectors 20 and 21 merge into one range, and a skipped block records everything from the failing
// sector to the block's end (60 to 79).
TEST_F(DeviceReadTest, AWatchNotesTheSectorsThatCameBackZeroFilled) {
    std::vector<SectorRange> unread;
    SectorSource& disk = SourceFor(0);
    disk.WatchUnreadable(&unread);
    std::vector<uint8_t> buffer = Sectors(80);
    device.failing = {20, 21, 30, 60};
    prompt.badSectorAnswers = {kBadSectorRetry, kBadSectorSkip};
    disk.Read(0, 80, buffer.data());   // the first block retried sector by sector, the second skipped from 60 on
    disk.Read(150, 5, buffer.data());  // whole, nothing noted
    // Passing nullptr stops the recording, so the later read of 60 adds nothing.
    disk.WatchUnreadable(nullptr);
    disk.Read(60, 1, buffer.data());  // not watched
    ASSERT_EQ(unread.size(), 3u);
    EXPECT_EQ(unread[0].first, 20u);
    EXPECT_EQ(unread[0].last, 21u);
    EXPECT_EQ(unread[1].first, 30u);
    EXPECT_EQ(unread[1].last, 30u);
    EXPECT_EQ(unread[2].first, 60u);
    EXPECT_EQ(unread[2].last, 79u);
}

TEST_F(DeviceReadTest, FailingLastBlockOrRemainderMakesTheCallFail) {
    std::vector<uint8_t> buffer;
    device.failing = {60};
    EXPECT_EQ(Read(0, 80, buffer), 0);  // last block failed, answered Skip
    EXPECT_EQ(prompt.badSectorPrompts, 1);

    // With 85 sectors the blocks are 0-39 and 40-79, then a 5-sector remainder from 80. Sector 81
    // fails there without any prompt or retry, sector 80 keeps its data, and the call returns 0.
    device.failing = {81};
    EXPECT_EQ(Read(0, 85, buffer), 0);  // remainder: no prompt, no retry
    EXPECT_EQ(prompt.badSectorPrompts, 1);
    EXPECT_TRUE(SectorIs(buffer, 80, Fill(80)));
    EXPECT_TRUE(SectorIs(buffer, 81, 0));
}

// A disk number absent from the disk list resolves to no medium. Read returns 0 each time without
// opening anything or prompting.
TEST_F(DeviceReadTest, DeviceThatCannotBeOpenedFailsAtOnceWithoutPrompt) {
    std::vector<uint8_t> buffer;
    SectorSource missing(MediumOf(PhysicalDriveName(7)));
    EXPECT_EQ(missing.Read(0, 2, Sectors(2).data()), 0);
    EXPECT_EQ(missing.Read(0, 2, Sectors(2).data()), 0);
    EXPECT_EQ(device.opens, 0);  // the name resolves to nothing
    EXPECT_EQ(prompt.badSectorPrompts, 0);
    buffer = Sectors(1);
    // Removing the medium makes the open fail, and the read then returns 0 with the sector zeroed.
    device.media.erase("disk1");
    EXPECT_EQ(Read(0, 1, buffer, 1), 0);
    EXPECT_TRUE(SectorIs(buffer, 0, 0));
}

TEST_F(DeviceReadTest, LogicalDriveNamesResolveThroughTheDriveList) {
    // The drive-list variable maps letter D to disk1, so the drive-style name in table slot 0
    // reads disk1's masked bytes.
    setenv("VORNIX_DRIVES", "D=disk1", 1);
    DeviceNameTable[0] = "\\\\.\\D:";
    std::vector<uint8_t> buffer;
    EXPECT_EQ(Read(2, 1, buffer), 1);
    EXPECT_TRUE(SectorIs(buffer, 0, Fill(2) ^ 0xFF));
    // The table slot and the variable are restored by hand because TearDown resets neither.
    DeviceNameTable[0] = PhysicalDriveName(0);
    unsetenv("VORNIX_DRIVES");
}

// ReadWhole issues the whole range as one request, here 120 sectors, not split into blocks. It
// returns a bool and neither prompts, zero-fills nor records a watch entry on failure.
TEST_F(DeviceReadTest, AWholeReadIsOneRequestAndLeavesFailuresToTheCaller) {
    std::vector<uint8_t> buffer = Sectors(120);
    SectorSource& disk = SourceFor(0);
    std::vector<SectorRange> unread;
    disk.WatchUnreadable(&unread);
    EXPECT_TRUE(disk.ReadWhole(10, 120, buffer.data()));
    EXPECT_EQ(device.reads, (std::vector<Request>{{10, 120}}));
    // Buffer index 119 is sector 10 + 119 = 129.
    EXPECT_TRUE(SectorIs(buffer, 119, Fill(129)));
    device.failing = {50};
    EXPECT_FALSE(disk.ReadWhole(10, 120, buffer.data()));  // no prompt, nothing noted
    // 150 + 60 runs past the 200-sector medium, so the single request fails.
    EXPECT_FALSE(disk.ReadWhole(150, 60, buffer.data()));   // past the medium's end
    EXPECT_EQ(prompt.badSectorPrompts, 0);
    EXPECT_TRUE(unread.empty());
    // Unlike Read, ReadWhole checks the end of the range against the guard, which is inclusive.
    // With rangeEnd 100, the 11 sectors from 90 end at 100 and pass, while 12 sectors would reach
    // 101 and fail.
    theJob.rangeEnd = 100;
    EXPECT_FALSE(SourceFor(0).ReadWhole(101, 1, buffer.data()));
    EXPECT_FALSE(SourceFor(0).ReadWhole(90, 12, buffer.data()));  // it would run past the range
    EXPECT_TRUE(SourceFor(0).ReadWhole(90, 11, buffer.data()));
}

// ----- the Windows 9x path over its disk library -----

std::vector<Request> disk32Calls;
// Records each request and fills the buffer with the drive argument. Any request covering sector
// 40 fails and leaves 0xEE in the buffer, so a zero there later proves the source zero-filled it.
int FakeReadDisk32(int drive, int, int, int, uint32_t count, void* buffer, uint32_t start, int) {
    disk32Calls.push_back({start, count});
    std::memset(buffer, drive, size_t{count} * kSectorSize);
    bool fails = start <= 40 && start + count > 40;  // sector 40 fails
    if (fails) std::memset(buffer, 0xEE, size_t{count} * kSectorSize);
    return fails ? 0 : 1;
}

// 'F' routes reads through the installed disk library, which is given the same 40-sector blocking.
TEST_F(DeviceReadTest, WindowsNineXPathUsesTheDiskLibraryWithTheSameBlocking) {
    theJob.platformTag = 'F';
    Disk32Library library{FakeReadDisk32, nullptr};
    SetDisk32Library(&library);
    disk32Calls.clear();
    std::vector<uint8_t> buffer;
    EXPECT_EQ(Read(0, 41, buffer, 1), 1);  // the remainder's result is not used
    EXPECT_EQ(disk32Calls, (std::vector<Request>{{0, 40}, {40, 1}}));
    // 0x81 is the drive argument this path passed for disk number 1.
    EXPECT_TRUE(SectorIs(buffer, 0, 0x81));
    EXPECT_EQ(prompt.badSectorPrompts, 0);

    disk32Calls.clear();
    prompt.badSectorAnswers = {kBadSectorRetry};
    // The two-sector request at 39 covers sector 40 and fails; Retry then reads 39 and 40 singly,
    // and 40 ends up zero instead of 0xEE.
    EXPECT_EQ(Read(39, 2, buffer, 1), 0);  // the first call decides
    EXPECT_EQ(disk32Calls, (std::vector<Request>{{39, 2}, {39, 1}, {40, 1}}));
    EXPECT_TRUE(SectorIs(buffer, 0, 0x81));
    EXPECT_TRUE(SectorIs(buffer, 1, 0));

    // With no library installed the read returns 0.
    SetDisk32Library(nullptr);  // library missing
    EXPECT_EQ(Read(0, 1, buffer), 0);
    SetDisk32Library(&BuiltInDisk32());
    EXPECT_EQ(Read(9, 1, buffer, 1), 1);  // the stand-in reads the disk list
    EXPECT_TRUE(SectorIs(buffer, 0, Fill(9) ^ 0xFF));
}

// ----- writing -----

TEST_F(DeviceReadTest, WritesInBlocksAndRewritesAFailedBlockSectorBySector) {
    // 85 sectors are written in the same blocks as reads. The failing block 0-39 is rewritten one
    // sector at a time without a prompt, giving 1 + 40 + 1 + 1 = 43 writes, and the call still
    // returns 1.
    std::vector<uint8_t> data(85 * kSectorSize, 0xAB);
    device.failing = {10};
    EXPECT_EQ(WriteSectors(DeviceNameTable[0], 0, 85, data.data()), 1);
    EXPECT_EQ(device.writes.front(), (Request{0, 40}));
    EXPECT_EQ(device.writes.size(), 1u + 40u + 1u + 1u);
    EXPECT_EQ(device.writes.back(), (Request{80, 5}));
    // Sector 11 follows the failing sector in the rewritten block, so it shows the retries went
    // past the failure.
    EXPECT_EQ(device.media["disk0"][11 * kSectorSize], 0xAB);
    EXPECT_EQ(prompt.badSectorPrompts, 0);

    // A read-only medium makes WriteSectors return 0.
    device.readOnly = {"disk1"};
    EXPECT_EQ(WriteSectors(DeviceNameTable[1], 0, 1, data.data()), 0);
}

// ----- image sets -----

constexpr uint64_t kPartBytes = uint64_t{kImagePartSectors} * kSectorSize;

// Writes a sparse file of `bytes` bytes whose sectors listed in `marks` hold
// the byte given.
void WriteImageFile(const std::string& path, uint64_t bytes, std::map<uint64_t, uint8_t> marks) {
    { std::ofstream create(path, std::ios::binary); }
    // truncate extends the new empty file to the full size without writing data, so even
    // part-sized images cost little disk space.
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(bytes)), 0);
    // Opened for both input and output so the existing file is not truncated again before the
    // marks are written.
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    for (auto [sector, value] : marks) {
        std::string block(kSectorSize, static_cast<char>(value));
        out.seekp(static_cast<std::streamoff>(sector * kSectorSize));
        out.write(block.data(), kSectorSize);
    }
}

class ImageReadTest : public ::testing::Test {
protected:
    // sourceIsImage makes the source read image files from imageFolder instead of a device. The
    // folder ends in a slash because part names are appended to it.
    void SetUp() override {
        ResetRecoveryJob();
        theJob.platformTag = 'N';
        theJob.sourceIsImage = 1;
        theJob.imageFolder = folder.Path() + "/";
    }
    int Read(uint64_t start, uint32_t count, std::vector<uint8_t>& buffer) {
        buffer = Sectors(count);
        return source.emplace(MediumOf(DeviceNameTable[0])).Read(start, count, buffer.data());
    }
    TempFolder folder;
    ScriptedPrompt prompt;
    std::optional<SectorSource> source;
};

// A ten-sector single-file image: reads that start at or before the file's end succeed and zero
// what lies past it, while a start beyond the end prompts.
TEST_F(ImageReadTest, SingleFileEndAndBeyond) {
    theJob.imageMultiPart = 0;
    WriteImageFile(folder / "Image0.img", 10 * kSectorSize, {{9, 0x99}});
    std::vector<uint8_t> buffer;
    EXPECT_EQ(Read(9, 1, buffer), 1);
    EXPECT_TRUE(SectorIs(buffer, 0, 0x99));
    // Running past the end: the bytes the file does not hold are zero.
    EXPECT_EQ(Read(9, 2, buffer), 1);
    EXPECT_TRUE(SectorIs(buffer, 1, 0));
    // Starting at the end of the file passes; beyond it prompts.
    EXPECT_EQ(Read(10, 1, buffer), 1);
    EXPECT_TRUE(SectorIs(buffer, 0, 0));
    EXPECT_EQ(prompt.badSectorPrompts, 0);
    prompt.badSectorAnswers = {kBadSectorRetry};
    EXPECT_EQ(Read(11, 1, buffer), 0);
    EXPECT_EQ(prompt.badSectorPrompts, 1);  // one retry, then it gives up
    EXPECT_TRUE(SectorIs(buffer, 0, 0));
}

// With no image file the read prompts once, zeroes both sectors and returns 0.
TEST_F(ImageReadTest, MissingFilePromptsAndZeroFills) {
    std::vector<uint8_t> buffer;
    prompt.badSectorAnswers = {kBadSectorRetry};
    EXPECT_EQ(Read(0, 2, buffer), 0);
    EXPECT_EQ(prompt.badSectorPrompts, 1);
    EXPECT_EQ(buffer, std::vector<uint8_t>(2 * kSectorSize, 0));
}

// An upper-case file name is found for the lower-case part name the source looks for.
TEST_F(ImageReadTest, PartNamesAreMatchedWithoutRegardToCase) {
    theJob.imageMultiPart = 1;
    WriteImageFile(folder / "IMAGE0.IMG", 4 * kSectorSize, {{1, 0x11}});
    std::vector<uint8_t> buffer;
    EXPECT_EQ(Read(1, 1, buffer), 1);
    EXPECT_TRUE(SectorIs(buffer, 0, 0x11));
}

// Part n holds sectors n * kImagePartSectors onward. A two-sector read at the last sector of part
// 0 takes one sector from each file, and ImagePartPath maps kImagePartSectors + 1 to image1.img at
// sector 1.
TEST_F(ImageReadTest, SplitsAReadAcrossTwoParts) {
    theJob.imageMultiPart = 1;
    WriteImageFile(folder / "image0.img", kPartBytes, {{kImagePartSectors - 1, 0xA0}});
    WriteImageFile(folder / "image1.img", 4 * kSectorSize, {{0, 0xB1}, {1, 0xB2}});
    std::vector<uint8_t> buffer;
    EXPECT_EQ(Read(kImagePartSectors - 1, 2, buffer), 1);
    EXPECT_TRUE(SectorIs(buffer, 0, 0xA0));
    EXPECT_TRUE(SectorIs(buffer, 1, 0xB1));
    EXPECT_EQ(Read(kImagePartSectors + 1, 1, buffer), 1);
    EXPECT_TRUE(SectorIs(buffer, 0, 0xB2));
    EXPECT_EQ(ImagePartPath(kImagePartSectors + 1).path, folder.Path() + "/image1.img");
    EXPECT_EQ(ImagePartPath(kImagePartSectors + 1).sectorInPart, 1u);
}

// ReadWhole succeeds only inside one part; a range spanning the boundary returns false so the
// caller falls back to reading piece by piece.
TEST_F(ImageReadTest, AWholeReadStaysInsideOnePart) {
    theJob.imageMultiPart = 1;
    WriteImageFile(folder / "image0.img", kPartBytes, {{kImagePartSectors - 1, 0xA0}});
    WriteImageFile(folder / "image1.img", 4 * kSectorSize, {{0, 0xB1}});
    std::vector<uint8_t> buffer = Sectors(2);
    SectorSource& set = source.emplace(MediumOf(DeviceNameTable[0]));
    EXPECT_TRUE(set.ReadWhole(kImagePartSectors - 2, 2, buffer.data()));
    EXPECT_TRUE(SectorIs(buffer, 1, 0xA0));
    EXPECT_FALSE(set.ReadWhole(kImagePartSectors - 1, 2, buffer.data()));  // across parts: piece by piece
    EXPECT_TRUE(set.ReadWhole(kImagePartSectors, 1, buffer.data()));
    EXPECT_TRUE(SectorIs(buffer, 0, 0xB1));
    EXPECT_EQ(prompt.badSectorPrompts, 0);
}

// A read that ends exactly at part 0's end never needs image1.img.
TEST_F(ImageReadTest, ReadEndingAtThePartEndNeedsNoNextPart) {
    theJob.imageMultiPart = 1;
    WriteImageFile(folder / "image0.img", kPartBytes, {{kImagePartSectors - 1, 0xA0}});
    std::vector<uint8_t> buffer;
    EXPECT_EQ(Read(kImagePartSectors - 2, 2, buffer), 1);
    EXPECT_TRUE(SectorIs(buffer, 1, 0xA0));
    // A missing next part is passed over without a prompt; its sectors are zero.
    EXPECT_EQ(Read(kImagePartSectors - 1, 3, buffer), 1);
    EXPECT_TRUE(SectorIs(buffer, 0, 0xA0));
    EXPECT_TRUE(SectorIs(buffer, 1, 0));
    EXPECT_EQ(prompt.badSectorPrompts, 0);
}

}  // namespace
