// The FAT quick scan on the real FAT12, FAT16 and FAT32 images made by
// mkfs.fat and mtools, checked against the record the fixture script wrote
// of what it put there.
#include "fat/fat_quick_scan.h"

#include "app/recovery_job.h"
#include "fat/fat_volume.h"
#include "found/found_dates.h"
#include "platform/device_paths.h"
#include "platform/text_codec.h"
#include "sectors/sector_source.h"
#include "support/fat_listing.h"
#include "support/scripted_prompt.h"
#include "support/temp_folder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sstream>

namespace {

std::string Fixture(const std::string& name) { return std::string(VORNIX_FIXTURE_DIR) + "/" + name; }

// Listings are multisets of rows, so order does not matter but duplicates do: an item listed twice
// makes the comparison fail.
std::multiset<std::string> Listing(const FoundItemStore& store) { return FatListing(store); }
std::multiset<std::string> Expected(const std::string& image) { return ExpectedListing(image); }

// Each parameter pair is an image file name and the file-system name given to validation.
class FatFixtureTest : public ::testing::TestWithParam<std::pair<const char*, const char*>> {
protected:
    void SetUp() override {
        ResetRecoveryJob();
        theJob.platformTag = 'N';
        store.ClearFoundItems();
    }
    void TearDown() override { platform::SetDiskListOverride(std::nullopt); }

    // Validates the volume of `path` as Step 2 would and runs the scan.
    ScanEnd Scan(const std::string& path, const std::string& fileSystem) {
        // The disk list is narrowed to the one image before the medium is opened, so JobMedium
        // reads that file.
        platform::SetDiskListOverride(std::vector<std::string>{path});
        SetDeviceBackend(nullptr);
        theJob.fileSystemName = fileSystem;
        // The job's range ends at the image's last whole sector.
        theJob.rangeEnd = std::filesystem::file_size(path) / kSectorSize;
        SectorSource source(JobMedium());
        EXPECT_EQ(ValidateFatBootSector(source, fileSystem, 0), 1);
        // Validation fills jobGeometry, and the scan reads workerGeometry, so the copy is made
        // after the check.
        theJob.workerGeometry = theJob.jobGeometry;
        theJob.workerGeometry.fileSystemName = fileSystem;
        return RunFatQuickScan(source, store, progress);
    }

