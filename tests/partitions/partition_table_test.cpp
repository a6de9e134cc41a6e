/*
 * Builds MBR partition records in a memory disk and checks what ReadPartitionTable lists: nothing
 * without the signature, a bare volume as partition one, file-system choice by boot-sector text
 * before type byte, logical partitions along an extended chain, loop and count limits. It also
 * checks the Step 2 size text and disk chart, the decisions of Step2Next for partition and
 * whole-disk rows, and the Step 2 block written to the Activity Log. Each Step2Next test resets
 * the job and uses isolated settings, since the job and the log are shared global state.
 */
#include "partitions/partition_table.h"

#include "app/installation.h"
#include "app/recovery_job.h"
#include "partitions/step2_logic.h"
#include "platform/device_paths.h"
#include "sectors/geometry_cache.h"
#include "support/bytes.h"
#include "support/memory_disk_test.h"
#include "support/scripted_prompt.h"
#include "support/temp_folder.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

class PartitionTableTest : public MemoryDiskTest<> {
protected:

    // Writes slot slot of the record in recordSector: type at +4, start at +8 and sector count at
    // +12, from 0x1BE + 16 × slot (slot 2 lands at 0x1DE). It also sets 0x55 0xAA at 510 so that
    // the sector counts as a record.
    void Entry(uint32_t recordSector, int slot, uint8_t type, uint32_t start, uint32_t count) {
        size_t at = size_t{recordSector} * kSectorSize + 0x1BE + 16 * size_t(slot);
        disk()[at + 4] = type;
        Put32(disk(), at + 8, start);
        Put32(disk(), at + 12, count);
        disk()[size_t{recordSector} * kSectorSize + 510] = 0x55;
        disk()[size_t{recordSector} * kSectorSize + 511] = 0xAA;
    }
    void Text(uint32_t sector, size_t offset, const char* text) {
        // Copies only strlen bytes with no terminator, leaving the bytes after the text unchanged.
        std::memcpy(&disk()[size_t{sector} * kSectorSize + offset], text, std::strlen(text));
    }
    const DiskPartitionTable& Read() { return ReadPartitionTable(0, Source()); }
};

TEST_F(PartitionTableTest, ASectorWithoutSignatureListsNothing) {
    EXPECT_EQ(Read().count, 0);
}

TEST_F(PartitionTableTest, AVolumeWithoutATableIsPartitionOne) {
    // Offset 0x52 holds the FAT32 type text and 0x20 holds the total sector count, which becomes
    // the end: 0 + 81920.
    Text(0, 0x52, "FAT32   ");
    Put32(disk(), 0x20, 81920);
    disk()[510] = 0x55;  // one signature byte is enough
    const DiskPartitionTable& table = Read();
    ASSERT_EQ(table.count, 1);
    EXPECT_EQ(table.entries[0].fileSystemName, "FAT32");
    EXPECT_EQ(table.entries[0].startSector, 0u);
    EXPECT_EQ(table.entries[0].endSector, 81920u);
}

TEST_F(PartitionTableTest, TextWinsOverTypeAndTypeDecidesWithoutText) {
    // Entries end at start plus count: 200 + 50 = 250 for the second listed one.
    Entry(0, 0, 0x07, 100, 50);  // says NTFS, holds FAT32
    Text(100, 0x52, "FAT32");
    Entry(0, 1, 0x0C, 200, 50);  // FAT32 by its type
    // Both types 0x01 and 0x83 are left out of the primary list, so only two of the four slots
    // appear.
    Entry(0, 2, 0x01, 300, 50);  // FAT12: not listed as a primary entry
    Text(300, 0x36, "FAT12");
    Entry(0, 3, 0x83, 400, 50);  // Linux: not listed
    const DiskPartitionTable& table = Read();
    ASSERT_EQ(table.count, 2);
    EXPECT_EQ(table.entries[0].fileSystemName, "FAT32");
    EXPECT_EQ(table.entries[1].fileSystemName, "FAT32");
    EXPECT_EQ(table.entries[1].endSector, 250u);
    EXPECT_EQ(PartitionLabel(2, "FAT32"), "Partition - 2 ( FAT32 )");
}

