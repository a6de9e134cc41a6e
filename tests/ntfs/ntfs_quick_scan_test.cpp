// The NTFS validation, the MFT extent table and the quick scan on a real
// volume made by mkntfs and filled through ntfs-3g.
#include "ntfs/ntfs_quick_scan.h"

#include "ntfs/ntfs_exhaustive_scan.h"

#include "app/recovery_job.h"
#include "ntfs/ntfs_boot_sector.h"
#include "ntfs/ntfs_record.h"
#include "platform/device_paths.h"
#include "sectors/sector_source.h"
#include "support/memory_device.h"
#include "support/scripted_prompt.h"
#include "support/temp_folder.h"

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <gtest/gtest.h>
#include <optional>
#include <set>

namespace {

// Disk images are opened from the fixture build directory, while the expected listings are read
// from the source directory through Source.
std::string Fixture(const std::string& name) { return std::string(VORNIX_FIXTURE_DIR) + "/" + name; }
std::string Source(const std::string& name) { return std::string(VORNIX_FIXTURE_SOURCE_DIR) + "/" + name; }

// Holds shared process state, theJob, the disk list override and theMftExtents, so each test
// starts from a reset job and an empty store and puts the globals back when it ends; without
// TearDown a damaged image's extents or disk list would carry into the next test.
class NtfsFixtureTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The reset comes before the platform tag is set, or the tag would be lost.
        ResetRecoveryJob();
        theJob.platformTag = 'N';
        store.ClearFoundItems();
    }
    void TearDown() override {
        platform::SetDiskListOverride(std::nullopt);
        theMftExtents.clear();
    }
    // Step 2's validation and Step 3's preparation for a volume that fills
    // its disk, its backup boot sector in the disk's last sector.
    bool Prepare(const std::string& path) {
        // The disk list override is set before JobMedium is called, so the source is built while
        // this one image is the listed disk.
        platform::SetDiskListOverride(std::vector<std::string>{path});
        theJob.fileSystemName = "NTFS";
        theJob.rangeStart = 0;
        // The range is counted in sectors; with 512-byte sectors, for example, an 8 MiB image
        // gives a rangeEnd of 16384.
        theJob.rangeEnd = std::filesystem::file_size(path) / kSectorSize;
        source.emplace(JobMedium());
        // On a failed validation this returns before the geometry copy and the extent table, so
        // workerGeometry and theMftExtents keep whatever they held; the exhaustive-scan test
        // clears workerGeometry itself.
        if (!ValidateNtfsBootSector(*source)) return false;
        // The worker copy takes the geometry validation filled in, and the extent table is built
        // from it, so theMftExtents follows the MFT's run list on this disk.
        theJob.workerGeometry = theJob.jobGeometry;
        theJob.workerGeometry.fileSystemName = "NTFS";
        const VolumeGeometry& g = theJob.workerGeometry;
        BuildMftExtentTable(*source, g.cluster0Sector, g.mftSector, g.sectorsPerCluster);
        return true;
    }
    const FoundFile* FileNamed(const std::u16string& name) const {
        for (const FoundFile& f : store.Files())
            if (f.longName == name) return &f;
        return nullptr;
    }
    // Dereferences FileNamed's result unchecked, so the file must already be in the store from a
    // quick scan; the record number becomes its sector.
    uint32_t FileSector(const std::u16string& name) { return MftRecordSector(FileNamed(name)->ownId); }

    // Optional so each Prepare can emplace a new source over another image; the bad-sector test
    // resets it by hand.
    std::optional<SectorSource> source;  // the disk Prepare validated
    FoundItemStore store;
    ScanProgress progress;
    ScriptedPrompt prompt;
};

