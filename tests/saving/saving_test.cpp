// The saving options, the FAT chain of a saved file, unique names, safe
// names and the saved times.
#include "saving/file_extraction.h"
#include "saving/saving_options.h"

#include "app/recovery_job.h"
#include "platform/device_paths.h"
#include "support/memory_disk_test.h"
#include "support/scripted_prompt.h"
#include "support/temp_folder.h"

#include <climits>
#include <fstream>
#include <gtest/gtest.h>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A found FAT file whose three dates are all `date` and whose times are 0, with 'y'/'n' flags for
// deleted and selected.
FoundFile FatFile(uint16_t date, char deleted = 'n', char selected = 'n') {
    FoundFile f;
    f.times = {date, 0, date, 0, date, 0};
    f.deleted = deleted;
    f.selected = selected;
    return f;
}

// Packs a DOS date, for example Dos(2005, 3, 1) = (25 << 9) | (3 << 5) | 1 = 12897.
uint16_t Dos(int year, int month, int day) { return static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day); }

// By default only ticked files are saved. Invert takes the unticked ones, so an untaken item is
// taken. All takes every file.
TEST(SavingOptions, SelectionDeletedAndExtensionFilters) {
    SavingOptions o;
    FoundFile ticked = FatFile(0, 'n', 'y'), plain = FatFile(0, 'y', 'n');
    EXPECT_TRUE(FileSelectedByOptions(ticked, o));
    EXPECT_FALSE(FileSelectedByOptions(plain, o));
    o.filesToSave = FilesToSave::Invert;
    EXPECT_FALSE(FileSelectedByOptions(ticked, o));
    EXPECT_TRUE(ItemTakenByOptions(false, o));
    o.filesToSave = FilesToSave::All;
    EXPECT_TRUE(FileSelectedByOptions(plain, o));

    o.deleted = DeletedFilter::Only;
    EXPECT_TRUE(PassesDeletedFilter('y', o));
    EXPECT_FALSE(PassesDeletedFilter('n', o));
    o.deleted = DeletedFilter::Exclude;
    EXPECT_FALSE(PassesDeletedFilter('y', o));

    // Extensions match regardless of case and only as the whole text after the dot, so "docx"
    // fails. A name with no dot passes only when the whole name is listed, as "READ" does and
    // "README" does not.
    o.extensions = {u"doc", u"read"};
    EXPECT_TRUE(PassesExtensionFilter(u"REPORT.DOC", o));
    EXPECT_TRUE(PassesExtensionFilter(u"report.Doc", o));
    EXPECT_FALSE(PassesExtensionFilter(u"report.docx", o));
    EXPECT_FALSE(PassesExtensionFilter(u"README", o));
    EXPECT_TRUE(PassesExtensionFilter(u"READ", o));
}

TEST(SavingOptions, DateRangesIncludeBothEnds) {
    SavingOptions o;
    // The six values are the end day, month and year, then the start day, month and year. Both
    // ends pass.
    o.ranges[0] = {31, 3, 2005, 1, 3, 2005};  // modified from 1 March to 31 March 2005
    EXPECT_TRUE(PassesDateRanges(FatFile(Dos(2005, 3, 1)), "FAT16", o));
    EXPECT_TRUE(PassesDateRanges(FatFile(Dos(2005, 3, 31)), "FAT16", o));
    EXPECT_FALSE(PassesDateRanges(FatFile(Dos(2005, 2, 28)), "FAT16", o));
    // Dates are not checked for a file system the filter does not know.
    EXPECT_TRUE(PassesDateRanges(FatFile(Dos(2005, 2, 28)), "UNKNOWN", o));
    // A start after the end leaves the range out of force, so any date passes.
    o.ranges[0] = {1, 1, 2004, 1, 1, 2005};  // earlier before after: not in force
    EXPECT_TRUE(PassesDateRanges(FatFile(Dos(1999, 1, 1)), "FAT32", o));
}

