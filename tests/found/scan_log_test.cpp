// Scan logs: the bytes of a small log, the names logs are saved under,
// round trips of both kinds, and logs that are damaged or hostile.
#include "found/scan_log.h"

#include "app/installation.h"
#include "app/report.h"
#include "app/recovery_job.h"
#include "support/scripted_prompt.h"
#include "support/temp_folder.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Little-endian pieces of an expected log.
struct Expected {
    std::string bytes;
    void U8(uint8_t v) { bytes += static_cast<char>(v); }
    void U16(uint16_t v) { U8(v & 0xFF), U8(v >> 8); }
    void U32(uint32_t v) { U16(v & 0xFFFF), U16(v >> 16); }
    void U64(uint64_t v) { U32(static_cast<uint32_t>(v)), U32(static_cast<uint32_t>(v >> 32)); }
    void Utf16(const std::string& ascii) {
        for (char c : ascii) U16(static_cast<uint8_t>(c));
    }
    void Name16(const std::string& ascii) { U8(static_cast<uint8_t>(ascii.size())), Utf16(ascii); }
};

class ScanLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureInstallationFolder();
        ResetRecoveryJob();
        theJob.diskModel = "Disk model";
        theJob.fileSystemName = "FAT32";
        theJob.selectedLabel = "Partition - 1 (FAT32 )";
        theJob.rangeStart = 63;
        theJob.rangeEnd = 63 + 2097152;  // 1 GiB
        theJob.jobGeometry.sectorsPerCluster = 8;
        theJob.workerGeometry = theJob.jobGeometry;
        theJob.workerGeometry.fileSystemName = "FAT32";
    }
    // Folders and files with every kind of name, one of each deleted.
    static void Fill(FoundItemStore& store) {
        // The first folder has only an 8-bit short name and the second only a UTF-16 long name
        // with a non-ASCII letter; the files below likewise have one of each, and each pair has
        // one entry marked 'y' for deleted.
        store.AddFolder("DIR1", u"", 'n', 0, 3, 0, FoundTimes{1, 2, 3, 4, 5, 6}, 0);
        store.AddFolder("", u"Bücher", 'y', 3, 9, 77, FoundTimes{}, 0);
        // The 5000 and 1 come back in the round trip as a size of 5000 + 2^32 = 4294972296, so a
        // size above 32 bits is checked.
        store.AddFile("", u"a long name.txt", 'n', 5000, 1, 9, 12, 0, FoundTimes{7, 8, 9, 10, 11, 12});
        store.AddFile("SHORT.TXT", u"", 'y', 10, 0, 0, 14, 0, FoundTimes{});
        // Marking the first folder selected lets the round trip show that selection is not kept in
        // a log.
        store.Folder(0).selected = 'y';
    }
    // The header has to load before the body; a refused header gives Cancelled, and a body that
    // fails to load gives NothingFound.
    ScanEnd Load(const std::string& path, FoundItemStore& store) {
        if (!LoadScanLogHeader(path, store)) return ScanEnd::Cancelled;
        return LoadScanLogBody(store, progress) ? ScanEnd::Found : ScanEnd::NothingFound;
    }

    IsolatedSettings settings;
    ScriptedPrompt prompt;
    ScanProgress progress;
    TempFolder folder;
};

TEST_F(ScanLogTest, NamesAreCapitalsWithTheirKindsExtension) {
    // The base name is upper-cased and given the kind's extension, replacing one already there,
    // while the folder part keeps its case.
    EXPECT_EQ(ScanLogPath("Work/scan", LogKind::Step4), "Work/SCAN.ST4");
    EXPECT_EQ(ScanLogPath("Work/scan.st4", LogKind::Step4), "Work/SCAN.ST4");
    EXPECT_EQ(ScanLogPath("search", LogKind::Step2c), "SEARCH.ST2C");
}