// kind<TAB>deleted<TAB>path<TAB>size of everything but the system files,
// in file system `number` (0 from the quick scan).
std::multiset<std::string> Listing(const FoundItemStore& store, uint16_t number = 0) {
    // A multiset, so two rows with the same kind, state, path and size, such as a live and a
    // deleted copy, both count when compared.
    std::multiset<std::string> rows;
    auto path = [&](uint32_t parent, std::string name) {
        // Walks parent folders up to the root, stopping after 64 levels so a parent loop cannot
        // hang; a parent missing from the store prefixes "?/". For example, b.txt in folder A
        // under the root becomes "A/b.txt".
        for (int depth = 0; parent != kRootRecord && depth < 64; ++depth) {
            int64_t index = store.FindFolder(parent, number);
            if (index < 0) return "?/" + name;
            const FoundFolder& f = store.Folders()[size_t(index)];
            name = DisplayName(f.shortName, f.longName) + "/" + name;
            parent = f.parentId;
        }
        return name;
    };
    auto add = [&](const char* kind, char deleted, uint32_t parent, const std::string& name, uint64_t size) {
        std::string full = path(parent, name);
        // Drops system files, whose path starts with '$', and everything under Links; rfind with
        // position 0 is a prefix test.
        if (full[0] != '$' && full.rfind("Links/", 0) != 0)
            rows.insert(std::string(kind) + "\t" + deleted + "\t" + full + "\t" + std::to_string(size));
    };
    // Folders are listed with size 0, which is why the exhaustive scan's added row reads
    // "folder\tn\tLost\t0".
    for (const FoundFolder& f : store.Folders()) add("folder", f.deleted, f.parentId, DisplayName("", f.longName), 0);
    for (const FoundFile& f : store.Files()) add("file", f.deleted, f.parentId, DisplayName("", f.longName), f.size);
    return rows;
}

TEST_F(NtfsFixtureTest, ValidationFindsTheMftAndItsMirror) {
    ASSERT_TRUE(Prepare(Fixture("ntfs.img")));
    const VolumeGeometry& g = theJob.jobGeometry;
    EXPECT_EQ(g.sectorsPerCluster, 8u);
    EXPECT_EQ(g.sectorsPerMftRecord, 2u);
    EXPECT_EQ(g.sectorsPerIndexRecord, 8u);
    EXPECT_EQ(g.cluster0Sector, 0u);
    EXPECT_NE(g.mftSector, 0u);
    EXPECT_NE(g.mftMirrorSector, 0u);
    EXPECT_FALSE(theMftExtents.empty());
}

TEST_F(NtfsFixtureTest, ListsEveryLiveFileAndEveryDeletedOneWithItsName) {
    ASSERT_TRUE(Prepare(Fixture("ntfs.img")));
    ASSERT_EQ(RunNtfsQuickScan(*source, store, progress), ScanEnd::Found);
    EXPECT_TRUE(progress.stopRequested);
    EXPECT_GT(progress.progressValue, 0);
    EXPECT_LE(progress.progressValue, 100);

    // One expected row per line; blank lines are skipped so a trailing newline adds no empty row.
    std::ifstream in(Source("ntfs.img.expected"));
    std::multiset<std::string> expected;
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) expected.insert(line);
    EXPECT_EQ(Listing(store), expected);

    EXPECT_LT(store.FindFolder(kRootRecord, 0), 0);  // the root is never a folder of its own
    EXPECT_TRUE(FileNamed(u"$MFT"));
    // One record with 301 names is one file.
    int64_t links = -1;
    for (size_t i = 0; i < store.Folders().size(); ++i)
        if (store.Folders()[i].longName == u"Links") links = int64_t(i);
    ASSERT_GE(links, 0);
    const auto& linked = store.ChildFiles(store.Folders()[size_t(links)].ownId);
    ASSERT_EQ(linked.size(), 1u);
    EXPECT_EQ(store.Files()[linked[0]].size, 3000u);
}

// The volume with $MFT's own record and its mirror's copy zeroed: the quick
// scan cannot start, and the exhaustive scan lists from the records it
// finds what the quick scan listed on the intact volume.
TEST_F(NtfsFixtureTest, TheExhaustiveScanListsTheVolumeWithoutItsMftRecord) {
    ASSERT_TRUE(Prepare(Fixture("ntfs.img")));
    ASSERT_EQ(RunNtfsQuickScan(*source, store, progress), ScanEnd::Found);
    std::multiset<std::string> healthy = Listing(store);
    // Taken from the intact volume, because once these sectors are zeroed validation fails and
    // fills in no geometry.
    uint32_t mft = theJob.jobGeometry.mftSector, mirror = theJob.jobGeometry.mftMirrorSector;

    TempFolder folder;
    std::string path = folder / "ntfs.img";
    std::filesystem::copy_file(Fixture("ntfs.img"), path);
    {
        // Overwrites one MFT record's worth of bytes at both the MFT's first record and its
        // mirror's copy.
        std::fstream io(path, std::ios::binary | std::ios::in | std::ios::out);
        const std::vector<char> zeros(kMftRecordSize, 0);
        for (uint32_t sector : {mft, mirror}) {
            io.seekp(std::streamoff{sector} * kSectorSize);
            io.write(zeros.data(), std::streamsize(zeros.size()));
        }
    }
    store.ClearFoundItems();
    ASSERT_FALSE(Prepare(path));  // no cluster size from a volume whose $MFT is gone
    // Cleared so the exhaustive scan has to find the cluster size on its own, which the last check
    // confirms.
    theJob.workerGeometry = VolumeGeometry();
    ASSERT_EQ(RunNtfsExhaustiveScan(*source, store, progress), ScanEnd::Found);
    EXPECT_TRUE(progress.finishedToStep4);
    // The exhaustive scan files what it finds under file system number 1, and adds exactly one
    // Lost folder; once that row is removed, the rest must match the intact volume's listing.
    std::multiset<std::string> found = Listing(store, 1);
    EXPECT_EQ(found.erase("folder\tn\tLost\t0"), 1u);
    EXPECT_EQ(found, healthy);
    // Saved with the cluster size the scan found.
    EXPECT_EQ(theJob.workerGeometry.sectorsPerCluster, 8u);
}

