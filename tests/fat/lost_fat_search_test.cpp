// The search for lost FAT file systems and Step 2(c)'s completion of what it
// found: on the sample disk with its partition table wiped, and on hit lists
// built by hand for the narrow cases.
#include "fat/lost_fat_search.h"

#include "app/recovery_job.h"
#include "partitions/lost_file_systems.h"
#include "platform/device_paths.h"
#include "platform/text_codec.h"
#include "support/memory_disk_test.h"
#include "support/scripted_prompt.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace {

// Builds a directory hit from only its sector and the cluster id it names as its own, leaving
// every other field at its default.
DirectoryHit Hit(uint32_t sector, uint32_t own) {
    DirectoryHit hit;
    hit.sector = sector;
    hit.ownId = own;
    return hit;
}

class LostFatSearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetRecoveryJob();
        store.ClearFoundItems();
    }
    FoundItemStore store;
    ScanProgress progress;
};

// Two hits 64 sectors apart whose ids differ by 8 fix the grid: 64 / 8 gives 8 sectors a cluster,
// and 10000 − 100 × 8 puts cluster 0 at sector 9200; both hits are then marked 1.
TEST_F(LostFatSearchTest, TwoDirectoriesOnOneGridInferAFileSystem) {
    store.directoryHits = {Hit(10000, 100), Hit(10064, 108)};
    InferFileSystems("FAT16", store, progress);
    ASSERT_EQ(store.fileSystems.size(), 1u);
    const FileSystemCandidate& c = store.fileSystems[0];
    EXPECT_EQ(c.fileSystemName, u"FAT16");
    EXPECT_EQ(c.sectorsPerCluster, 8u);
    EXPECT_EQ(c.cluster0Sector, 9200u);
    EXPECT_EQ(c.startSector, 0u);
    EXPECT_EQ(store.directoryHits[0].mark, 1);
    EXPECT_EQ(store.directoryHits[1].mark, 1);

    // A third directory on the grid with a cluster past 65,536: FAT32.
    store.fileSystems.clear();
    // The list and its count are both reset so the second inference starts from an empty store.
    store.fileSystemsEnumerated = 0;
    // The third hit sits on the same grid at cluster 70000, while Hit(50, 3) does not, because
    // cluster 3 would need sector 9200 + 3 × 8 = 9224.
    store.directoryHits = {Hit(10000, 100), Hit(10064, 108), Hit(9200 + 70000 * 8, 70000), Hit(50, 3)};
    InferFileSystems("FAT16", store, progress);
    ASSERT_EQ(store.fileSystems.size(), 1u);
    EXPECT_EQ(store.fileSystems[0].fileSystemName, u"FAT32");
    EXPECT_EQ(store.directoryHits[2].mark, 1);
    EXPECT_EQ(store.directoryHits[3].mark, -1);  // on no grid with another

    // Every sector a directory of the cluster before it: no pair, and each
    // hit is given up at once.
    store.fileSystems.clear();
    store.fileSystemsEnumerated = 0;
    store.directoryHits.clear();
    // Twenty thousand hits, sector s naming cluster s − 1; the assertions require only that no
    // candidate comes out and that the last hit ends marked -1.
    for (uint32_t s = 100; s < 20100; ++s) store.directoryHits.push_back(Hit(s, s - 1));
    InferFileSystems("FAT32", store, progress);
    EXPECT_TRUE(store.fileSystems.empty());
    EXPECT_EQ(store.directoryHits.back().mark, -1);
}

// The boot sector at 1000 puts cluster n at 1100 + 4n, up to sector 5000. Clusters 5 and 7 land at
// 1120 and 1128 and are marked 1, while cluster 9 at 1137 is one sector off and stays 0.
TEST_F(LostFatSearchTest, ABootSectorExplainsOnlyTheDirectoriesOnItsGrid) {
    FatBootHit boot;
    boot.bootSector = 1000;
    boot.sectorsPerCluster = 4;
    boot.cluster0Sector = 1100;
    boot.endSector = 5000;
    boot.fileSystemName = u"FAT32";
    FatBootHit lonely = boot;
    lonely.bootSector = 6000;
    lonely.cluster0Sector = 6100;
    lonely.endSector = 9000;
    store.directoryHits = {Hit(1100 + 4 * 5, 5), Hit(1100 + 4 * 9 + 1, 9), Hit(1100 + 4 * 7, 7), Hit(6000 + 4 * 5, 5)};
    FatBootHit odd = boot;  // three sectors a cluster: no FAT volume has that
    odd.bootSector = 900;
    odd.sectorsPerCluster = 3;
    odd.cluster0Sector = 1100 + 4 * 5 - 3 * 5;
    // The odd boot sector would place cluster 5 at 1105 + 15 = 1120, right on the first hit, yet
    // yields no candidate. The lonely one expects cluster 5 at 6120, not 6020, so the last hit
    // stays 0. Unmatched hits keep 0 here, unlike the -1 that inference gives.
    MatchBootSectors({odd, boot, lonely}, store, progress);
    ASSERT_EQ(store.fileSystems.size(), 1u);  // neither the odd one nor the last explains anything
    EXPECT_EQ(store.fileSystems[0].startSector, 1000u);
    EXPECT_EQ(store.fileSystems[0].endSector, 5000u);
    std::vector<int32_t> marks;
    for (const DirectoryHit& h : store.directoryHits) marks.push_back(h.mark);
    EXPECT_EQ(marks, (std::vector<int32_t>{1, 0, 1, 0}));
}