TEST_F(ScanLogTest, ASmallLogByteForByte) {
    FoundItemStore store;
    store.AddFolder("DIR1", u"", 'n', 0, 3, 0, FoundTimes{1, 2, 3, 4, 5, 6}, 0);
    std::string path = folder / "SMALL.ST4";
    ASSERT_TRUE(SaveScanLog(path, LogKind::Step4, store));

    Expected e;
    // The leading text goes out as UTF-16 with no length before it.
    e.Utf16("Vornix");
    // The disk model is preceded by a 32-bit count of its 10 characters, not of its 20 bytes.
    e.U32(10), e.Utf16("Disk model");
    e.U8(0), e.U8(0), e.U8(0), e.U8(0);
    e.Name16("FAT32"), e.Name16("Partition - 1 (FAT32 )");
    e.U64(63), e.U64(63 + 2097152);
    // Two blocks of twelve 32-bit words, each with only word 1 nonzero: the 8 sectors per cluster
    // that SetUp gives both geometries.
    for (int copy = 0; copy < 2; ++copy)
        for (int i = 0; i < 12; ++i) e.U32(i == 1 ? 8 : 0);
    e.Name16("FAT32");
    e.U32(0), e.U32(0), e.U32(0), e.U32(0);  // flags, passes, file system: no search, no candidates
    e.U32(1);                                // one folder
    // The folder record: FoundTimes{1..6} shows up as 5, 6, 3, 4 here and 1, 2 on the next line,
    // so the record does not keep the times in their declared order.
    e.U32(0), e.U32(5), e.U32(6), e.U32(3), e.U32(4);
    e.U16(0), e.U8('n'), e.U8(0), e.U32(1), e.U32(2), e.U32(0), e.U32(0);
    // The 3 is the folder's own id, and the 'n' values match its not-deleted flag.
    e.U16(0), e.U8('n'), e.U8(0), e.U32(3), e.U8('D'), e.U8('n');
    // A zero-length UTF-16 name comes first, then the 8-bit name with a one-byte length, appended
    // raw.
    e.U8(0), e.U8(4), e.bytes += "DIR1";  // no UTF-16 name; a four-letter 8-bit one
    e.U32(0);                              // no files
    EXPECT_EQ(ReadFile(path), e.bytes);
}

TEST_F(ScanLogTest, AStep4LogGivesTheSameStoreAllUnselected) {
    FoundItemStore saved, loaded;
    Fill(saved);
    std::string path = folder / "SCAN.ST4";
    ASSERT_TRUE(SaveScanLog(path, LogKind::Step4, saved));
    // Clearing the job shows the header restores the range and file system; the disk model is set
    // again because a mismatch refuses the header.
    ResetRecoveryJob();
    theJob.diskModel = "Disk model";
    ASSERT_EQ(Load(path, loaded), ScanEnd::Found);
    EXPECT_EQ(theJob.rangeEnd, 63u + 2097152);
    EXPECT_EQ(theJob.workerGeometry.fileSystemName, "FAT32");
    ASSERT_EQ(loaded.Folders().size(), 2u);
    ASSERT_EQ(loaded.Files().size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const FoundFolder &a = saved.Folders()[i], &b = loaded.Folders()[i];
        EXPECT_EQ(std::tie(a.shortName, a.longName, a.deleted, a.parentId, a.ownId, a.sector, a.times),
                  std::tie(b.shortName, b.longName, b.deleted, b.parentId, b.ownId, b.sector, b.times));
        // Loaded folders are all unselected, even though Fill selected folder 0.
        EXPECT_EQ(b.selected, 'n');
        const FoundFile &f = saved.Files()[i], &g = loaded.Files()[i];
        EXPECT_EQ(std::tie(f.shortName, f.longName, f.deleted, f.size, f.parentId, f.ownId, f.times),
                  std::tie(g.shortName, g.longName, g.deleted, g.size, g.parentId, g.ownId, g.times));
    }
    EXPECT_EQ(loaded.Files()[0].size, 5000u + (uint64_t{1} << 32));
    // The total is the sum of both file sizes: 5000 + 2^32 + 10.
    EXPECT_EQ(loaded.totalSize, 5010u + (uint64_t{1} << 32));
    std::string report = ReadFile(ReportPath(kActivityReport));
    // Loading writes to the activity report, where the 2097152-sector range appears as 1 GB.
    EXPECT_NE(report.find("Partition Size : 1 GB"), std::string::npos);
}