TEST_F(NtfsFixtureTest, RunListsOfFragmentedAndSparseFiles) {
    ASSERT_TRUE(Prepare(Fixture("ntfs.img")));
    ASSERT_EQ(RunNtfsQuickScan(*source, store, progress), ScanEnd::Found);
    const VolumeGeometry& g = theJob.workerGeometry;
    auto total = [](const RunTable& runs) {
        uint64_t sectors = 0;
        for (const ::Run& r : runs) sectors += r.sectors;
        return sectors;
    };
    // 2621440 bytes come to 5120 sectors of 512 bytes, and a fragmented file needs more than one
    // run to cover them.
    RunTable fragmented = BuildFileRunList(*source, 0, FileSector(u"fragmented.bin"), g.sectorsPerCluster);
    EXPECT_GT(fragmented.size(), 1u);
    EXPECT_EQ(total(fragmented), 2621440u / kSectorSize);
    RunTable sparse = BuildFileRunList(*source, 0, FileSector(u"sparse.bin"), g.sectorsPerCluster);
    bool hasSparse = false;
    // A run starting at sector 0 is how a sparse gap shows in the run table.
    for (const ::Run& r : sparse) hasSparse = hasSparse || r.startSector == 0;
    EXPECT_TRUE(hasSparse);
    EXPECT_EQ(total(sparse), 10485760u / kSectorSize);
    EXPECT_TRUE(BuildFileRunList(*source, 0, FileSector(u"tiny.txt"), g.sectorsPerCluster).empty());  // resident
}

TEST_F(NtfsFixtureTest, AHealthyVolumeAtTheDiskEndIsValidatedWithoutReadingPastIt) {
    ASSERT_TRUE(Prepare(Fixture("ntfs.img")));
    // No bad-sector prompt means validation never made a read that failed, including the backup
    // boot sector in the disk's last sector.
    EXPECT_EQ(prompt.badSectorPrompts, 0);
}

// A copy of the fixture with $MFT's run list replaced by one run of
// 0xFFFFFFFF clusters from the same place.
std::string WithEndlessMftRun(const TempFolder& folder, uint32_t mftSector) {
    std::string path = folder / "ntfs.img";
    std::filesystem::copy_file(Fixture("ntfs.img"), path);
    std::fstream io(path, std::ios::binary | std::ios::in | std::ios::out);
    std::array<uint8_t, kMftRecordSize> record{};
    io.seekg(std::streamoff{mftSector} * kSectorSize);
    io.read(reinterpret_cast<char*>(record.data()), record.size());
    std::array<uint8_t, kMftRecordSize> fixed = record;
    // Fixups are applied only to a copy, used to find offsets; the new run goes into the record as
    // read from disk.
    ApplyFixups(fixed.data(), fixed.size());
    size_t data = 0;
    EXPECT_EQ(FindDataAttribute(fixed.data(), data), 2);
    // Offset 0x20 of a non-resident attribute holds where its run list starts. The header byte
    // 0x14 gives a 4-byte length, all 0xFF, and a 1-byte start cluster, and 0x00 ends the list.
    size_t pairs = data + (record[data + 0x20] | record[data + 0x21] << 8);
    // Assumes 8 sectors a cluster with cluster 0 at sector 0, as the validation test checks for
    // this image.
    uint32_t lcn = mftSector / 8;
    EXPECT_LT(lcn, 0x80u);  // one byte, positive
    const uint8_t run[] = {0x14, 0xFF, 0xFF, 0xFF, 0xFF, uint8_t(lcn), 0x00};
    // The new run and its terminator must end before the attribute's length, read from bytes 4 and
    // 5, runs out.
    EXPECT_LE(pairs + sizeof run, data + (fixed[data + 4] | fixed[data + 5] << 8));  // inside the attribute
    std::memcpy(record.data() + pairs, run, sizeof run);
    io.seekp(std::streamoff{mftSector} * kSectorSize);
    io.write(reinterpret_cast<const char*>(record.data()), record.size());
    return path;
}

