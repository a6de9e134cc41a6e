/*
 * Exercises the store that gathers recovered folders and files, along with the progress, date,
 * clock and worker-choice helpers a scan relies on. Folders are keyed by own id and file-system
 * number: a live record replaces a deleted one, later duplicates are dropped, and two folders with
 * id 0 are both kept. TransferHits turns directory hits into folders and hangs those whose parent
 * is unknown under a Lost folder. ScanProgress throttles display refreshes and holds a paused
 * worker at SafePoint until it is cancelled. ChooseWorker is checked against a table of job
 * settings, and a memory failure on a worker thread must end the process with code 0.
 */
#include "found/found_item_store.h"

#include "found/found_dates.h"
#include "found/scan_progress.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Only the first time slot is set, so tests can tell whose times survived.
FoundTimes Times(uint32_t first) { return {first, 0, 0, 0, 0, 0}; }

// The deleted OLD and the live folder share id 9 in file system 0. The live one overwrites the
// record in place, including names, times, sector and parent, so ChildFolders lists it under its
// new parent 4 and no longer under 0.
TEST(FoundItemStore, ALiveFolderReplacesADeletedRecordOfItself) {
    FoundItemStore store;
    store.AddFolder("OLD", u"", 'y', 0, 9, 0, Times(1), 0);
    store.AddFolder("", u"New name", 'n', 4, 9, 77, Times(2), 0);
    ASSERT_EQ(store.Folders().size(), 1u);
    const FoundFolder& folder = store.Folders()[0];
    EXPECT_EQ(folder.deleted, 'n');
    EXPECT_EQ(folder.shortName, "");
    EXPECT_EQ(folder.longName, u"New name");
    EXPECT_EQ(folder.times[0], 2u);
    EXPECT_EQ(folder.sector, 77u);
    EXPECT_EQ(folder.parentId, 4u);
    EXPECT_EQ(store.folderCount, 1);
    EXPECT_EQ(store.ChildFolders(0).size(), 0u);
    EXPECT_EQ(store.ChildFolders(4), std::vector<uint32_t>{0});
}

// For id 9 in file system 0 the first live record wins, so the deleted DEAD and the later LIVE2
// are dropped. Folders A and B, both id 0, are kept, and FindFolder(0, 0) returns the first of
// them at index 1. OTHER survives because it belongs to file system 2.
TEST(FoundItemStore, DuplicatesAreDroppedButIdZeroAndOtherFileSystemsAreKept) {
    FoundItemStore store;
    store.AddFolder("LIVE", u"", 'n', 0, 9, 0, Times(1), 0);
    store.AddFolder("DEAD", u"", 'y', 0, 9, 0, Times(2), 0);
    store.AddFolder("LIVE2", u"", 'n', 0, 9, 0, Times(3), 0);
    store.AddFolder("A", u"", 'n', 0, 0, 0, Times(0), 0);
    store.AddFolder("B", u"", 'n', 0, 0, 0, Times(0), 0);
    store.AddFolder("OTHER", u"", 'n', 0, 9, 0, Times(0), 2);
    EXPECT_EQ(store.folderCount, 4);
    EXPECT_EQ(store.Folders()[0].shortName, "LIVE");
    EXPECT_EQ(store.FindFolder(9, 0), 0);
    EXPECT_EQ(store.FindFolder(0, 0), 1);
    EXPECT_EQ(store.FindFolder(9, 2), 3);
    EXPECT_EQ(store.FindFolder(9, 1), -1);
}

