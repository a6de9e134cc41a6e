// The FAT exhaustive scan on copies of the fixtures made by mkfs.fat and
// mtools, whole and with their directory tree broken.
#include "fat/fat_exhaustive_scan.h"

#include "app/recovery_job.h"
#include "fat/fat_volume.h"
#include "platform/device_paths.h"
#include "support/fat_listing.h"
#include "support/scripted_prompt.h"
#include "support/temp_folder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <set>

namespace {

// Fixture images are read from the folder the build passes in VORNIX_FIXTURE_DIR. Prepare copies
// them before any byte is changed.
std::string Fixture(const std::string& name) { return std::string(VORNIX_FIXTURE_DIR) + "/" + name; }

// A listing row with the first component of its path cut off; nothing for
// a row at the top.
std::multiset<std::string> BelowTop(const std::multiset<std::string>& rows) {
    std::multiset<std::string> inside;
    for (const std::string& row : rows) {
        // Rows are tab-separated as kind, flag and path, then more fields, so the path begins
        // after the second tab. For example, "folder\tn\tLost\t0" has its path at index 9.
        size_t path = row.find('\t', row.find('\t') + 1) + 1;
        size_t slash = row.find('/', path), tab = row.find('\t', path);
        // slash < tab holds only when the path itself has a slash. A top-level row has none, so
        // find returns npos and the row is dropped.
        if (slash < tab) inside.insert(row.substr(0, path) + row.substr(slash + 1));
    }
    return inside;
}

// The path of a listing row.
std::string PathOf(const std::string& row) {
    size_t path = row.find('\t', row.find('\t') + 1) + 1;
    return row.substr(path, row.find('\t', path) - path);
}

class FatExhaustiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetRecoveryJob();
        // Each test starts from a reset job with the platform tag that start-up sets.
        theJob.platformTag = 'N';
    }
    // The disk-list override is set through a free function and outlives the fixture, so it is
    // cleared after every test.
    void TearDown() override { platform::SetDiskListOverride(std::nullopt); }

    // A writable copy of a fixture, validated as Step 2 would.
    std::string Prepare(const std::string& image, const std::string& fileSystem) {
        std::string path = folder / image;
        std::filesystem::copy_file(Fixture(image), path);
        platform::SetDiskListOverride(std::vector<std::string>{path});
        theJob.fileSystemName = fileSystem;
        // The job's range ends at the image's last whole sector.
        theJob.rangeEnd = std::filesystem::file_size(path) / kSectorSize;
        SectorSource source(JobMedium());
        // Validation fills theJob.jobGeometry, and the scan reads workerGeometry, so the geometry
        // is copied over only after validation returns 1.
        EXPECT_EQ(ValidateFatBootSector(source, fileSystem, 0), 1);
        theJob.workerGeometry = theJob.jobGeometry;
        theJob.workerGeometry.fileSystemName = fileSystem;
        return path;
    }
    ScanEnd Scan() {
        SectorSource source(JobMedium());
        return RunFatExhaustiveScan(source, store, progress);
    }
    void Zero(const std::string& path, uint64_t sector, uint32_t count) {
        std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
        // The stream is opened in and out, so the file is not truncated; count whole sectors from
        // `sector` are overwritten in place.
        out.seekp(static_cast<std::streamoff>(sector * kSectorSize));
        std::string zeros(size_t{count} * kSectorSize, '\0');
        out.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
    }

    TempFolder folder;
    FoundItemStore store;
    ScanProgress progress;
    ScriptedPrompt prompt;
};