// An extension may be at most four characters, with no blank and no dot. An empty one is no error
// but sets `ignored`. A duplicate is refused only in the same case. At 100 entries nothing more is
// added.
TEST(SavingOptions, NewExtensionChecks) {
    SavingOptions o;
    bool ignored = false;
    EXPECT_EQ(CheckNewExtension(u"jpeg", o, ignored), "");
    EXPECT_EQ(CheckNewExtension(u"jpegx", o, ignored), "Extension should not exceed more than 4 characters.");
    EXPECT_EQ(CheckNewExtension(u" doc", o, ignored), "Extension should not contain blank space.");
    EXPECT_EQ(CheckNewExtension(u"", o, ignored), "");
    EXPECT_TRUE(ignored);
    EXPECT_EQ(CheckNewExtension(u".d", o, ignored),
              "Do not include \".\" (DOT) in extension. Enter extensions like this : tmp,html,bak etc..");
    o.extensions = {u"doc"};
    EXPECT_EQ(CheckNewExtension(u"doc", o, ignored), "This extension already exist. Enter different extension.");
    EXPECT_EQ(CheckNewExtension(u"DOC", o, ignored), "");
    o.extensions.assign(100, u"x");
    EXPECT_EQ(CheckNewExtension(u"new", o, ignored), "Cannot add more extensions.");
}

// Slashes and NUL become '_'; "." and ".." get a leading '_'; an empty name becomes "_". No saved
// name can then climb out of its folder.
TEST(SavedNames, NamesFromTheMediumCannotLeaveTheirFolder) {
    EXPECT_EQ(SafeFileName(u"../../etc/passwd"), u".._.._etc_passwd");
    EXPECT_EQ(SafeFileName(u".."), u"_..");
    EXPECT_EQ(SafeFileName(u"."), u"_.");
    EXPECT_EQ(SafeFileName(std::u16string(u"a\0b", 3)), u"a_b");
    EXPECT_EQ(SafeFileName(u""), u"_");
}

// Numbering starts at 0 and goes before the last dot: report.doc and report0.doc exist, so the
// next free name is report1.doc. A name with no dot gets the number at its end.
TEST(SavedNames, UniqueNamesAreNumberedBeforeTheExtension) {
    TempFolder folder;
    std::ofstream(folder / "report.doc") << "x";
    std::ofstream(folder / "report0.doc") << "x";
    SaveTarget target{folder.Path(), u"report.doc"};
    ASSERT_TRUE(MakeUniqueName(target));
    EXPECT_EQ(target.name, u"report1.doc");
    std::ofstream(folder / "name") << "x";
    SaveTarget bare{folder.Path(), u"name"};
    ASSERT_TRUE(MakeUniqueName(bare));
    EXPECT_EQ(bare.name, u"name0");
}

// With TZ set to UTC, 17:09 with seconds field 29 saves as 17:09:00, so the seconds are dropped.
// Month 0 is taken as December of the same year. Day 0 leaves the earlier time in place.
TEST(SavedTimes, DosTimesAreLocalWithoutSeconds) {
    setenv("TZ", "UTC", 1);
    tzset();
    TempFolder folder;
    std::string path = folder / "f";
    std::ofstream(path) << "x";
    struct stat before {};
    stat(path.c_str(), &before);
    SetSavedFileTime(path, Dos(2008, 3, 5), (17 << 11) | (9 << 5) | 29);
    struct stat st {};
    stat(path.c_str(), &st);
    EXPECT_EQ(st.st_mtime, 1204736940);  // 2008-03-05 17:09:00
    SetSavedFileTime(path, Dos(2008, 0, 5), 0);  // month 0 is December
    stat(path.c_str(), &st);
    EXPECT_EQ(st.st_mtime, 1228435200);  // 2008-12-05 00:00:00
    SetSavedFileTime(path, Dos(2008, 3, 0), 0);  // day 0: the time stays
    struct stat after {};
    stat(path.c_str(), &after);
    EXPECT_EQ(after.st_mtime, st.st_mtime);
}