// The fourth and fifth arguments are the low and high halves of the size, so 10 and 1 give 2^32 +
// 10. A long name equal to the short name is not stored. Serials follow the order of adding, and
// ChildFiles groups files by the sixth argument.
TEST(FoundItemStore, FilesAreNumberedInOrderAndKeepOneName) {
    FoundItemStore store;
    store.AddFile("A.TXT", u"A.TXT", 'n', 10, 1, 0, 3, 0, Times(0));
    store.AddFile("", u"long name.txt", 'y', 5, 0, 3, 4, 0, Times(0));
    ASSERT_EQ(store.Files().size(), 2u);
    EXPECT_EQ(store.Files()[0].serial, 0u);
    EXPECT_EQ(store.Files()[1].serial, 1u);
    EXPECT_EQ(store.Files()[0].size, (uint64_t{1} << 32) + 10);
    EXPECT_TRUE(store.Files()[0].longName.empty());
    EXPECT_EQ(store.Files()[1].longName, u"long name.txt");
    EXPECT_EQ(store.totalSize, 0u);  // the workers add sizes themselves
    EXPECT_EQ(store.ChildFiles(3), std::vector<uint32_t>{1});
    // ClearFoundItems empties the counts and the child lookups as well as the list.
    store.ClearFoundItems();
    EXPECT_EQ(store.fileCount, 0);
    EXPECT_TRUE(store.Files().empty());
    EXPECT_TRUE(store.ChildFiles(3).empty());
}

// While stopRequested is set, TransferHits leaves every hit in place; a later call with the flag
// cleared moves both.
TEST(FoundItemStore, AStoppedTransferKeepsTheHitsItDidNotMove) {
    FoundItemStore store;
    ScanProgress progress;
    store.AddDirectoryHit({u"", 'n', {}, 0, 200, 5000, 0, 1});
    store.AddDirectoryHit({u"", 'n', {}, 0, 201, 6000, 0, 1});
    progress.stopRequested = true;
    store.TransferHits(1, "FAT16", progress);
    EXPECT_EQ(store.directoryHits.size(), 2u);
    progress.stopRequested = false;
    store.TransferHits(1, "FAT16", progress);
    EXPECT_TRUE(store.directoryHits.empty());
}

// Six folders, 100 to 105, exist in file system 1. The transfer first adds the Lost folder at
// index 6, then one folder per hit in order. The hit under 100 keeps its parent, the one under the
// unknown 999 moves under Lost, and the root hit keeps parent 0. FAT directories get a generated
// short name, such as Dir7 for the one at index 7.
TEST(FoundItemStore, TransferNamesFatDirectoriesAndAdoptsOrphans) {
    FoundItemStore store;
    ScanProgress progress;
    for (int i = 0; i < 6; ++i) store.AddFolder("F" + std::to_string(i), u"", 'n', 0, 100 + i, 0, Times(0), 1);
    // A hit whose parent exists, one whose parent is missing, one at the root.
    store.AddDirectoryHit({u"", 'n', {}, 100, 200, 5000, 0, 1});
    store.AddDirectoryHit({u"", 'y', {}, 999, 201, 6000, 0, 1});
    store.AddDirectoryHit({u"", 'n', {}, 0, 202, 7000, 0, 1});
    store.TransferHits(1, "FAT16", progress);
    EXPECT_TRUE(store.directoryHits.empty());
    ASSERT_EQ(store.Folders().size(), 10u);
    EXPECT_EQ(store.Folders()[6].shortName, "Lost");
    EXPECT_EQ(store.Folders()[6].ownId, kLostFolderId);
    EXPECT_EQ(store.Folders()[7].shortName, "Dir7");
    EXPECT_EQ(store.Folders()[7].parentId, 100u);
    EXPECT_EQ(store.Folders()[8].parentId, kLostFolderId);  // its parent 999 is nowhere
    EXPECT_EQ(store.Folders()[9].parentId, 0u);
    EXPECT_EQ(store.ChildFolders(kLostFolderId), std::vector<uint32_t>{8});
    EXPECT_EQ(store.Folders()[8].sector, 6000u);
    EXPECT_EQ(progress.Status(), "Step 5/5 :- Searching lost directories. Please Wait...  ");
    // Every folder's parent must resolve to the root, the Lost folder, or a folder of file system
    // 1.
    for (const FoundFolder& f : store.Folders())
        EXPECT_TRUE(f.parentId == 0 || f.parentId == kLostFolderId || store.FindFolder(f.parentId, 1) >= 0);
}