TEST_F(ScanLogTest, AStep2cLogGivesTheSearchBack) {
    FoundItemStore saved, loaded;
    // With this flag set, a Step 2(c) log carries the file system candidates and hits.
    theJob.lostFsSearch = 1;
    FileSystemCandidate candidate;
    candidate.fileSystemName = u"NTFS";
    candidate.startSector = 2048;
    candidate.endSector = 4096;
    candidate.sectorsPerCluster = 8;
    saved.fileSystems = {candidate};
    DirectoryHit directory;
    directory.name = u"Photos";
    // A negative mark checks that a signed value survives the round trip.
    directory.mark = -1;
    directory.ownId = 64;
    saved.AddDirectoryHit(directory);
    MftFileHit file;
    file.name = u"beach.jpg";
    file.size = 180000;
    saved.AddMftFileHit(file);
    std::string path = folder / "SEARCH.ST2C";
    ASSERT_TRUE(SaveScanLog(path, LogKind::Step2c, saved));
    ResetRecoveryJob();
    theJob.diskModel = "Disk model";
    ASSERT_EQ(Load(path, loaded), ScanEnd::Found);
    ASSERT_EQ(loaded.fileSystems.size(), 1u);
    EXPECT_EQ(loaded.fileSystems[0].fileSystemName, u"NTFS");
    EXPECT_EQ(loaded.fileSystems[0].endSector, 4096u);
    ASSERT_EQ(loaded.directoryHits.size(), 1u);
    EXPECT_EQ(loaded.directoryHits[0].name, u"Photos");
    EXPECT_EQ(loaded.directoryHits[0].mark, -1);
    ASSERT_EQ(loaded.mftFileHits.size(), 1u);
    EXPECT_EQ(loaded.mftFileHits[0].size, 180000u);
    EXPECT_EQ(theJob.logLoaded, 0);  // a Step 2(c) log is read once
}

TEST_F(ScanLogTest, AnotherDisksLogIsRefused) {
    FoundItemStore store;
    std::string path = folder / "SCAN.ST4";
    ASSERT_TRUE(SaveScanLog(path, LogKind::Step4, store));
    ResetRecoveryJob();
    theJob.diskModel = "Another model";
    // Only the header is tried: it is refused, the job range stays at its reset value of 0, and
    // the log is not counted as loaded.
    EXPECT_FALSE(LoadScanLogHeader(path, store));
    EXPECT_EQ(prompt.messages.back(), "You Have Selected Wrong Disk.");
    EXPECT_EQ(theJob.rangeEnd, 0u);
    EXPECT_EQ(theJob.logLoaded, 0);
}

TEST_F(ScanLogTest, ABrokenOffOrHostileLogKeepsWhatWasRead) {
    FoundItemStore saved;
    Fill(saved);
    std::string path = folder / "SCAN.ST4";
    ASSERT_TRUE(SaveScanLog(path, LogKind::Step4, saved));
    std::string whole = ReadFile(path);
    // Cut in the middle of the second file: the folders and the first file stay.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << whole.substr(0, whole.size() - 8);
    FoundItemStore cut;
    ResetRecoveryJob();
    theJob.diskModel = "Disk model";
    // A truncated body still ends NothingFound with an error message, but the items read before
    // the break stay in the store.
    EXPECT_EQ(Load(path, cut), ScanEnd::NothingFound);
    EXPECT_EQ(prompt.messages.back(), "Error in file.");
    EXPECT_EQ(cut.Folders().size(), 2u);
    EXPECT_EQ(cut.Files().size(), 1u);

    // A folder count of four billion in a short file: refused before anything is made of it.
    std::string hostile = whole;
    // Because hostile has the same size as whole, this works out to theJob.logOffset as left by
    // the failed load above, and it is used here as the place of the folder count.
    size_t folders = hostile.size() - (whole.size() - theJob.logOffset);
    // The count becomes 0xFFFFFFFF, that is 4294967295 folders, in a file far too short to hold
    // them.
    hostile.replace(folders, 4, "\xFF\xFF\xFF\xFF");
    std::ofstream(path, std::ios::binary | std::ios::trunc) << hostile;
    FoundItemStore none;
    ResetRecoveryJob();
    theJob.diskModel = "Disk model";
    EXPECT_EQ(Load(path, none), ScanEnd::NothingFound);
    EXPECT_TRUE(none.Folders().empty());
}

}  // namespace
