// Step 2(a): what it shows on opening and what Next decides.
#include "partitions/partition_range.h"

#include "app/installation.h"
#include "app/recovery_job.h"
#include "partitions/partition_table.h"
#include "sectors/geometry_cache.h"
#include "support/scripted_prompt.h"
#include "support/temp_folder.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

// Tests Step 2(a): OpenPartitionRange fills the start, end and file-system choice from the job or
// from the partition chosen in Step 2, and PartitionRangeNext checks the typed range and picks the
// next outcome. SetUp makes the installation folder and resets the global theJob, so every test
// starts from an empty job. Messages shown to the user are caught by ScriptedPrompt and compared
// exactly. The parameterised suite inherits this fixture, so each case gets the same fresh state.
class PartitionRangeTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureInstallationFolder();
        ResetRecoveryJob();
    }
    // Keeps settings and the Activity Log in a throwaway folder; NextWritesTheJobAndTheStep2aBlock
    // reads the log from settings.folder.
    IsolatedSettings settings;
    // Collects every message shown; tests compare the whole list, so an extra message fails them.
    ScriptedPrompt prompt;
};

TEST_F(PartitionRangeTest, OpensOnThePartitionStep2Chose) {
    theJob.sourceName = "Disk1";
    theJob.selectedLabel = "Partition - 3 ( NTFS )";
    theJob.fileSystemName = "NTFS";
    // Disk1 selects theDiskPartitions[1], and "Partition - 3" selects entries[2], the third entry.
    theDiskPartitions[1].entries[2] = PartitionEntry{"NTFS", 129024, 159744, 0, {}};
    PartitionRangeView view = OpenPartitionRange();
    EXPECT_EQ(view.start, "129024");
    EXPECT_EQ(view.end, "159744");
    // The file-system index is 2 for NTFS and 3 for UNKNOWN; NextWritesTheJobAndTheStep2aBlock
    // shows that 1 stands for FAT32.
    EXPECT_EQ(view.fileSystem, 2);
    EXPECT_FALSE(view.typedRange);

    // The whole disk: the job's range and "UNKNOWN".
    theJob.fileSystemName = "UNKNOWN";
    // With UNKNOWN the view takes the job's own range, marks it as typed and rewrites
    // selectedLabel.
    theJob.rangeStart = 63;
    theJob.rangeEnd = 2097152;
    view = OpenPartitionRange();
    EXPECT_EQ(view.start, "63");
    EXPECT_EQ(view.end, "2097152");
    EXPECT_EQ(view.fileSystem, 3);
    EXPECT_TRUE(view.typedRange);
    EXPECT_EQ(theJob.selectedLabel, "File System  - UNKNOWN");
}

TEST_F(PartitionRangeTest, ARangePastTheDiskIsRefused) {
    DeviceInfo disk;
    disk.number = 0;
    disk.present = "1";
    // 1048576 bytes / 512 = 2048 sectors, the limit for the End sector.
    disk.size = "1048576";  // 2048 sectors
    WriteDeviceInfo(disk);
    theJob.sourceName = "Disk0";
    theJob.fileSystemName = "UNKNOWN";
    EXPECT_EQ(PartitionRangeNext("63", "4096", 1, true), RangeOutcome::Stay);
    EXPECT_EQ(prompt.messages, std::vector<std::string>{"The disk has 2048 sectors: the End sector can be 2048 at most."});
    // An End equal to the sector count is accepted; only a larger one is refused.
    EXPECT_EQ(PartitionRangeNext("63", "2048", 1, true), RangeOutcome::Search);
}

struct RangeCase {
    const char* name;
    const char* start;
    const char* end;
    int fileSystem;
    // Only kJobRaw and kJobImaging change the outcome here; 0 is an ordinary scan.
    int jobMode;
    RangeOutcome outcome;
    const char* message;
};

class PartitionRangeNextTest : public PartitionRangeTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(PartitionRangeNextTest, Decides) {
    const RangeCase& c = GetParam();
    theJob.jobMode = c.jobMode;
    theJob.fileSystemName = "UNKNOWN";
    EXPECT_EQ(PartitionRangeNext(c.start, c.end, c.fileSystem, true), c.outcome);
    EXPECT_EQ(prompt.messages, c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
}

// The cases show that an End of 4294967296 (2^32) is still accepted, that Start equal to End is
// refused, and that UNKNOWN stays in a scan but leads to raw recovery in raw mode.
INSTANTIATE_TEST_SUITE_P(
    Cases, PartitionRangeNextTest,
    ::testing::Values(RangeCase{"search", "63", "2097152", 1, 0, RangeOutcome::Search, nullptr},
                      RangeCase{"badStart", "x", "100", 1, 0, RangeOutcome::Stay, "Start sector is not valid."},
                      RangeCase{"past32Bits", "0", "4294967296", 1, 0, RangeOutcome::Search, nullptr},
                      RangeCase{"equal", "100", "100", 1, 0, RangeOutcome::Stay,
                                "End sector should be bigger than start sector."},
                      RangeCase{"unknownInAScan", "0", "100", 3, 0, RangeOutcome::Stay, "Select partition type."},
                      RangeCase{"unknownInRaw", "0", "100", 3, kJobRaw, RangeOutcome::RawRecovery, nullptr},
                      RangeCase{"imaging", "0", "100", 0, kJobImaging, RangeOutcome::DiskImaging, nullptr}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(PartitionRangeTest, NextWritesTheJobAndTheStep2aBlock) {
    theJob.lostFsSearchPasses = 1;
    ASSERT_EQ(PartitionRangeNext("63", "2097152", 1, true), RangeOutcome::Search);
    EXPECT_EQ(theJob.rangeStart, 63u);
    EXPECT_EQ(theJob.rangeEnd, 2097152u);
    EXPECT_EQ(theJob.fileSystemName, "FAT32");
    EXPECT_EQ(theJob.selectedLabel, "Partition - 1 (FAT32 )");
    // A successful Next clears any pending lost-file-system search passes.
    EXPECT_EQ(theJob.lostFsSearchPasses, 0);
    std::ifstream in(settings.folder / "data/Activity Log.txt", std::ios::binary);
    std::string report((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The block uses CRLF line ends and may appear anywhere in the log, so find is used rather
    // than an exact comparison.
    EXPECT_NE(report.find("Step 2 (a) :\r\n-------\r\nPartition Range Information : \r\nStarting Range : 63\r\n"
                          "Ending Range : 2097152\r\nFile System : FAT32"),
              std::string::npos);
}

}  // namespace