// On NTFS the hit whose parent and own id are both 5 is the root and becomes no folder; the Lost
// folder takes a long name and hangs under 5. MFT file hits become files that keep their sector,
// their size is added to totalSize, unlike with AddFile, and progress ends at 100.
TEST(FoundItemStore, NtfsTransferMovesFileHitsAndSkipsTheRoot) {
    FoundItemStore store;
    ScanProgress progress;
    store.AddDirectoryHit({u"root", 'n', {}, 5, 5, 100, 0, 1});
    store.AddDirectoryHit({u"Docs", 'n', {}, 5, 64, 200, 0, 1});
    store.AddMftFileHit({u"a.txt", 'n', {}, 0, 1234, 64, 70, 300});
    store.TransferHits(1, "NTFS", progress);
    ASSERT_EQ(store.Folders().size(), 2u);
    EXPECT_EQ(store.Folders()[0].longName, u"Lost");
    EXPECT_EQ(store.Folders()[0].parentId, 5u);
    EXPECT_EQ(store.Folders()[1].longName, u"Docs");
    ASSERT_EQ(store.Files().size(), 1u);
    EXPECT_EQ(store.Files()[0].sector, 300u);
    EXPECT_EQ(store.totalSize, 1234u);
    EXPECT_EQ(progress.progressValue, 100);
}

// With nothing to move, the existing Lost folder is re-keyed from file system 1 to 2 rather than a
// second one being added.
TEST(FoundItemStore, TransferWithoutHitsReKeysTheLostFolder) {
    FoundItemStore store;
    ScanProgress progress;
    store.AddFolder("Lost", u"", 'n', 0, kLostFolderId, 0, Times(0), 1);
    store.TransferHits(2, "FAT32", progress);
    EXPECT_EQ(store.Folders().size(), 1u);
    EXPECT_EQ(store.Folders()[0].fileSystemNumber, 2);
    EXPECT_EQ(store.FindFolder(kLostFolderId, 2), 0);
}

// A first call on a stale display refreshes it at once. Pushing lastUpdate an hour ahead makes the
// display count as fresh, so 999 calls change nothing and the 1000th refreshes. The counter is 0
// again after both refreshes.
TEST(ScanProgress, OneCallInAThousandUpdatesTheDisplay) {
    ScanProgress progress;
    int counter = 0;
    // A display not refreshed for a while is refreshed by the next call.
    UpdateScanProgress(progress, 512, 0, 1, "first", counter, 'c');
    EXPECT_EQ(progress.Snapshot().lastName, "first");
    EXPECT_EQ(counter, 0);
    progress.lastUpdate = std::chrono::steady_clock::now() + std::chrono::hours(1);  // just refreshed
    uint64_t version = progress.Snapshot().version;
    for (int i = 0; i < 999; ++i) UpdateScanProgress(progress, 0x40000000ull, 1, 2, "a", counter, 'c');
    EXPECT_EQ(progress.Snapshot().version, version);
    UpdateScanProgress(progress, 0x40000000ull, 3, 4, "name", counter, 'c');
    ScanProgress::Values shown = progress.Snapshot();
    // 0x40000000 bytes is exactly 1024 MB and still shows in MB; one byte more, on the last line,
    // switches to GB.
    EXPECT_EQ(shown.value, "1024.000 MB");
    EXPECT_EQ(shown.folders, "3");
    EXPECT_EQ(shown.files, "4");
    EXPECT_EQ(shown.lastName, "name");
    EXPECT_EQ(counter, 0);
    EXPECT_EQ(FormatScanSize(0x40000001ull), "1.000 GB");
}

TEST(ScanProgress, HiddenDetailsHideTheValuesOnceAndShowThemAgain) {
    ScanProgress progress;
    progress.detailsHidden = true;
    progress.hidePending = true;
    // Starting the counter at 999 makes the next call the refreshing one. That refresh blanks the
    // values and clears hidePending, so the hiding happens once. After detailsHidden is cleared,
    // the next refresh shows values again.
    int counter = 999;
    UpdateScanProgress(progress, 5, 1, 1, "x", counter, 'c');
    EXPECT_TRUE(progress.Snapshot().hidden);
    EXPECT_FALSE(progress.hidePending);
    EXPECT_TRUE(progress.Snapshot().value.empty());
    progress.detailsHidden = false;  // Show Progress Details: the values move again
    counter = 999;
    UpdateScanProgress(progress, 7, 1, 1, "y", counter, 'e');
    EXPECT_FALSE(progress.Snapshot().hidden);
    EXPECT_EQ(progress.Snapshot().value.substr(0, 2), "7/");
}