TEST_F(NtfsFixtureTest, AnMftRunLongerThanTheVolumeEndsWithTheVolume) {
    ASSERT_TRUE(Prepare(Fixture("ntfs.img")));
    ASSERT_EQ(RunNtfsQuickScan(*source, store, progress), ScanEnd::Found);
    std::multiset<std::string> healthy = Listing(store);
    uint32_t mftSector = theJob.jobGeometry.mftSector;

    TempFolder folder;
    std::string damaged = WithEndlessMftRun(folder, mftSector);
    store.ClearFoundItems();
    ASSERT_TRUE(Prepare(damaged));
    uint64_t sectors = 0;
    for (const ::Run& r : theMftExtents) sectors += r.sectors;
    // The endless run is cut to what remains of the volume: for example, an MFT at sector 4000 on
    // a 10000-sector disk keeps 6000 sectors.
    EXPECT_EQ(sectors, theJob.rangeEnd - mftSector);  // cut at the volume's end
    ASSERT_EQ(RunNtfsQuickScan(*source, store, progress), ScanEnd::Found);
    EXPECT_EQ(Listing(store), healthy);
}

TEST_F(NtfsFixtureTest, ADamagedBootSectorIsReadFromItsBackup) {
    TempFolder folder;
    std::string path = folder / "ntfs.img";
    std::filesystem::copy_file(Fixture("ntfs.img"), path);
    {
        // The stream starts at offset 0, so this zeroes only sector 0, the primary boot sector;
        // validation must then use the backup.
        std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
        std::string zeros(kSectorSize, '\0');
        out.write(zeros.data(), kSectorSize);
    }
    ASSERT_TRUE(Prepare(path));
    EXPECT_EQ(theJob.jobGeometry.sectorsPerCluster, 8u);
    EXPECT_EQ(RunNtfsQuickScan(*source, store, progress), ScanEnd::Found);
}

TEST_F(NtfsFixtureTest, ABadSectorInTheMftCostsOnlyItsRecord) {
    // The MFT is read in large pieces; the piece with the bad sector is read
    // again record by record, under the Bad Sectors rules.
    MemoryDevice device;
    std::ifstream image(Fixture("ntfs.img"), std::ios::binary);
    // The first pass reads the whole image without failures, to get the listing without tiny.txt
    // and a count of reads to compare against.
    device.media[Fixture("ntfs.img")].assign(std::istreambuf_iterator<char>(image), std::istreambuf_iterator<char>());
    ASSERT_TRUE(Prepare(Fixture("ntfs.img")));
    ASSERT_EQ(RunNtfsQuickScan(*source, store, progress), ScanEnd::Found);
    std::multiset<std::string> expected;
    for (const std::string& row : Listing(store))
        if (row.find("tiny.txt") == std::string::npos) expected.insert(row);
    uint32_t tiny = FileSector(u"tiny.txt");
    size_t wholeReads = device.reads.size();

    store.ClearFoundItems();
    device.reads.clear();
    device.failing = {tiny};
    // The one scripted answer skips all bad sectors, so exactly one prompt is expected.
    prompt.badSectorAnswers = {kBadSectorSkipAll};
    ASSERT_TRUE(Prepare(Fixture("ntfs.img")));
    ASSERT_EQ(RunNtfsQuickScan(*source, store, progress), ScanEnd::Found);
    EXPECT_EQ(Listing(store), expected);
    EXPECT_EQ(prompt.badSectorPrompts, 1);
    EXPECT_GT(device.reads.size(), wholeReads);  // that piece, record by record
    // The source reads through the local device, so it is released before the device goes out of
    // scope.
    source.reset();  // it reads through this test's device
}

TEST_F(NtfsFixtureTest, AnUnreadableMftSwitchesToTheExhaustiveScan) {
    ASSERT_TRUE(Prepare(Fixture("ntfs.img")));
    // Replaces the real extents, so the quick scan reads no FILE record, returns NothingFound and
    // posts the switch message.
    theMftExtents = {{1, 64}};  // sectors that hold no FILE record
    EXPECT_EQ(RunNtfsQuickScan(*source, store, progress), ScanEnd::NothingFound);
    EXPECT_EQ(prompt.messages,
              std::vector<std::string>{"Switching to Exhaustive Scan for Lost files & folders. This will take long time."});
}

}  // namespace