// A hand-made FAT32 boot sector at sector 100: 8 sectors a cluster, 32 reserved, 16-sector FATs,
// root at cluster 300, 65,536 sectors, and the 0x55AA signature at the end.
TEST_F(LostFatSearchTest, ABootSectorGivesTheGeometryOfItsType) {
    std::vector<uint8_t> sector(512, 0);
    sector[0x0D] = 8;
    sector[0x0E] = 32;                                // reserved
    sector[0x24] = 0x10;                              // 16 sectors per FAT
    sector[0x2C] = 0x2C, sector[0x2D] = 0x01;         // root cluster 300
    sector[0x20] = 0x00, sector[0x21] = 0x00, sector[0x22] = 0x01;  // 65,536 sectors
    sector[0x55] = '3', sector[0x56] = '2';
    sector[510] = 0x55, sector[511] = 0xAA;
    FatBootHit hit;
    ASSERT_TRUE(ReadFatBootHit(sector.data(), 100, hit));
    EXPECT_EQ(hit.fileSystemName, u"FAT32");
    EXPECT_EQ(hit.rootDirStart, 300u);
    // Cluster 0 lies two clusters before the data area: 100 + 32 + 2 × 16 − 2 × 8 = 148. The
    // second FAT starts one FAT after the first, which is also 148.
    EXPECT_EQ(hit.cluster0Sector, 100u + 32 + 2 * 16 - 2 * 8);
    EXPECT_EQ(hit.fat2Start, 100u + 32 + 16);
    EXPECT_EQ(hit.endSector, 100u + 65536);
    sector[0x55] = 'x';
    EXPECT_FALSE(ReadFatBootHit(sector.data(), 100, hit));  // neither "32" nor "16"
}

class LostDiskTest : public MemoryDiskTest<4096> {
protected:
    ScriptedPrompt prompt;
    FoundItemStore store;
    ScanProgress progress;
};

// FAT16 media bytes F8 FF FF are planted at sectors 1500, 1600 and 1440, all in front of a FAT16
// guessed to have cluster 0 at sector 2000.
TEST_F(LostDiskTest, AnInferredFat16LooksForItsFatCopiesBeforeItsClusters) {
    disk()[1500 * kSectorSize] = 0xF8, disk()[1500 * kSectorSize + 1] = 0xFF, disk()[1500 * kSectorSize + 2] = 0xFF;
    disk()[1600 * kSectorSize] = 0xF8, disk()[1600 * kSectorSize + 1] = 0xFF, disk()[1600 * kSectorSize + 2] = 0xFF;
    disk()[1440 * kSectorSize] = 0xF8, disk()[1440 * kSectorSize + 1] = 0xFF, disk()[1440 * kSectorSize + 2] = 0xFF;
    FileSystemCandidate inferred;
    inferred.fileSystemName = u"FAT16";
    inferred.sectorsPerCluster = 4;
    inferred.cluster0Sector = 2000;
    store.fileSystems = {inferred};
    theJob.rangeEnd = 4000;
    // ShowCandidate takes a one-based number. Looking back 550 sectors from 2000 reaches only
    // sector 1450, so it sees the marks at 1500 and 1600. That gives 100 sectors a FAT and the
    // root directory right after the second FAT, at 1700.
    ASSERT_TRUE(ShowCandidate(Source(), store, 1));
    const FileSystemCandidate& c = store.fileSystems[0];
    EXPECT_EQ(c.fat1Start, 1500u);  // 1440 lies before the 550 sectors looked at
    EXPECT_EQ(c.fat2Start, 1600u);
    EXPECT_EQ(c.sectorsPerFat, 100u);
    EXPECT_EQ(c.rootDirStart, 1700u);
    // The end comes from theJob.rangeEnd, set to 4000 above.
    EXPECT_EQ(c.endSector, 4000u);
    EXPECT_EQ(c.startSector, 2000u);
    EXPECT_EQ(theJob.jobGeometry.rootDirSectors, 32u);
    EXPECT_EQ(theJob.fileSystemName, "FAT16");
    // CandidateNumber reads back the number that CandidateLabel writes into the menu text.
    EXPECT_EQ(CandidateLabel(1, c), "File System 1 - FAT16");
    EXPECT_EQ(CandidateNumber("File System 12 - FAT32"), 12);
    // Only one candidate is stored, so number 2 is refused.
    EXPECT_FALSE(ShowCandidate(Source(), store, 2));
}