    FoundItemStore store;
    ScanProgress progress;
    ScriptedPrompt prompt;
};

TEST_P(FatFixtureTest, ListsEveryLiveAndDeletedItemTheImageHolds) {
    auto [image, fileSystem] = GetParam();
    ASSERT_EQ(Scan(Fixture(image), fileSystem), ScanEnd::Found);
    // A finished quick scan leaves stopRequested set. The empty-root test shows it stays false
    // when the scan gives way to the exhaustive one.
    EXPECT_TRUE(progress.stopRequested);
    EXPECT_EQ(Listing(store), Expected(image));
    // folderCount and totalSize are running totals kept by the store, checked here against its
    // lists.
    EXPECT_EQ(store.folderCount, static_cast<int32_t>(store.Folders().size()));
    uint64_t total = 0;
    for (const FoundFile& f : store.Files()) total += f.size;
    EXPECT_EQ(store.totalSize, total);
    // Every item was written at the fixture script's time stamp.
    for (const FoundFile& f : store.Files()) {
        // Accessed compares as a date only, since a FAT entry holds a date of last access and no
        // time.
        EXPECT_EQ(IsoDate(f.times, DateColumn::Modified, false), "2008-03-05T17:09:32");
        EXPECT_EQ(IsoDate(f.times, DateColumn::Accessed, false), "2008-03-05");
    }
    // A clean scan raises no dialog.
    EXPECT_TRUE(prompt.messages.empty());
}

// Each instance is named by its file-system name, for example FAT16.
INSTANTIATE_TEST_SUITE_P(Images, FatFixtureTest,
                         ::testing::Values(std::pair{"fat12.img", "FAT12"}, std::pair{"fat16.img", "FAT16"},
                                           std::pair{"fat32.img", "FAT32"}),
                         [](const auto& p) { return std::string(p.param.second); });

class FatDamageTest : public FatFixtureTest {
protected:
    // A writable copy of a fixture.
    std::string Copy(const std::string& image) {
        // Damage goes to a copy in the temp folder, so the shared fixture stays whole for the
        // other tests.
        std::string path = folder / image;
        std::filesystem::copy_file(Fixture(image), path);
        return path;
    }
    void Zero(const std::string& path, uint64_t sector, uint32_t count) {
        std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
        out.seekp(static_cast<std::streamoff>(sector * kSectorSize));
        std::string zeros(size_t{count} * kSectorSize, '\0');
        out.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
    }
    TempFolder folder;
};

TEST_F(FatDamageTest, AFolderWhoseClusterHoldsOtherDataKeepsNoChildren) {
    std::string path = Copy("fat16.img");
    ASSERT_EQ(Scan(path, "FAT16"), ScanEnd::Found);
    int64_t music = -1;
    for (size_t i = 0; i < store.Folders().size(); ++i)
        if (store.Folders()[i].shortName == "" && store.Folders()[i].longName == u"Music") music = int64_t(i);
    ASSERT_GE(music, 0);
    // ownId serves as the folder's first cluster for ClusterSector below.
    uint32_t cluster = store.Folders()[size_t(music)].ownId;
    EXPECT_FALSE(store.ChildFiles(cluster).empty());

    // After its cluster is zeroed, Music is still listed from its parent's entry, but it has no
    // children because its cluster no longer holds entries.
    Zero(path, ClusterSector(theJob.workerGeometry, cluster), theJob.workerGeometry.sectorsPerCluster);
    store.ClearFoundItems();
    ASSERT_EQ(Scan(path, "FAT16"), ScanEnd::Found);
    EXPECT_GE(store.FindFolder(cluster, 0), 0);
    EXPECT_TRUE(store.ChildFiles(cluster).empty());
}

TEST_F(FatDamageTest, CrossLinkedDirectoriesAreReadOnceEach) {
    std::string path = Copy("fat16.img");
    ASSERT_EQ(Scan(path, "FAT16"), ScanEnd::Found);
    // A folder is found by its long name or by its short name widened to UTF-16. 0 means not
    // found, since FAT data clusters start at 2.
    auto clusterOf = [&](const std::u16string& name) {
        for (const FoundFolder& f : store.Folders())
            if (f.longName == name || platform::Utf8ToUtf16(f.shortName) == name) return f.ownId;
        return 0u;
    };
    uint32_t music = clusterOf(u"Music"), books = clusterOf(u"Bücher");
    ASSERT_NE(music, 0u);
    ASSERT_NE(books, 0u);
    // Bücher's chain runs on into Music's first cluster, in both FAT copies,
    // and Bücher's cluster has no end marker left (its free slots are deleted
    // empty entries), so its walk goes on into the next cluster.
    std::fstream io(path, std::ios::binary | std::ios::in | std::ios::out);
    for (uint32_t fat : {theJob.workerGeometry.fat1Start, theJob.workerGeometry.fat2Start}) {
        // FAT16 entries are 2 bytes, so Bücher's entry lies books*2 bytes into each copy. It is
        // written little-endian to point at Music.
        io.seekp(static_cast<std::streamoff>(uint64_t{fat} * kSectorSize + books * 2));
        char link[2] = {static_cast<char>(music & 0xFF), static_cast<char>(music >> 8)};
        io.write(link, 2);
    }
    auto clusterAt = static_cast<std::streamoff>(uint64_t{ClusterSector(theJob.workerGeometry, books)} * kSectorSize);
    std::string cluster(size_t{theJob.workerGeometry.sectorsPerCluster} * kSectorSize, '\0');
    io.seekg(clusterAt);
    io.read(cluster.data(), static_cast<std::streamsize>(cluster.size()));
    // Slots are 32 bytes, and only each slot's first byte is changed, from the 0 end marker to the
    // 0xE5 deleted mark.
    for (size_t at = 0; at < cluster.size(); at += 32)
        if (cluster[at] == '\0') cluster[at] = '\xE5';
    io.seekp(clusterAt);
    io.write(cluster.data(), static_cast<std::streamsize>(cluster.size()));
    io.close();
    store.ClearFoundItems();
    ASSERT_EQ(Scan(path, "FAT16"), ScanEnd::Found);
    EXPECT_EQ(Listing(store), Expected("fat16.img"));  // nothing of Music listed twice
}

TEST_F(FatDamageTest, AnEmptyRootSwitchesToTheExhaustiveScan) {
    std::string path = Copy("fat16.img");
    platform::SetDiskListOverride(std::vector<std::string>{path});
    SectorSource source(JobMedium());
    ASSERT_EQ(ValidateFatBootSector(source, "FAT16", 0), 1);
    // Validation runs first so that jobGeometry gives the root area's place and size before it is
    // zeroed. Scan validates the boot sector again, and the boot sector is untouched.
    Zero(path, theJob.jobGeometry.rootDirStart, theJob.jobGeometry.rootDirSectors);
    // An empty root ends the quick scan with NothingFound and one notice, and stopRequested stays
    // false.
    EXPECT_EQ(Scan(path, "FAT16"), ScanEnd::NothingFound);
    EXPECT_FALSE(progress.stopRequested);
    EXPECT_EQ(prompt.messages,
              std::vector<std::string>{"Switching to Exhaustive Scan for Lost files & folders. This will take long time."});
}

TEST_F(FatDamageTest, UnwalkableGeometryReadsNothing) {
    platform::SetDiskListOverride(std::vector<std::string>{Fixture("fat32.img")});
    // An all-zero geometry is not walkable, as the volume test checks, and the scan ends with
    // NothingFound.
    theJob.workerGeometry = VolumeGeometry{};
    theJob.workerGeometry.fileSystemName = "FAT32";
    SectorSource source(JobMedium());
    EXPECT_EQ(RunFatQuickScan(source, store, progress), ScanEnd::NothingFound);
}

TEST_F(FatDamageTest, CancelLeavesAtTheNextSafePoint) {
    // Cancelling before the scan starts makes it end with Cancelled instead of a result.
    progress.Cancel();
    EXPECT_EQ(Scan(Fixture("fat32.img"), "FAT32"), ScanEnd::Cancelled);
}

}  // namespace