// SafePoint returns true at once when not paused. A paused worker blocks in it and still has not
// returned after 20 ms; Cancel then wakes it with false.
TEST(ScanProgress, PausedWorkerWaitsAndCancelReleasesIt) {
    ScanProgress progress;
    EXPECT_TRUE(progress.SafePoint());
    progress.SetPaused(true);
    std::atomic<bool> released{false};
    std::thread worker([&] {
        bool goOn = progress.SafePoint();
        released = true;
        EXPECT_FALSE(goOn);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(released);
    progress.Cancel();
    worker.join();
    EXPECT_TRUE(released);
}

TEST(FoundDates, StepFourFormatsAndIso) {
    // 2004-03-05 17:09:32: DOS date (24 << 9) | (3 << 5) | 5, time (17 << 11) | (9 << 5) | 16.
    FoundTimes fat{(24 << 9) | (3 << 5) | 5, (17 << 11) | (9 << 5) | 16, 0, 0, (24 << 9) | (3 << 5) | 5, 0};
    // Slots 0 and 1 hold the DOS modified date and time, and slot 4 the access date. The time word
    // stores seconds halved, so 16 gives 32. FAT times list to the minute, the access date lists
    // alone, and the empty creation date lists as 00-Err-1980 00:00 with an empty ISO string.
    EXPECT_EQ(ListDate(fat, DateColumn::Modified, false), "05-Mar-2004 17:09");
    EXPECT_EQ(ListDate(fat, DateColumn::Accessed, false), "05-Mar-2004");
    EXPECT_EQ(ListDate(fat, DateColumn::Created, false), "00-Err-1980 00:00");
    EXPECT_EQ(IsoDate(fat, DateColumn::Modified, false), "2004-03-05T17:09:32");
    EXPECT_EQ(IsoDate(fat, DateColumn::Created, false), "");
    // Unix seconds plus the 11,644,473,600 seconds between the FILETIME and Unix epochs, times
    // 10^7, give a FILETIME in 100 ns ticks. Its low and high halves fill slots 0 and 1, and NTFS
    // times list with seconds.
    uint64_t fileTime = (uint64_t{1078506573} + 11644473600ull) * 10000000ull;  // 2004-03-05 17:09:33 UTC
    FoundTimes ntfs{static_cast<uint32_t>(fileTime), static_cast<uint32_t>(fileTime >> 32), 0, 0, 0, 0};
    EXPECT_EQ(ListDate(ntfs, DateColumn::Modified, true), "05-Mar-2004 17:09:33");
    EXPECT_EQ(IsoDate(ntfs, DateColumn::Modified, true), "2004-03-05T17:09:33");
}

}  // namespace

#include "app/recovery_job.h"
#include "found/scan_choice.h"

namespace {

// The clock reads milliseconds from the injected lambda. 59 s show as 0 : 0 : 59 without padding,
// the 60th second rolls into a minute, and the 10 s spent paused are not counted. Another 3,540
// one-second ticks add 59 minutes, reaching 1 : 0 : 5.
TEST(ElapsedClock, MinutesRollOverAndPausesDoNotCount) {
    int64_t now = 1000;
    ElapsedClock clock([&] { return now; });
    clock.Start();
    now += 59000;
    clock.Tick();
    EXPECT_EQ(clock.Text(), "0 : 0 : 59");
    now += 1000;
    clock.Tick();
    EXPECT_EQ(clock.Text(), "0 : 1 : 0");
    clock.Pause();
    now += 10000;
    clock.Tick();  // the timer may run on while paused: the time stands
    EXPECT_EQ(clock.Text(), "0 : 1 : 0");
    clock.Resume();
    now += 5000;
    clock.Tick();
    EXPECT_EQ(clock.Text(), "0 : 1 : 5");
    for (int second = 0; second < 59 * 60; ++second) {  // the timer ticks every second
        now += 1000;
        clock.Tick();
    }
    EXPECT_EQ(clock.Text(), "1 : 0 : 5");
}

// One row of the worker table: the job settings written into theJob, plus the worker kind and
// value label that ChooseWorker should pick.
struct ChoiceCase {
    const char* name;
    const char* fileSystem;
    int jobMode, imaging, search, passes, exhaustive, fromLog;
    WorkerKind kind;
    const char* valueLabel;
};

class WorkerChoiceTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(WorkerChoiceTest, FirstMatchingRowWins) {
    // The job is reset first so that fields a row leaves alone start from their reset values.
    ResetRecoveryJob();
    const ChoiceCase& c = GetParam();
    theJob.fileSystemName = c.fileSystem;
    theJob.jobMode = c.jobMode;
    theJob.imagingJob = c.imaging;
    theJob.lostFsSearch = c.search;
    theJob.lostFsSearchPasses = c.passes;
    theJob.exhaustiveScan = c.exhaustive;
    theJob.logLoaded = c.fromLog;
    WorkerChoice choice = ChooseWorker();
    EXPECT_EQ(choice.kind, c.kind);
    EXPECT_EQ(choice.valueLabel, c.valueLabel);
}

// Raw and imaging modes win whatever the file system, and an exhaustive FAT scan or a lost search
// replaces the quick worker. A second FAT search pass gets no worker, while pass 1 of an NTFS
// search moves to the transfer. Quick workers label their value Total Size, and the lambda names
// each instance after its row.
INSTANTIATE_TEST_SUITE_P(
    Table, WorkerChoiceTest,
    ::testing::Values(ChoiceCase{"raw", "NTFS", kJobRaw, 0, 0, 0, 0, 0, WorkerKind::RawSearch, "Current Sector         :-"},
                      ChoiceCase{"imaging", "FAT32", kJobImaging, 1, 0, 0, 0, 0, WorkerKind::Imaging, "Current Sector         :-"},
                      ChoiceCase{"fatQuick", "FAT16", 0, 0, 0, 0, 0, 0, WorkerKind::FatQuick, "Total Size                :-"},
                      ChoiceCase{"fatExhaustive", "FAT32", 0, 0, 0, 0, 1, 0, WorkerKind::FatExhaustive, "Current Sector         :-"},
                      ChoiceCase{"fatSearch", "FAT12", 0, 0, 1, 0, 0, 0, WorkerKind::FatLostSearch, "Current Sector         :-"},
                      ChoiceCase{"fatSearchPassTwo", "FAT12", 0, 0, 1, 2, 0, 0, WorkerKind::None, ""},
                      ChoiceCase{"ntfsQuick", "NTFS", 0, 0, 0, 0, 0, 0, WorkerKind::NtfsQuick, "Total Size                :-"},
                      ChoiceCase{"ntfsSearch", "NTFS", 0, 0, 1, 0, 0, 0, WorkerKind::NtfsExhaustive, "Current Sector         :-"},
                      ChoiceCase{"ntfsTransfer", "NTFS", 0, 0, 1, 1, 0, 0, WorkerKind::NtfsTransfer, ""},
                      ChoiceCase{"unknown", "UNKNOWN", 0, 0, 0, 0, 0, 0, WorkerKind::None, ""}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace

namespace {

// EXPECT_EXIT runs the worker in a child process. A bad_alloc thrown inside WithMemoryGuard on a
// separate thread must end that process with exit code 0.
TEST(FoundItemStoreDeathTest, MemoryRunningOutOnAWorkerEndsTheProgramCleanly) {
    auto worker = [] {
        std::thread([] { WithMemoryGuard([] { throw std::bad_alloc(); }); }).join();
    };
    EXPECT_EXIT(worker(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