TEST_F(FatExhaustiveTest, AWholeVolumeListsWhatTheQuickScanDoesUnderItsNames) {
    for (auto [image, fileSystem] : {std::pair{"fat16.img", "FAT16"}, std::pair{"fat32.img", "FAT32"}}) {
        // Both images run in one test, so the store and any earlier copy are cleared first.
        // Without the remove, copy_file would fail because the target exists.
        store.ClearFoundItems();
        std::filesystem::remove(folder / image);
        Prepare(image, fileSystem);
        ASSERT_EQ(Scan(), ScanEnd::Found) << image;
        EXPECT_TRUE(progress.finishedToStep4);
        std::multiset<std::string> expected = ExpectedListing(image);
        // The exhaustive scan lists a Lost folder even when every item is reachable, so that one
        // row is added to the quick scan's record.
        expected.insert("folder\tn\tLost\t0");
        EXPECT_EQ(FatListing(store), expected) << image;
    }
}

TEST_F(FatExhaustiveTest, ALostRootLeavesItsFoldersNumberedWithEverythingInsideThem) {
    std::string path = Prepare("fat32.img", "FAT32");
    const VolumeGeometry& g = theJob.workerGeometry;
    {
        SectorSource source(JobMedium());
        // The root's clusters are found by following the FAT32 chain from the root cluster before
        // anything is damaged, and then each one is zeroed.
        for (uint32_t cluster : FollowClusterChain(source, g, g.rootDirStart, false))
            Zero(path, ClusterSector(g, cluster), g.sectorsPerCluster);  // the whole root directory
    }
    ASSERT_EQ(Scan(), ScanEnd::Found);
    // Below the root the names come from the folders' own entries; the top
    // folders keep "Dir" and their number, in the order of their clusters.
    std::multiset<std::string> listed = FatListing(store);
    // Once the first path component is cut, the rows match the record, because only the top-level
    // names are lost.
    EXPECT_EQ(BelowTop(listed), BelowTop(ExpectedListing("fat32.img")));
    std::regex numbered("Dir[0-9]+");
    for (const std::string& row : listed) {
        std::string item = PathOf(row);
        bool top = item.find('/') == std::string::npos;
        // Every top-level item must be Lost or a DirN name.
        EXPECT_TRUE(!top || item == "Lost" || std::regex_match(item, numbered)) << item;
    }
}

TEST_F(FatExhaustiveTest, AFolderWhoseParentIsGoneHangsUnderLost) {
    std::string path = Prepare("fat16.img", "FAT16");
    ASSERT_EQ(Scan(), ScanEnd::Found);
    const FoundFolder* romane = nullptr;
    for (const FoundFolder& f : store.Folders())
        if (f.longName == u"Romane" || f.shortName == "ROMANE") romane = &f;
    ASSERT_TRUE(romane);
    uint32_t own = romane->ownId, parent = romane->parentId;
    // Bücher, the folder that named Romane, loses its first cluster.
    Zero(path, ClusterSector(theJob.workerGeometry, parent), theJob.workerGeometry.sectorsPerCluster);
    store.ClearFoundItems();
    ASSERT_EQ(Scan(), ScanEnd::Found);
    // After the rescan the folder is found by the same own id, now with the lost folder as parent
    // and a numbered name.
    int64_t index = store.FindFolder(own, 0);
    ASSERT_GE(index, 0);
    const FoundFolder& lost = store.Folders()[size_t(index)];
    EXPECT_EQ(lost.parentId, kLostFolderId);
    EXPECT_TRUE(std::regex_match(lost.shortName, std::regex("Dir[0-9]+"))) << lost.shortName;
    ASSERT_EQ(store.ChildFiles(own).size(), 1u);  // its file keeps its name
    EXPECT_EQ(store.Files()[store.ChildFiles(own)[0]].longName, u"Der Zauberberg.txt");
}

TEST_F(FatExhaustiveTest, AGeometryThatCannotBeSearchedIsRefused) {
    Prepare("fat16.img", "FAT16");
    // The zero is set in the job geometry after Prepare, and the scan then ends with NothingFound,
    // an empty store and a status text.
    theJob.jobGeometry.sectorsPerCluster = 0;
    EXPECT_EQ(Scan(), ScanEnd::NothingFound);
    EXPECT_TRUE(store.Folders().empty());
    EXPECT_FALSE(progress.Status().empty());
}

}  // namespace