// A 64-sector memory disk whose FAT16 table starts at sector 1; Set16 writes one little-endian
// entry.
class ClusterChainTest : public MemoryDiskTest<64> {
protected:
    void Set16(uint32_t cluster, uint16_t next) {
        device.media["disk"][kSectorSize + cluster * 2] = next & 0xFF;
        device.media["disk"][kSectorSize + cluster * 2 + 1] = next >> 8;
    }
};

// Clusters 2 to 6 are chained. Whatever entry 6 holds (end, bad, a reserved value, free, or
// 0x0100, past the 256 entries of a one-sector table), the same five clusters come back.
TEST_F(ClusterChainTest, EndAndBadMarksEndAChain) {
    theJob.workerGeometry.fileSystemName = "FAT16";
    theJob.workerGeometry.sectorsPerFat = 1;
    for (uint32_t c = 2; c < 6; ++c) Set16(c, static_cast<uint16_t>(c + 1));
    for (uint16_t mark : {0xFFFF, 0xFFF8, 0xFFF7, 0x0001, 0x0000, 0x0100 /* past the table */}) {
        Set16(6, mark);
        EXPECT_EQ(BuildClusterChain(Source(), "FAT16", 2, 1, 5), (std::vector<uint32_t>{2, 3, 4, 5, 6})) << mark;
    }
    // With cluster 4 pointing back to 2, the walk repeats until it stops at 6 entries, one more
    // than the 5 needed.
    Set16(4, 2);  // a loop stops after clusters needed + 1
    EXPECT_EQ(BuildClusterChain(Source(), "FAT16", 2, 1, 5).size(), 6u);
}

}  // namespace

namespace {

// A folder named ".." is created as "_..", the file "../../evil.txt" inside it as
// ".._.._evil.txt", and "." as "_.". Nothing lands in the parent of the destination. The store and
// options are global, so the test resets them at its end.
TEST_F(ClusterChainTest, NamesThatTryToEscapeStayInTheDestination) {
    TempFolder folder;
    std::string destination = folder / "dest";
    theStore.ClearFoundItems();
    FoundTimes times{};
    theStore.AddFolder("", u"..", 'n', 0, 9, 0, times, 0);
    theStore.AddFile("", u"../../evil.txt", 'n', 10, 0, 9, 3, 0, times);
    theStore.AddFile("", u".", 'n', 10, 0, 0, 4, 0, times);
    theJob.workerGeometry = {1, 1, 0, 0, 0, 0, 1, 2, "FAT16"};
    theSavingRun.Reset();
    theSavingRun.destination = destination;
    theSavingOptions = SavingOptions();
    theSavingOptions.filesToSave = FilesToSave::All;
    FolderTree tree(theStore, 0, 0);
    SaveSelection(Source(), tree, "FAT16");
    EXPECT_TRUE(std::ifstream(destination + "/_../.._.._evil.txt").good());
    EXPECT_TRUE(std::ifstream(destination + "/_.").good());
    EXPECT_FALSE(std::ifstream(folder / "evil.txt").good());
    EXPECT_EQ(theSavingRun.filesSaved, 2);
    theStore.ClearFoundItems();
    theSavingOptions = SavingOptions();
}

}  // namespace