TEST_F(PartitionTableTest, LogicalPartitionsCountFromTheirRecord) {
    Entry(0, 0, 0x0C, 63, 100);
    // Type 0x0F opens an extended chain at sector 1000, where the next record is read.
    Entry(0, 1, 0x0F, 1000, 2000);
    // Logical entries count from their own record: 1000 + 10 = 1010, ending at 1110.
    Entry(1000, 0, 0x01, 10, 100);  // FAT16 inside the chain, though type 0x01
    // The link is relative to the extended start, so the next record is at 1000 + 500 = 1500 and
    // its entry starts at 1520.
    Entry(1000, 1, 0x05, 500, 600);  // link: relative to the extended start
    Entry(1500, 0, 0x06, 20, 100);
    const DiskPartitionTable& table = Read();
    ASSERT_EQ(table.count, 3);
    EXPECT_EQ(table.entries[1].fileSystemName, "FAT16");
    EXPECT_EQ(table.entries[1].startSector, 1010u);
    EXPECT_EQ(table.entries[1].endSector, 1110u);
    EXPECT_EQ(table.entries[2].startSector, 1520u);
}

TEST_F(PartitionTableTest, AChainThatPointsBackAtItselfStops) {
    Entry(0, 0, 0x0F, 1000, 2000);
    Entry(1000, 0, 0x06, 10, 100);
    // A link of 0 points back to sector 1000, the record just read; the walk stops after its one
    // entry.
    Entry(1000, 1, 0x05, 0, 2000);  // back to the first record
    EXPECT_EQ(Read().count, 1);
}

TEST_F(PartitionTableTest, AtMost26Partitions) {
    Entry(0, 0, 0x0F, 100, 4000);
    for (uint32_t i = 0; i < 40; ++i) {
        // Each record at 100 + 10i holds one volume and a link of 10(i + 1), which lands on the
        // next record at 100 + 10(i + 1); 40 records are more than the cap.
        Entry(100 + 10 * i, 0, 0x06, 1, 5);
        Entry(100 + 10 * i, 1, 0x05, 10 * (i + 1), 10);
    }
    EXPECT_EQ(Read().count, kMaxPartitions);
}

TEST(Step2Sizes, PartitionSizesAndCharts) {
    EXPECT_EQ(PartitionSizeText(0, 2097152), "1 GB");
    EXPECT_EQ(PartitionSizeText(0, 2048), "1 MB");
    // 2047 × 512 = 1,048,064 bytes, under 1 MB, gives empty text, while 2048 sectors give "1 MB".
    EXPECT_EQ(PartitionSizeText(0, 2047), "");  // 1,048,064 bytes
    DiskPartitionTable table;
    table.count = 3;
    // 250000 sectors × 512 = 128,000,000 bytes, 25.6 % of the disk, shown as 25.
    table.entries[0] = {"FAT32", 0, 250000, 0, {}};    // 25.6 % of 500,000,000 bytes
    table.entries[1] = {"NTFS", 250000, 500000, 0, {}};
    table.entries[2] = {"NTFS", 500000, 900000, 0, {}};
    IsolatedSettings settings;
    DeviceInfo info;
    info.number = 0;
    info.present = "x";
    info.size = "500000000";
    info.model = "Model X";
    WriteDeviceInfo(info);
    Step2View view = DiskView("Disk0", table);
    EXPECT_EQ(view.heading, "You have selected Disk0 with following properties :");
    EXPECT_EQ(view.rows[0].value, "Model X");
    // 500000000 / 1048576 ≈ 476.8, shown as "476 MB".
    EXPECT_EQ(view.rows[2].value, "476 MB");  // as Step 1 shows it
    EXPECT_EQ(view.diskSizeBytes, 500000000u);
    ASSERT_EQ(view.chart.slices.size(), 3u);
    EXPECT_EQ(view.chart.title, "Partitions");
    EXPECT_EQ(view.chart.slices[0].label, "Partition1");
    EXPECT_EQ(view.chart.slices[0].value, 25);
    EXPECT_EQ(view.chart.slices[1].value, 25);
    // The third share is 400000 sectors, about 41 % of the disk, but the chart gives it 100 - 25 -
    // 25 = 50.
    EXPECT_EQ(view.chart.slices[2].value, 50);  // 100 minus the others
}

struct NextCase {
    const char* name;
    std::vector<std::string> values;
    bool exhaustive;
    int jobMode;
    int imaging;
    int image;
    // The expected Step2Next result; message, when set, is the only prompt expected, and
    // rangeStart is checked only when no message is shown.
    Step2Outcome outcome;
    const char* message;
    uint64_t rangeStart;
};

