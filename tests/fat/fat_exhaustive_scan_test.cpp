// The FAT exhaustive scan on copies of the fixtures made by mkfs.fat and
// mtools, whole and with their directory tree broken.
#include "fat/fat_exhaustive_scan.h"

#include "app/recovery_job.h"
#include "fat/fat_volume.h"
#include "platform/device_paths.h"
#include "support/scripted_prompt.h"
#include "support/temp_folder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <sstream>
#include <tuple>

namespace {

std::string Fixture(const std::string& name) { return std::string(VORNIX_FIXTURE_DIR) + "/" + name; }
std::string SourceFile(const std::string& name) { return std::string(VORNIX_FIXTURE_SOURCE_DIR) + "/" + name; }

struct Row {
    std::string kind, deleted, path, size;
    bool operator<(const Row& o) const {
        return std::tie(kind, deleted, path, size) < std::tie(o.kind, o.deleted, o.path, o.size);
    }
    bool operator==(const Row& o) const { return !(*this < o) && !(o < *this); }
};

// The rows of the fixture's listing ("kind<TAB>deleted<TAB>path<TAB>size").
std::multiset<Row> Expected(const std::string& image) {
    std::ifstream in(SourceFile(image + ".expected"));
    std::multiset<Row> rows;
    for (std::string line; std::getline(in, line);) {
        std::stringstream fields(line);
        Row r;
        if (std::getline(fields, r.kind, '\t') && std::getline(fields, r.deleted, '\t') &&
            std::getline(fields, r.path, '\t') && std::getline(fields, r.size, '\t'))
            rows.insert(r);
    }
    return rows;
}

std::multiset<Row> Listing(const FoundItemStore& store) {
    auto pathOf = [&](uint32_t parent, std::string path) {
        for (int depth = 0; parent != 0 && depth < 64; ++depth) {
            int64_t index = store.FindFolder(parent, 0);
            if (index < 0) return "?/" + path;
            const FoundFolder& f = store.Folders()[static_cast<size_t>(index)];
            path = DisplayName(f.shortName, f.longName) + "/" + path;
            parent = f.parentId;
        }
        return path;
    };
    std::multiset<Row> rows;
    for (const FoundFolder& f : store.Folders())
        rows.insert({"folder", std::string(1, f.deleted), pathOf(f.parentId, DisplayName(f.shortName, f.longName)), "0"});
    for (const FoundFile& f : store.Files())
        rows.insert({"file", std::string(1, f.deleted), pathOf(f.parentId, DisplayName(f.shortName, f.longName)),
                     std::to_string(f.size)});
    return rows;
}

class FatExhaustiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetRecoveryJob();
        theJob.platformTag = 'N';
    }
    void TearDown() override { platform::SetDiskListOverride(std::nullopt); }

    // A writable copy of a fixture, validated as Step 2 would.
    std::string Prepare(const std::string& image, const std::string& fileSystem) {
        std::string path = folder / image;
        std::filesystem::copy_file(Fixture(image), path);
        platform::SetDiskListOverride(std::vector<std::string>{path});
        theJob.fileSystemName = fileSystem;
        theJob.rangeEnd = std::filesystem::file_size(path) / kSectorSize;
        SectorSource source(JobMedium());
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
        store.ClearFoundItems();
        std::filesystem::remove(folder / image);
        Prepare(image, fileSystem);
        ASSERT_EQ(Scan(), ScanEnd::Found) << image;
        EXPECT_TRUE(progress.finishedToStep4);
        std::multiset<Row> expected = Expected(image);
        expected.insert({"folder", "n", "Lost", "0"});
        EXPECT_EQ(Listing(store), expected) << image;
    }
}

TEST_F(FatExhaustiveTest, ALostRootLeavesItsFoldersNumberedWithEverythingInsideThem) {
    std::string path = Prepare("fat32.img", "FAT32");
    const VolumeGeometry& g = theJob.workerGeometry;
    {
        SectorSource source(JobMedium());
        for (uint32_t cluster : FollowClusterChain(source, g, g.rootDirStart, false))
            Zero(path, ClusterSector(g, cluster), g.sectorsPerCluster);  // the whole root directory
    }
    ASSERT_EQ(Scan(), ScanEnd::Found);
    // Below the root the names come from the folders' own entries; the top
    // folders keep "Dir" and their number, in the order of their clusters.
    auto belowTop = [](const std::multiset<Row>& rows) {
        std::multiset<Row> inside;
        for (Row r : rows) {
            size_t slash = r.path.find('/');
            if (slash == std::string::npos) continue;
            r.path = r.path.substr(slash + 1);
            inside.insert(r);
        }
        return inside;
    };
    std::multiset<Row> listed = Listing(store);
    EXPECT_EQ(belowTop(listed), belowTop(Expected("fat32.img")));
    std::regex numbered("Dir[0-9]+");
    for (const Row& r : listed) {
        bool top = r.path.find('/') == std::string::npos;
        EXPECT_TRUE(!top || r.path == "Lost" || std::regex_match(r.path, numbered)) << r.path;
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
    theJob.jobGeometry.sectorsPerCluster = 0;
    EXPECT_EQ(Scan(), ScanEnd::NothingFound);
    EXPECT_TRUE(store.Folders().empty());
    EXPECT_FALSE(progress.Status().empty());
}

}  // namespace