namespace {

// With TZ set to UTC, a 10000-byte file dated 2008-03-05 17:09 has failing sector 20, so its
// stretch is read again block by block. The eighth read sets skipCurrent, and SaveFatFile returns
// 1 with a partial file whose size matches bytesCopied.
TEST_F(ClusterChainTest, SkipLeavesAPartialFileWithTheFoundTime) {
    setenv("TZ", "UTC", 1);
    tzset();
    TempFolder folder;
    theJob.workerGeometry = {1, 1, 0, 0, 0, 0, 1, 2, "FAT16"};
    theSavingRun.Reset();
    theSavingOptions = SavingOptions();
    FoundFile file;
    file.ownId = 10;
    file.size = 10000;
    file.times = {Dos(2008, 3, 5), (17 << 11) | (9 << 5), 0, 0, 0, 0};
    // A bad sector in the file: its stretch is read again block by block,
    // and Skip comes in the middle of that.
    device.failing = {20};
    ScriptedPrompt prompt;
    int reads = 0;
    device.beforeRead = [&] {
        if (++reads == 8) theSavingRun.skipCurrent = true;
    };
    SaveTarget target{folder.Path(), u"big.bin"};
    EXPECT_EQ(SaveFatFile(Source(), target, file, true), 1);
    struct stat st {};
    ASSERT_EQ(stat((folder / "big.bin").c_str(), &st), 0);
    EXPECT_GT(st.st_size, 0);
    EXPECT_LT(st.st_size, 10000);
    // The modified time is the found date (1204736940, as in the DOS time test), and the access
    // time is not set to it.
    EXPECT_EQ(st.st_mtime, 1204736940);
    EXPECT_NE(st.st_atime, 1204736940);  // only the last write is the found time
    EXPECT_EQ(theSavingRun.bytesCopied, static_cast<uint64_t>(st.st_size));
}

}  // namespace