class Step2NextTest : public ::testing::TestWithParam<NextCase> {};

TEST_P(Step2NextTest, Decides) {
    IsolatedSettings settings;
    EnsureInstallationFolder();
    ResetRecoveryJob();
    ScriptedPrompt prompt;
    const NextCase& c = GetParam();
    theJob.jobMode = c.jobMode;
    theJob.imagingJob = c.imaging;
    theJob.sourceIsImage = c.image;
    Step2Choice choice{c.values, 1000 * 512, c.exhaustive};
    EXPECT_EQ(Step2Next(choice), c.outcome);
    if (c.message) {
        EXPECT_EQ(prompt.messages, std::vector<std::string>{c.message});
    } else {
        EXPECT_TRUE(prompt.messages.empty());
        // The job's start is checked only on success, since refused choices leave it unset.
        EXPECT_EQ(theJob.rangeStart, c.rangeStart);
    }
}

// Partition rows: type, size text, start and end; 83968 - 2048 = 81920 sectors × 512 = 40 MB.
const std::vector<std::string> kFat32 = {"FAT32", "40 MB", "2048", "83968"};
// Three values with no start or end: the rows of a whole-disk selection.
const std::vector<std::string> kDiskRows = {"Model", "Fixed hard disk media", "512000"};

// Partition rows go straight to Scan, or to PartitionRange with the exhaustive search. Disk rows
// need the exhaustive search, imaging or raw mode. The whole-disk range starts at 63, except at 0
// for an image source or an imaging job.
INSTANTIATE_TEST_SUITE_P(
    Cases, Step2NextTest,
    ::testing::Values(
        NextCase{"partition", kFat32, false, 0, 0, 0, Step2Outcome::Scan, nullptr, 2048},
        NextCase{"partitionSearch", kFat32, true, 0, 0, 0, Step2Outcome::PartitionRange, nullptr, 2048},
        NextCase{"badStart", {"NTFS", "", "x12", "99"}, false, 0, 0, 0, Step2Outcome::Stay, "Start sector is not valid", 0},
        NextCase{"badEnd", {"NTFS", "", "12", ""}, false, 0, 0, 0, Step2Outcome::Stay, "End sector is not valid", 0},
        NextCase{"endBeforeStart", {"FAT16", "", "500", "400"}, false, 0, 0, 0, Step2Outcome::Stay,
                 "End sector should be bigger than Start sector", 0},
        NextCase{"diskWithoutSearch", kDiskRows, false, 0, 0, 0, Step2Outcome::Stay, "Select partition type", 0},
        NextCase{"diskSearch", kDiskRows, true, 0, 0, 0, Step2Outcome::PartitionRange, nullptr, 63},
        NextCase{"imageSearch", kDiskRows, true, 0, 0, 1, Step2Outcome::PartitionRange, nullptr, 0},
        NextCase{"imaging", kDiskRows, false, kJobImaging, 1, 0, Step2Outcome::PartitionRange, nullptr, 0},
        NextCase{"raw", kDiskRows, false, kJobRaw, 0, 0, Step2Outcome::PartitionRange, nullptr, 63}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Step2Report, NextWritesTheStep2Block) {
    IsolatedSettings settings;
    EnsureInstallationFolder();
    ResetRecoveryJob();
    ScriptedPrompt prompt;
    theJob.selectedLabel = "Partition - 1 ( FAT32 )";
    theJob.diskNumber = 3;
    // Not exhaustive, so lostFsSearch stays 0 and the log says "Not Checked".
    Step2Next(Step2Choice{kFat32, 0, false});
    EXPECT_EQ(theJob.fileSystemName, "FAT32");
    EXPECT_EQ(theJob.rangeEnd, 83968u);
    EXPECT_EQ(theJob.jobDiskNumber, 3);
    EXPECT_EQ(theJob.lostFsSearch, 0);
    std::ifstream in(settings.folder / "data/Activity Log.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // The log holds only this block, which starts with two blank CRLF lines.
    EXPECT_EQ(text.str(), "\r\n\r\nStep 2 :\r\n-------\r\nSelected Information : Partition - 1 ( FAT32 )"
                          "\r\nPartition Type : FAT32\r\nPartition Size : 40 MB\r\nStart Sector : 2048"
                          "\r\nEnd Sector : 83968\r\nSearch Exhaustive : Not Checked");
}

}  // namespace