// The sample image is loaded into an in-memory device under its own path, and the disk-list
// override then makes it the only disk.
TEST(LostFatSearch, FindsTheFat32PartitionOfADiskWhoseTableIsGone) {
    ScriptedPrompt prompt;
    MemoryDevice device;
    std::string disk = std::string(VORNIX_FIXTURE_DIR) + "/sample-disk.img";
    std::ifstream in(disk, std::ios::binary);
    std::vector<uint8_t>& bytes = device.media[disk];
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::fill(bytes.begin() + 446, bytes.begin() + 510, 0);  // the four partition entries
    platform::SetDiskListOverride(std::vector<std::string>{disk});
    ResetRecoveryJob();
    theJob.platformTag = 'N';
    theJob.fileSystemName = "FAT32";
    // The search range is the whole image, counted in sectors.
    theJob.rangeEnd = bytes.size() / kSectorSize;
    FoundItemStore store;
    ScanProgress progress;
    {
        // The source is scoped so that it is gone before the results are inspected.
        SectorSource source(JobMedium());
        ASSERT_EQ(RunLostFatSearch(source, store, progress), ScanEnd::Found);
    }
    EXPECT_TRUE(progress.finishedToStep2c);
    ASSERT_EQ(store.fileSystems.size(), 1u);
    const FileSystemCandidate& c = store.fileSystems[0];
    EXPECT_EQ(c.fileSystemName, u"FAT32");
    // The candidate spans sectors 2048 to 83968, that is 81,920 sectors.
    EXPECT_EQ(c.startSector, 2048u);
    EXPECT_EQ(c.endSector, 83968u);
    ASSERT_FALSE(store.directoryHits.empty());
    for (const DirectoryHit& h : store.directoryHits)
        EXPECT_TRUE(h.mark == 1 || h.sector >= c.endSector) << h.sector;  // the NTFS side holds no FAT directory
    // The override is cleared so that later tests see the normal disk list again.
    platform::SetDiskListOverride(std::nullopt);
}

TEST(LostFatSearch, EachFileSystemFoundCanBeScannedInTurn) {
    // The FAT16 and FAT32 fixture volumes one after the other, without a table.
    ScriptedPrompt prompt;
    MemoryDevice device;
    std::vector<uint8_t>& bytes = device.media["lost"];
    // Sixty-three empty sectors come first, then the FAT16 image, with the FAT32 image right after
    // it, so the volumes' order on disk fixes their candidate numbers.
    bytes.assign(63 * kSectorSize, 0);
    for (const char* image : {"fat16.img", "fat32.img"}) {
        std::ifstream in(std::string(VORNIX_FIXTURE_DIR) + "/" + image, std::ios::binary);
        bytes.insert(bytes.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    platform::SetDiskListOverride(std::vector<std::string>{"lost"});
    ResetRecoveryJob();
    theJob.platformTag = 'N';
    theJob.fileSystemName = "FAT16";
    theJob.lostFsSearch = 1;
    theJob.rangeEnd = bytes.size() / kSectorSize;
    FoundItemStore store;
    {
        ScanProgress progress;
        SectorSource source(JobMedium());
        RunLostFatSearch(source, store, progress);
    }
    ASSERT_EQ(store.fileSystems.size(), 2u);
    std::vector<std::u16string> names;
    // Candidate 2 is the FAT32 volume and candidate 1 the FAT16 one, as the names check at the end
    // confirms.
    for (int number : {2, 1}) {  // Step 2(c)'s choice, then another after going back
        // Files from the previous volume are cleared so the check below sees only this volume's
        // files.
        store.ClearFoundFiles();
        SectorSource disk(MediumOf(PhysicalDriveName(0)));
        ASSERT_TRUE(ShowCandidate(disk, store, number));
        // The transfer works from the worker geometry and name, so the values ShowCandidate put
        // into theJob are copied over first.
        theJob.workerGeometry = theJob.jobGeometry;
        theJob.workerGeometry.fileSystemName = theJob.fileSystemName;
        store.currentFileSystem = number;
        ScanProgress progress;
        SectorSource source(JobMedium());
        ASSERT_EQ(RunLostFatTransfer(source, store, progress), ScanEnd::Found);
        bool named = false;
        for (const FoundFile& f : store.Files()) named = named || f.longName == u"Der Zauberberg.txt";
        EXPECT_TRUE(named) << number;  // in both volumes' Bücher/Romane
        names.push_back(platform::Utf8ToUtf16(theJob.fileSystemName));
    }
    EXPECT_EQ(names, (std::vector<std::u16string>{u"FAT32", u"FAT16"}));
    platform::SetDiskListOverride(std::nullopt);
}

}  // namespace