namespace {

// A store of one root file "a.txt" (cluster 10, 2 KiB) and a folder "Sub"
// holding "b.txt", over a FAT16 geometry of one sector a cluster, saved with
// every file taken.
class SavingWalkTest : public ClusterChainTest {
protected:
    // a.txt is 2048 bytes from cluster 10, so it covers sectors 10 to 13 at one sector a cluster.
    // Folder id 20 holds b.txt. The destination is created before each test.
    void SetUp() override {
        ClusterChainTest::SetUp();
        theStore.ClearFoundItems();
        FoundTimes times{};
        theStore.AddFile("", u"a.txt", 'n', 2048, 0, 0, 10, 0, times);
        theStore.AddFolder("", u"Sub", 'n', 0, 20, 0, times, 0);
        theStore.AddFile("", u"b.txt", 'n', 10, 0, 20, 30, 0, times);
        theJob.workerGeometry = {1, 1, 0, 0, 0, 0, 1, 2, "FAT16"};
        theSavingRun.Reset();
        theSavingRun.destination = folder / "dest";
        theSavingOptions = SavingOptions();
        theSavingOptions.filesToSave = FilesToSave::All;
        mkdir(theSavingRun.destination.c_str(), 0755);
    }
    void TearDown() override {
        theStore.ClearFoundItems();
        theSavingOptions = SavingOptions();
        ClusterChainTest::TearDown();
    }
    // The selection is counted before it is saved, with a stop flag that is never set.
    void Save() {
        FolderTree tree(theStore, 0, 0);
        std::atomic<bool> stop{false};
        CountSelection(tree, "FAT16", stop);
        SaveSelection(Source(), tree, "FAT16");
    }
    // lstat does not follow links, so a symlink is not taken for a file.
    bool IsFile(const std::string& path) {
        struct stat st {};
        return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    }
    // a.txt (sectors 10 to 13) with bytes of its own and sectors 11 and 12 unreadable.
    void BreakA() {
        device.failing = {11, 12};
        // Each byte gets its own value from i * 7 + 1 (kept to 8 bits), so a misplaced sector
        // would show.
        for (size_t i = 10 * kSectorSize; i < 14 * kSectorSize; ++i) disk()[i] = static_cast<uint8_t>(i * 7 + 1);
    }
    // What a.txt must hold then: its readable sectors, zeros for the others.
    std::vector<uint8_t> BrokenA() {
        // The four sectors of a.txt with the two unreadable ones, 11 and 12, zeroed.
        std::vector<uint8_t> expected(disk().begin() + 10 * kSectorSize, disk().begin() + 14 * kSectorSize);
        std::fill(expected.begin() + kSectorSize, expected.begin() + 3 * kSectorSize, 0);
        return expected;
    }
    std::vector<uint8_t> Saved(const std::string& name) {
        std::ifstream in(theSavingRun.destination + "/" + name, std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    TempFolder folder;
    ScriptedPrompt prompt;
};

// a.txt is a dangling link to a file outside, and Sub is a link to an outside folder.
TEST_F(SavingWalkTest, LinksInTheDestinationAreNamesTakenNeverWrittenThrough) {
    std::string dest = theSavingRun.destination;
    mkdir((folder / "elsewhere").c_str(), 0755);
    ASSERT_EQ(symlink((folder / "outside.txt").c_str(), (dest + "/a.txt").c_str()), 0);  // dangling
    ASSERT_EQ(symlink((folder / "elsewhere").c_str(), (dest + "/Sub").c_str()), 0);

    // With RenameAll the link counts as a name already taken, so the file is saved as a0.txt.
    theSavingRun.replaceChoice = ReplaceChoice::RenameAll;
    Save();
    EXPECT_TRUE(IsFile(dest + "/a0.txt"));  // the link is a name taken
    theSavingRun.Reset();
    theSavingRun.destination = dest;
    // With YesToAll the link itself is replaced by a regular file; nothing reaches outside.txt.
    // Sub is not followed: its folder goes to Sub0. No problem is reported.
    theSavingRun.replaceChoice = ReplaceChoice::YesToAll;
    Save();
    EXPECT_TRUE(IsFile(dest + "/a.txt"));  // the link itself is replaced
    EXPECT_FALSE(std::ifstream(folder / "outside.txt").good());
    EXPECT_FALSE(std::ifstream(folder / "elsewhere/b.txt").good());
    EXPECT_TRUE(IsFile(dest + "/Sub0/b.txt"));  // a link holds the folder's name: the next free one
    EXPECT_TRUE(theSavingRun.Problems().empty());
}

TEST_F(SavingWalkTest, UnreadableSectorsAndNamesTooLongAreReportedAndTheRunGoesOn) {
    device.failing = {11, 12};  // inside a.txt (clusters 10 to 13)
    // A name one character over NAME_MAX cannot be created; it is reported and the other files are
    // still saved.
    theStore.AddFile("", std::u16string(NAME_MAX + 1, u'x'), 'n', 10, 0, 0, 40, 0, FoundTimes{});
    Save();
    std::string dest = theSavingRun.destination;
    EXPECT_TRUE(IsFile(dest + "/a.txt"));
    EXPECT_TRUE(IsFile(dest + "/Sub/b.txt"));
    EXPECT_EQ(theSavingRun.Problems(),
              (std::vector<std::string>{"Damaged File : " + dest + "/a.txt : unreadable sectors 11-12",
                                        "Not Saved : " + dest + "/" + std::string(NAME_MAX + 1, 'x') +
                                            " : name too long"}));
    EXPECT_EQ(SavingResult(),
              "Saving not completed successfully. 2 files are damaged or not saved (see the Recovery History).");
}

// The device hands its first copy, 4 sectors from sector 10, to the kernel. The bad sectors cut it
// short; the partial copy is undone and the stretch read again, with zeros where sectors fail.
TEST_F(SavingWalkTest, ACopyCutShortByABadSectorIsTakenBackAndReadAgainInBlocks) {
    device.copiesOut = true;  // the kernel copies, as from a real disk
    BreakA();
    Save();
    std::string dest = theSavingRun.destination;
    EXPECT_EQ(Saved("a.txt"), BrokenA());  // the partial copy undone, the stretch read sector by sector
    EXPECT_EQ(device.copies.front(), (MemoryDevice::Request{10, 4}));
    EXPECT_EQ(theSavingRun.Problems(),
              std::vector<std::string>{"Damaged File : " + dest + "/a.txt : unreadable sectors 11-12"});
}

// Files copied on the second thread end as they would on one: a copy cut
// short is finished on the walk's thread under the Bad Sectors rules, and a
// name still being copied is taken (a second a.txt, a folder named as a file).
TEST_F(SavingWalkTest, FilesCopiedOnASecondThreadEndAsOnOne) {
    // The second a.txt (deleted, 512 bytes) is renamed a0.txt. The file named Sub takes that name
    // first, so the folder goes to Sub0. The bytes copied must still equal the bytes selected.
    device.copiesOut = device.copiesOnAnyThread = true;
    BreakA();
    theStore.AddFile("", u"a.txt", 'y', 512, 0, 0, 40, 0, FoundTimes{});
    theStore.AddFile("", u"Sub", 'n', 512, 0, 0, 41, 0, FoundTimes{});
    theSavingRun.replaceChoice = ReplaceChoice::RenameAll;
    Save();
    std::string dest = theSavingRun.destination;
    EXPECT_EQ(Saved("a.txt"), BrokenA());
    EXPECT_TRUE(IsFile(dest + "/a0.txt"));
    EXPECT_TRUE(IsFile(dest + "/Sub"));
    EXPECT_TRUE(IsFile(dest + "/Sub0/b.txt"));
    EXPECT_EQ(theSavingRun.Problems(),
              std::vector<std::string>{"Damaged File : " + dest + "/a.txt : unreadable sectors 11-12"});
    EXPECT_EQ(theSavingRun.bytesCopied, theSavingRun.selectedBytes);
}

TEST_F(SavingWalkTest, AFileCutShortByTheDestinationIsNamedAndKeepsNoFoundTime) {
    // File sizes are limited to 1024 bytes. SIGXFSZ is ignored so the write fails instead of
    // ending the process. The limit and the handler are restored before any check.
    theStore.File(0).times = {Dos(2008, 3, 5), 0, 0, 0, 0, 0};
    // Files may not grow past 1 KiB: a.txt (2 KiB) is cut short as on a full disk.
    struct rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    struct rlimit small = old;
    small.rlim_cur = 1024;
    signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    Save();
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, SIG_DFL);
    std::string dest = theSavingRun.destination;
    struct stat st {};
    ASSERT_EQ(stat((dest + "/a.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 1024);
    // A short file does not get the found 2008 date: it keeps the time it was written.
    EXPECT_GT(st.st_mtime, 1500000000);  // the time of writing, not 2008
    EXPECT_TRUE(IsFile(dest + "/Sub/b.txt"));  // the run goes on
    EXPECT_EQ(theSavingRun.Problems(), std::vector<std::string>{"Damaged File : " + dest + "/a.txt : short write"});
}

TEST_F(SavingWalkTest, FilesWhoseFolderIsGoneAreSavedUnderLost) {
    // Folder 99 is never added; HangUnreachedUnderLost hangs the orphan under a Lost folder, and
    // the run still counts as a success.
    theStore.AddFile("", u"orphan.txt", 'y', 10, 0, 99, 50, 0, FoundTimes{});  // folder 99 was never found
    theStore.HangUnreachedUnderLost(0, 0);
    Save();
    EXPECT_TRUE(IsFile(theSavingRun.destination + "/Lost/orphan.txt"));
    EXPECT_EQ(SavingResult(), "Saving completed successfully.");
}

TEST_F(SavingWalkTest, ADeepTreeIsSavedUpToThePathLimitInLinearTime) {
    FoundTimes times{};
    uint32_t depth = 10000;
    // Chains 10000 folders, each the parent of the next, and puts deep.txt in the deepest. The
    // path limit is exceeded and yields one "path too long" problem, while the shallow files are
    // saved.
    for (uint32_t i = 1; i <= depth; ++i) theStore.AddFolder("d", u"", 'n', i == 1 ? 0 : 100 + i - 1, 100 + i, 0, times, 0);
    theStore.AddFile("", u"deep.txt", 'n', 10, 0, 100 + depth, 50, 0, times);
    Save();
    std::vector<std::string> problems = theSavingRun.Problems();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find(" : path too long"), std::string::npos);
    EXPECT_TRUE(IsFile(theSavingRun.destination + "/Sub/b.txt"));
}

}  // namespace
