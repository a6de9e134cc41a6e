// Step 2 (partitions, views, Next) and Step 3 (the scan, its summary, Stop
// and Back) on the sample disk.
#include "app/installation.h"
#include "app/recovery_job.h"
#include "app/startup.h"
#include "found/found_item_store.h"
#include "fat/fat_volume.h"
#include "ntfs/ntfs_record.h"
#include "found/file_display_dialog.h"
#include "wait_for_tree.h"
#include "wizard/menu_bar.h"
#include "found/search_progress_dialog.h"
#include "found/step4_selection.h"
#include "saving/saving_dialogs.h"
#include "saving/saving_run.h"
#include "partitions/exhaustive_partition_info_dialog.h"
#include "partitions/partition_info_dialog.h"
#include "partitions/partition_range_dialog.h"
#include "raw/raw_default_extension_dialog.h"
#include "platform/device_paths.h"
#include "sectors/device_enumeration.h"
#include "sectors/sector_source.h"
#include "support/memory_device.h"
#include "support/scripted_prompt.h"
#include "support/temp_folder.h"
#include "widgets/folder_tree_ctrl.h"
#include "widgets/picture_button.h"
#include "widgets/pie_chart.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QTableWidget>
#include <QTreeWidget>
#include <algorithm>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <thread>
#include <atomic>
#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>

namespace {

// Drives Step 2 (the partition tree, disk chart and Next), the raw step, Step 3's scans with Stop,
// Back and Pause, and Step 4's tree and saving, all on a sample disk image listed as Disk0. init
// gives each test fresh settings, a HookedPrompt that records questions and hands out scripted
// answers, a reset job and store, and devices enumerated with the disk list pointed at the image.
// Steps are chained through std::function hooks such as runScan and runStep4, so a test can stop
// the wizard or open the next step inside the previous one. HeldDisk serves the image from memory
// and parks worker reads at a gate. A test can then click Stop or Back while a scan still runs,
// and open the gate from the prompt just before its answer.
std::string SampleDisk() { return std::string(VORNIX_FIXTURE_DIR) + "/sample-disk.img"; }

// Returns the whole activity log from the isolated settings folder, or an empty string if the file
// is absent.
std::string ReportText(const TempFolder& folder) {
    std::ifstream in(folder / "data/Activity Log.txt", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

QPushButton* Button(QWidget* w, const QString& name) {
    for (QPushButton* b : w->findChildren<QPushButton*>())
        if (b->accessibleName() == name) return b;
    return nullptr;
}

// Shows the dialog and waits until it is active before focusing and clicking the button. A failing
// QVERIFY here returns from Press, not from the test.
void Press(QWidget& dialog, CPictureButton* button) {
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    button->setFocus();
    button->click();
}

// A prompt whose questions can run code first (to let a held worker go on).
class HookedPrompt : public ScriptedPrompt {
public:
    // The hook runs before the scripted answer is taken. A test can therefore release a held
    // worker while the dialog is waiting on its question.
    bool AskQuestion(const std::string& text) override {
        if (beforeAnswer) beforeAnswer();
        return ScriptedPrompt::AskQuestion(text);
    }
    std::function<void()> beforeAnswer;
};

// Holds every read of the worker until opened.
class ReadGate {
public:
    // Blocks until Open. The predicate covers spurious wake-ups and lets a call made after Open
    // return at once.
    void Wait() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_wake.wait(lock, [this] { return m_open; });
    }
    void Open() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_open = true;
        }
        m_wake.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_open = false;
};

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The sample disk in memory, whose worker reads are held after the first
// few until the gate opens (the user-interface thread's own reads pass).
struct HeldDisk {
    // With no free reads, the first worker read already waits at the gate.
    static constexpr int kFreeReads = 0;
    explicit HeldDisk(int freeReads = kFreeReads) {
        device.media[SampleDisk()] = ReadAll(SampleDisk());
        // The id of the constructing thread is captured here, and reads from that thread never
        // wait. Because the id test comes first, reads counts only worker reads.
        device.beforeRead = [this, freeReads, ui = std::this_thread::get_id()] {
            if (std::this_thread::get_id() != ui && ++reads > freeReads) gate.Wait();
        };
    }
    MemoryDevice device;
    ReadGate gate;
    // Atomic because the worker increments it while the test thread polls it.
    std::atomic<int> reads{0};
};

}  // namespace

class ScanDialogsTest : public QObject {
    Q_OBJECT
private slots:
    // Settings and the prompt are created before StartUp, and the override is set before
    // EnumerateDevices, so both see this test's state rather than the last one's.
    void init() {
        settings = std::make_unique<IsolatedSettings>();
        prompt = std::make_unique<HookedPrompt>();
        ResetRecoveryJob();
        StartUp();
        theStore.ClearFoundItems();
        platform::SetDiskListOverride(std::vector<std::string>{SampleDisk()});
        EnumerateDevices();
        theJob.sourceName = "Disk0";
        theJob.windowTitle = "Vornix for Linux - Quick Scan";
    }
    void cleanup() {
        platform::SetDiskListOverride(std::nullopt);
        prompt.reset();
        settings.reset();
    }

    void stepTwoListsThePartitionsAndShowsTheirViews() {
        PartitionInfo step;
        QTreeWidgetItem* root = step.Tree()->topLevelItem(0);
        QCOMPARE(root->text(0), QString("Disk0"));
        QCOMPARE(root->childCount(), 2);
        QCOMPARE(root->child(0)->text(0), QString("Partition - 1 ( FAT32 )"));
        QCOMPARE(root->child(1)->text(0), QString("Partition - 2 ( NTFS )"));
        // The disk view: its chart gives each partition its share of the disk.
        QCOMPARE(step.Chart()->Slices().size(), 2);
        QCOMPARE(step.Chart()->Slices()[0].label, QString("Partition1"));
        // 40 of 66 MiB is 60.6 percent, and the slice value is 60.
        QCOMPARE(step.Chart()->Slices()[0].value, 60);  // 40 MiB of 66 MiB
        QCOMPARE(step.Chart()->Slices()[1].value, 40);

        QRect rect = step.Tree()->visualItemRect(root->child(1));
        // Clicking the NTFS row swaps the disk view for that partition's properties and hides the
        // chart.
        QTest::mouseClick(step.Tree()->viewport(), Qt::LeftButton, {}, rect.center());
        QCOMPARE(step.findChild<QLabel*>("heading")->text(),
                 QString("You have selected Partition - 2 ( NTFS ) with following properties :"));
        QCOMPARE(step.findChild<QLabel*>("value0")->text(), QString("NTFS"));
        QCOMPARE(step.findChild<QLabel*>("value1")->text(), QString("24 MB"));
        // value2 and value3 are the start and end sectors that Next later copies into
        // theJob.rangeStart and rangeEnd.
        QCOMPARE(step.findChild<QLabel*>("value2")->text(), QString("83968"));
        QCOMPARE(step.findChild<QLabel*>("value3")->text(), QString("133120"));
        QVERIFY(!step.Chart()->isVisibleTo(&step));

        bool scanned = false;
        step.runScan = [&] { scanned = true; };
        // runScan stands in for Step 3, so Next returns without scanning. theJob keeps the
        // selected file system, sector range and MFT sector, and the activity log gets the
        // selection.
        Press(step, step.NextButton());
        QVERIFY(scanned);
        QCOMPARE(QString::fromStdString(theJob.fileSystemName), QString("NTFS"));
        QCOMPARE(theJob.rangeStart, uint64_t{83968});
        QCOMPARE(theJob.rangeEnd, uint64_t{133120});
        QVERIFY(theJob.jobGeometry.mftSector != 0);
        QVERIFY(ReportText(settings->folder).find("Selected Information : Partition - 2 ( NTFS )") != std::string::npos);
    }

    void stepTwoNextOnTheDiskAsksForAPartitionType() {
        PartitionInfo step;
        // With only the disk row selected, Next must not scan. It asks for a partition type and
        // leaves Search Exhaustive unticked.
        step.runScan = [] { QFAIL("no scan expected"); };
        Press(step, step.NextButton());
        QCOMPARE(prompt->messages, std::vector<std::string>{"Select partition type"});
        QVERIFY(!step.SearchExhaustive()->isChecked());
    }

    void stepTwoCloseBoxAsksBeforeLeaving() {
        PartitionInfo step;
        step.show();
        // The exit question is answered No, so close() is refused and exits stays 0.
        prompt->answers = {false};
        QVERIFY(!step.close());
        QCOMPARE(prompt->questions.back(), std::string("Are you sure you want to exit from Vornix"));
        QCOMPARE(prompt->exits, 0);
    }

    void rawStepTwoBAsksForTypesAndADestinationBeforeSearching() {
        // Building and showing the raw step moves jobMode from kJobRaw to kJobRawChosen. Back
        // later restores kJobRaw.
        theJob.jobMode = kJobRaw;
        RawDefaultExtension step;
        step.show();
        QCOMPARE(theJob.jobMode, int(kJobRawChosen));
        QCOMPARE(step.Extensions()->rowCount(), 28);
        int searches = 0, destinations = 0;
        step.runSearch = [&] { ++searches; };
        // Returning false plays a cancelled destination choice, so runSearch is never called and
        // the step stays open.
        step.askDestination = [&] {
            ++destinations;
            return false;  // cancelled
        };
        Press(step, step.NextButton());
        // The first Next with nothing ticked only warns. No destination is asked yet.
        QCOMPARE(prompt->messages.back(), std::string("Please select extensions to start."));
        QCOMPARE(destinations, 0);
        step.Extensions()->item(8, 0)->setCheckState(Qt::Checked);  // JPEG
        Press(step, step.NextButton());
        QCOMPARE(destinations, 1);
        QCOMPARE(searches, 0);  // no destination: the step stays
        QVERIFY(step.isVisible());
        std::string report = ReportText(settings->folder);
        // The activity log uses CRLF line ends and a dashed underline beneath each step heading.
        QVERIFY(report.find("Step 2 (b) :\r\n-------\r\nSelected Extensions Information : \r\nJPEG") != std::string::npos);
        prompt->answers = {false};
        QVERIFY(!step.close());
        QCOMPARE(prompt->questions.back(), std::string("Are you sure you want to exit from Vornix"));
        Press(step, step.BackButton());
        QCOMPARE(theJob.jobMode, int(kJobRaw));
        QCOMPARE(step.result(), int(QDialog::Rejected));
    }

    void stepThreeRunsTheQuickScanAndWritesItsSummary() {
        // ChoosePartition(1) leaves the FAT32 partition in theJob, so the dialog picks the FAT
        // quick scan worker.
        ChoosePartition(1);
        SearchProgress step;
        step.runStep4 = [] { return false; };
        QCOMPARE(step.Choice().kind, WorkerKind::FatQuick);
        step.show();
        // The scan runs on a worker thread. qWaitFor keeps events flowing for up to 10 s until the
        // dialog accepts itself.
        QVERIFY(QTest::qWaitFor([&] { return step.result() == QDialog::Accepted; }, 10000));
        QCOMPARE(theStore.folderCount.load(), 4);
        QCOMPARE(theStore.fileCount.load(), 7);
        std::string report = ReportText(settings->folder);
        // Only the start of the elapsed time is matched, because the seconds vary from run to run.
        QVERIFY(report.find("\r\nStep 3 :\r\n-------\r\nAnalysing Files/Directories Information : \r\nTime Elapsed : 0 : 0 : ") !=
                std::string::npos);
        QVERIFY(report.find("\r\nDirectories Found : 4\r\nFiles Found : 7") != std::string::npos);
    }

    void aQuickScanThatFindsNothingGoesOnIntoTheExhaustiveScan_data() {
        QTest::addColumn<int>("partition");
        QTest::newRow("FAT32 without its root directory") << 1;
        QTest::newRow("NTFS without its MFT record") << 2;
    }
    void aQuickScanThatFindsNothingGoesOnIntoTheExhaustiveScan() {
        QFETCH(int, partition);
        ChoosePartition(partition);
        MemoryDevice device;
        // The copy in device.media is the one damaged, so the image file itself stays as it is.
        std::vector<uint8_t>& disk = device.media[SampleDisk()] = ReadAll(SampleDisk());
        const VolumeGeometry& g = theJob.jobGeometry;
        bool ntfs = theJob.fileSystemName == "NTFS";
        if (ntfs) {
            // For NTFS, kMftRecordSize bytes are zeroed at both the MFT sector and its mirror. For
            // FAT32, the root directory's first cluster is zeroed, located through ClusterSector
            // with 512-byte sectors.
            for (uint64_t sector : {g.mftSector, g.mftMirrorSector})
                std::fill_n(disk.begin() + static_cast<int64_t>(sector) * 512, kMftRecordSize, 0);
        } else {
            std::fill_n(disk.begin() + static_cast<int64_t>(ClusterSector(g, static_cast<uint32_t>(g.rootDirStart))) * 512, g.sectorsPerCluster * 512, 0);
        }
        SearchProgress step;
        bool inStep4 = false;
        step.runStep4 = [&] {
            inStep4 = true;
            return false;
        };
        // With nothing found, the quick scan announces the switch and runs the exhaustive scan in
        // the same dialog before Step 4.
        QVERIFY(QTest::qWaitFor([&] { return step.result() == QDialog::Accepted; }, 10000));
        QVERIFY(inStep4);
        QCOMPARE(prompt->messages.front(),
                 std::string("Switching to Exhaustive Scan for Lost files & folders. This will take long time."));
        QCOMPARE(step.Choice().kind, ntfs ? WorkerKind::NtfsExhaustive : WorkerKind::FatExhaustive);
        QVERIFY(step.findChild<QLabel*>("status")->isVisibleTo(&step));  // the phases of the exhaustive scan
        QVERIFY(theStore.FindFolder(kLostFolderId, ntfs ? 1 : 0) >= 0);
        QVERIFY(theStore.fileCount > 0);  // the files inside the folders found
        QVERIFY(ReportText(settings->folder).find("Analysing Files/Directories Information : Switching to Exhaustive "
                                                  "Mode ") != std::string::npos);
        // exhaustiveScan is left set after the switch. It is cleared so the next test starts from
        // a quick scan.
        theJob.exhaustiveScan = 0;
    }

    void searchExhaustiveFindsALostPartitionAndScansIt() {
        MemoryDevice device;
        std::vector<uint8_t>& disk = device.media[SampleDisk()] = ReadAll(SampleDisk());
        // Bytes 446 to 509 hold the four partition entries of a master boot record. Zeroing them
        // leaves no partition to list.
        std::fill(disk.begin() + 446, disk.begin() + 510, 0);  // no partition table any more
        PartitionInfo step2;
        // Search Exhaustive sends Next to Step 2(a) instead of scanning. Each later step is built
        // inside the previous step's hook, so every earlier dialog is still alive when the next
        // one reads it.
        step2.SearchExhaustive()->setChecked(true);
        bool inStep2a = false, inStep2c = false;
        int32_t filesFound = 0;
        step2.runStep2a = [&] {
            inStep2a = true;
            PartitionRange step2a(&step2);
            // With no partitions, the range is the whole disk and its file system is UNKNOWN.
            QCOMPARE(step2a.FileSystem()->currentText(), QString("UNKNOWN"));  // the whole disk
            prompt->answers = {false};
            step2a.show();
            QVERIFY(!step2a.close());  // the close box asks before leaving the program
            QCOMPARE(prompt->questions.back(), std::string("Are you sure you want to exit from Vornix"));
            step2a.FileSystem()->setCurrentIndex(1);                         // FAT32
            step2a.runStep2c = [&] {
                inStep2c = true;
                ExhaustivePartitionInfo step2c(&step2a);
                QCOMPARE(step2c.Value(0), QString("FAT32"));
                // Value(2) and Value(3) are start and end sectors, as in Step 2's view. 2048 to
                // 83968 is where partition 1 lay, ending where the NTFS partition begins.
                QCOMPARE(step2c.Value(2), QString("2048"));
                QCOMPARE(step2c.Value(3), QString("83968"));
                step2c.runScan = [&] {
                    SearchProgress step3(&step2c);
                    step3.runStep4 = [&] {
                        filesFound = theStore.fileCount;
                        return false;
                    };
                    QVERIFY(QTest::qWaitFor([&] { return step3.result() == QDialog::Accepted; }, 10000));
                };
                Press(step2c, step2c.NextButton());
            };
            Press(step2a, step2a.NextButton());
        };
        Press(step2, step2.NextButton());
        QVERIFY(inStep2a && inStep2c);
        QCOMPARE(filesFound, 7);  // every file of the lost FAT32 volume, under its folders' names
        std::string report = ReportText(settings->folder);
        for (const char* block : {"Step 2 (a) :", "Step 2 (b) :", "Step 2 (c) :", "File System 1 - FAT32",
                                  "Selected File System : File System 1 - FAT32"})
            QVERIFY2(report.find(block) != std::string::npos, block);
        // Without this, the found file systems and lostFsSearch would carry into the next test's
        // scan.
        theStore.fileSystems.clear();
        theJob.lostFsSearch = 0;
    }

    void backWhileScanningAFoundFileSystemKeepsTheSearchsFolders() {
        ChoosePartition(1);
        // lostFsSearch with one pass makes Step 3 pick the FAT lost-search worker for the file
        // system chosen in 2(c).
        theJob.lostFsSearch = 1;
        theJob.lostFsSearchPasses = 1;  // Step 2(c) chose file system 1
        theJob.selectedLabel = "File System 1 - FAT32";
        FoundTimes none{};
        // These two folders play what the Step 2(c) search found. Back must keep them and drop
        // only what the scan added.
        theStore.AddFolder("Lost", u"", 'n', 0, kLostFolderId, 0, none, 1);
        theStore.AddFolder("Dir2", u"", 'n', 0, 3, 0, none, 1);
        HeldDisk held;
        SearchProgress step;
        step.runStep4 = [] { return false; };
        QCOMPARE(step.Choice().kind, WorkerKind::FatLostSearch);
        // Waits until the worker is parked at the gate, so Back arrives while the scan still runs.
        QVERIFY(QTest::qWaitFor([&] { return held.reads > HeldDisk::kFreeReads; }, 5000));
        prompt->answers = {true};
        // The gate opens only once the Back question is asked, so the worker is released while the
        // dialog waits on its answer.
        prompt->beforeAnswer = [&] { held.gate.Open(); };
        step.BackButton()->click();
        QCOMPARE(step.result(), int(QDialog::Rejected));
        QCOMPARE(theStore.Folders().size(), size_t{2});  // Step 2(c) can choose again
        QCOMPARE(theStore.fileCount.load(), 0);
        theJob.lostFsSearch = 0;
        theStore.ClearFoundItems();
    }

    void stopDuringAQuickScanGoesOnWithWhatWasFound() {
        ChoosePartition(2);
        HeldDisk held;
        ReadGate& gate = held.gate;
        SearchProgress step;
        step.runStep4 = [] { return false; };
        QVERIFY(QTest::qWaitFor([&] { return held.reads > HeldDisk::kFreeReads; }, 5000));
        prompt->answers = {true};
        prompt->beforeAnswer = [&] { gate.Open(); };
        // Stop answered Yes ends the scan early, yet the step is still Accepted and the Step 3
        // summary is written with what was found.
        Button(&step, "Stop")->click();
        QCOMPARE(prompt->questions.back(), std::string("Are you sure you want to stop this process"));
        QCOMPARE(step.result(), int(QDialog::Accepted));
        QVERIFY(ReportText(settings->folder).find("Step 3 :") != std::string::npos);
    }

    void backEmptiesTheStoreAfterItsQuestion() {
        ChoosePartition(2);
        HeldDisk held;
        ReadGate& gate = held.gate;
        SearchProgress step;
        step.runStep4 = [] { return false; };
        QVERIFY(QTest::qWaitFor([&] { return held.reads > HeldDisk::kFreeReads; }, 5000));
        // Set here so the test can check that Back clears it.
        theJob.logLoaded = 1;
        // The first Back is answered No, so result stays 0 and the held scan continues. The second
        // is answered Yes and opens the gate.
        prompt->answers = {false};
        step.BackButton()->click();
        QCOMPARE(prompt->questions.back(), std::string("Are you sure you want to go back to Step 2"));
        QCOMPARE(step.result(), 0);  // No: the scan goes on
        prompt->answers = {true};
        prompt->beforeAnswer = [&] { gate.Open(); };
        step.BackButton()->click();
        QCOMPARE(step.result(), int(QDialog::Rejected));
        QCOMPARE(theStore.folderCount.load(), 0);
        QVERIFY(theStore.Files().empty());
        QCOMPARE(theJob.logLoaded, 0);
    }

    void stepFourTicksAFolderAndSavesIt() {
        ChoosePartition(1);
        std::string destination = settings->folder / "saved";
        bool shown = false;
        SearchProgress step3;
        // Step 4 is built inside Step 3's runStep4 hook, while Step 3 is still open.
        auto inStep4 = [&] {
            FileDisplay step4;
            // Step 4 builds its tree in the background, and WaitForTree waits for that before the
            // tree is read.
            WaitForTree(step4);
            shown = true;
            QTreeWidgetItem* root = step4.Tree()->topLevelItem(0);
            QCOMPARE(root->text(0), QString("Root"));
            QTreeWidgetItem* documents = nullptr;
            for (int i = 0; i < root->childCount(); ++i)
                if (root->child(i)->text(0) == "Documents") documents = root->child(i);
            QVERIFY(documents);
            step4.Tree()->setCurrentItem(documents);
            // Folders first, then files, in the order found: nothing sorted until a heading is clicked.
            QCOMPARE(step4.List()->header()->sortIndicatorSection(), -1);
            // The deleted draft is listed in red.
            bool red = false;
            for (int i = 0; i < step4.List()->topLevelItemCount(); ++i) {
                QTreeWidgetItem* row = step4.List()->topLevelItem(i);
                // Every Deleted File row overwrites red, so the check is decided by the last such
                // row.
                if (row->text(1) == "Deleted File") red = row->foreground(0).color() == QColor(255, 0, 0);
            }
            QVERIFY(red);
            // Large and Small Icons show the same rows as icons; Details brings the columns back.
            int rows = step4.List()->topLevelItemCount();
            // Large Icons swaps the list for a QListView in icon mode with the same rows. Small
            // Icons sets 16 by 16 icons and checks its own menu item, and Details shows the list
            // again.
            step4.MenuBar()->Item(kCmdLargeIcons)->trigger();
            QVERIFY(step4.Icons()->isVisibleTo(&step4) && !step4.List()->isVisibleTo(&step4));
            QCOMPARE(step4.Icons()->viewMode(), QListView::IconMode);
            QCOMPARE(step4.Icons()->model()->rowCount(), rows);
            step4.MenuBar()->Item(kCmdSmallIcons)->trigger();
            QCOMPARE(step4.Icons()->iconSize(), QSize(16, 16));
            QVERIFY(step4.MenuBar()->Item(kCmdSmallIcons)->isChecked());
            step4.MenuBar()->Item(kCmdDetails)->trigger();
            QVERIFY(step4.List()->isVisibleTo(&step4));
            // Ticking the folder in the tree ticks the rows listed beneath it in the list pane.
            documents->setCheckState(0, Qt::Checked);
            QCOMPARE(step4.List()->topLevelItem(0)->checkState(0), Qt::Checked);
            SavingPath saving(step4.Folders(), &step4);
            saving.PathEdit()->setText(QString::fromStdString(destination));
            // Only Documents was ticked, so its two files must be saved and NOTES.TXT, which lies
            // outside it, must not.
            saving.OnOk();
        };
        step3.runStep4 = [&] {
            inStep4();
            return false;
        };
        QVERIFY(QTest::qWaitFor([&] { return step3.result() == QDialog::Accepted; }, 20000));
        QVERIFY(shown);
        QVERIFY(std::ifstream(destination + "/Documents/Thesis final.doc").good());
        QVERIFY(std::ifstream(destination + "/Documents/Letter to the bank.txt").good());
        QVERIFY(!std::ifstream(destination + "/NOTES.TXT").good());
        QVERIFY(std::find(prompt->messages.begin(), prompt->messages.end(), "Saving completed successfully.") !=
                prompt->messages.end());
        std::ifstream in(settings->folder / "data/Recovery Log.txt", std::ios::binary);
        std::string history((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The recovery log frames a run with a Start line and a Saving Report block, both with
        // CRLF line ends.
        QVERIFY(history.find("\r\n-----------------------Start--------------------------\r\n") != std::string::npos);
        QVERIFY(history.find("\r\nSaving Report :\r\n--------------\r\nTime Elapsed : ") != std::string::npos);
        QVERIFY(history.find("\r\nSaving completed successfully.") != std::string::npos);
    }

    void savingPausedWritesNothingAndStopGivesOneResult() {
        ChoosePartition(2);  // NTFS: small resident files too
        std::string destination = settings->folder / "paused";
        SearchProgress step3;
        int savedWhilePaused = -1;
        step3.runStep4 = [&] {
            FileDisplay step4;
            WaitForTree(step4);
            TickFolder(step4.Folders(), 0, true);
            theSavingRun.Reset();
            theSavingRun.destination = destination;
            // The run starts paused, so after 300 ms filesSaved must still be 0 when Stop is
            // clicked.
            theSavingRun.control.SetPaused(true);  // Pause as the run starts
            prompt->answers = {true};              // Yes, stop
            SavingDlg saving(step4.Folders(), &step4);
            // Parented to saving, the timer's callback is dropped if the dialog is destroyed
            // before it fires.
            QTimer::singleShot(300, &saving, [&] {
                savedWhilePaused = theSavingRun.filesSaved;
                Button(&saving, "Stop")->click();
            });
            saving.exec();
            return false;
        };
        QVERIFY(QTest::qWaitFor([&] { return step3.result() == QDialog::Accepted; }, 20000));
        QCOMPARE(savedWhilePaused, 0);
        std::ifstream in(settings->folder / "data/Recovery Log.txt", std::ios::binary);
        std::string history((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        QVERIFY(history.find("Saving completed successfully.") == std::string::npos);
        size_t aborted = history.find("Saving aborted.");
        QVERIFY(aborted != std::string::npos);
        // A second search from one past the first hit shows that "Saving aborted." is logged
        // exactly once.
        QCOMPARE(history.find("Saving aborted.", aborted + 1), std::string::npos);
    }

    void escapeOnTheSavingDialogAsksTheStopQuestion() {
        ChoosePartition(2);
        std::string destination = settings->folder / "escaped";
        SearchProgress step3;
        step3.runStep4 = [&] {
            FileDisplay step4;
            WaitForTree(step4);
            TickFolder(step4.Folders(), 0, true);
            theSavingRun.Reset();
            theSavingRun.destination = destination;
            theSavingRun.control.SetPaused(true);  // hold the run at its first file
            // Escape asks the stop question and takes the first answer. close() asks it again and
            // takes the second, so the count below is 2.
            prompt->answers = {false, true};       // No, then Yes
            SavingDlg saving(step4.Folders(), &step4);
            QTimer::singleShot(100, &saving, [&] {
                QTest::keyClick(&saving, Qt::Key_Escape);  // No: the run goes on
                QVERIFY(saving.isVisible());
                saving.close();  // the close box: Yes
            });
            saving.exec();
            return false;
        };
        QVERIFY(QTest::qWaitFor([&] { return step3.result() == QDialog::Accepted; }, 20000));
        // std::count returns a difference type, compared here with a long.
        QCOMPARE(std::count(prompt->questions.begin(), prompt->questions.end(),
                            std::string("Are you sure you want to stop this process")),
                 2L);
        QVERIFY(std::find(prompt->messages.begin(), prompt->messages.end(), "Saving aborted.") != prompt->messages.end());
    }

    void renamingAFolderRowKeepsTheTicksBelowIt() {
        ChoosePartition(1);
        SearchProgress step3;
        long selected = -1, hintsBefore = -1, hintsAfter = -1;
        step3.runStep4 = [&] {
            FileDisplay step4;
            WaitForTree(step4);
            QTreeWidgetItem* root = step4.Tree()->topLevelItem(0);
            QTreeWidgetItem* documents = nullptr;
            for (int i = 0; i < root->childCount(); ++i)
                if (root->child(i)->text(0) == "Documents") documents = root->child(i);
            step4.Tree()->setCurrentItem(documents);
            // One file in Documents is ticked. Documents is then renamed in the root's list, and
            // that tick must survive so exactly one file stays selected.
            step4.List()->topLevelItem(0)->setCheckState(0, Qt::Checked);  // one file inside
            step4.Tree()->setCurrentItem(root);
            for (int i = 0; i < step4.List()->topLevelItemCount(); ++i)
                if (step4.List()->topLevelItem(i)->text(0) == "Documents")
                    step4.List()->topLevelItem(i)->setText(0, "Papers");  // as the rename editor commits
            // Files ticked in Step 4 carry 'y' in their selected field in the store.
            selected = std::count_if(theStore.Files().begin(), theStore.Files().end(),
                                     [](const FoundFile& f) { return f.selected == 'y'; });
            // The Exhaustive Scan hint comes once Step 4 is on screen, not before.
            auto hints = [&] {
                return std::count_if(prompt->messages.begin(), prompt->messages.end(),
                                     [](const std::string& m) { return m.rfind("If you are unable", 0) == 0; });
            };
            hintsBefore = hints();
            step4.show();
            (void)QTest::qWaitFor([&] { return hints() > 0; }, 5000);
            hintsAfter = hints();
            return false;
        };
        QVERIFY(QTest::qWaitFor([&] { return step3.result() == QDialog::Accepted; }, 20000));
        QCOMPARE(selected, 1L);
        QCOMPARE(hintsBefore, 0L);
        QCOMPARE(hintsAfter, 1L);
    }

    void stepTwoStartsOnTheTreeAndItsPictureButtonsTakeEnter() {
        PartitionInfo step;
        int scans = 0;
        step.runScan = [&] { ++scans; };
        step.show();
        QVERIFY(QTest::qWaitForWindowActive(&step));
        QTRY_VERIFY(step.Tree()->hasFocus());
        QTreeWidgetItem* item = step.Tree()->topLevelItem(0)->child(0);
        QTest::mouseClick(step.Tree()->viewport(), Qt::LeftButton, {}, step.Tree()->visualItemRect(item).center());
        // click() works without focus. The Return key reaches the button only once it has focus,
        // and QTRY_COMPARE allows for the press being handled a little later.
        step.NextButton()->click();  // Next needs no focus
        QCOMPARE(scans, 1);
        step.NextButton()->setFocus();
        QTest::keyClick(step.NextButton(), Qt::Key_Return);
        QTRY_COMPARE(scans, 2);
    }

    void stepFourBuildsATreeThirtyThousandFoldersDeepInTheBackground() {
        theStore.ClearFoundItems();
        FoundTimes times{};
        // Folder i gets id i+2 and parent i+1, which is folder i-1's id, and folder 1 has parent
        // 0. For example, folder 2 has id 4 and parent 3. The result is a single chain 30000 deep.
        for (uint32_t i = 1; i <= 30000; ++i) theStore.AddFolder("d", u"", 'n', i == 1 ? 0 : i + 1, i + 2, 0, times, 0);
        theJob.fileSystemName = "FAT32";
        theJob.exhaustiveScan = 1;  // no hint box
        // The header texts come from the language file. Column 1, which the file lacks, keeps
        // Type.
        std::ofstream(EnsureInstallationFolder() + "/EnglishW.dat") << "61\tNom\n66\tDernier acc\xC3\xA8s\n";
        {
            FileDisplay step4;
            QCOMPARE(step4.List()->headerItem()->text(0), QString("Nom"));
            QCOMPARE(step4.List()->headerItem()->text(5), QString("Dernier accès"));
            QCOMPARE(step4.List()->headerItem()->text(1), QString("Type"));
            // The tree comes later, under a bar; the panes wait for it.
            QVERIFY(!step4.TreeReady());
            QVERIFY(!step4.Tree()->isEnabled());
            auto* bar = step4.findChild<QProgressBar*>();
            QVERIFY(bar && bar->isVisibleTo(&step4));
            // The Save/Settings picture saves as Save does, once there is a tree to save from.
            int saves = 0;
            step4.startSaving = [&] { ++saves; };
            CPictureButton* saveSettings = nullptr;
            for (CPictureButton* b : step4.findChildren<CPictureButton*>())
                if (b->accessibleName() == "Save/Settings") saveSettings = b;
            QVERIFY(saveSettings);
            saveSettings->click();
            // Before the tree is ready the picture button does nothing. After WaitForTree it calls
            // startSaving once.
            QCOMPARE(saves, 0);
            WaitForTree(step4);
            QVERIFY(!bar->isVisibleTo(&step4));
            QVERIFY(step4.Tree()->isEnabled());
            saveSettings->click();
            QCOMPARE(saves, 1);
            step4.show();
            QVERIFY(QTest::qWaitForWindowExposed(&step4));
            // Shown 1,000 levels deep, the deeper folders beside each other there.
            QTreeWidgetItem* deepest = step4.Tree()->topLevelItem(0);
            int depth = 0;
            while (deepest->childCount() > 0) deepest = deepest->child(0), ++depth;
            // The top item plus 999 chained folders form the path. The 999th holds the other 29001
            // folders side by side, so depth stops at 1000.
            QCOMPARE(depth, 1000);
            QCOMPARE(deepest->parent()->childCount(), 30000 - 999);
            step4.Tree()->setCurrentItem(deepest);  // opens every folder above it
            QTest::qWait(50);
            TickFolder(step4.Folders(), 0, true);
        }
        theJob.exhaustiveScan = 0;
        theStore.ClearFoundItems();
    }

    void questionsRestTheMarqueeButTheirTimeCounts() {
        ChoosePartition(1);  // FAT: the quick scan knows no total and runs the marquee
        HeldDisk held;
        int64_t now = 0;
        // The second argument is the dialog's clock. The test moves now by hand, so elapsed time
        // is exact.
        SearchProgress step(nullptr, [&] { return now; });
        step.runStep4 = [] { return false; };
        QVERIFY(QTest::qWaitFor([&] { return held.reads > HeldDisk::kFreeReads; }, 5000));
        QTRY_VERIFY(step.MarqueeTimer()->isActive());
        std::vector<bool> rested;
        // Each question adds 5 s to the clock and lets 300 ms of events run. The marquee timer
        // must be stopped while the question is open.
        prompt->beforeAnswer = [&] {
            now += 5000;
            QTest::qWait(300);  // the dialog's own timers run meanwhile
            rested.push_back(!step.MarqueeTimer()->isActive());
        };
        prompt->answers = {false, false};
        Button(&step, "Stop")->click();
        step.BackButton()->click();
        // Stop and Back each asked once and were both answered No.
        QCOMPARE(rested, (std::vector<bool>{true, true}));
        QTRY_VERIFY(step.MarqueeTimer()->isActive());  // No: the scan goes on
        step.OnElapsedTimer();
        // Two questions of 5000 ms each make 10 s, shown as 0 : 0 : 10 once OnElapsedTimer runs.
        QCOMPARE(step.ElapsedText(), QString("0 : 0 : 10"));  // the questions' time is elapsed time
        prompt->beforeAnswer = [&] { held.gate.Open(); };
        prompt->answers = {true};
        step.BackButton()->click();
        QCOMPARE(step.result(), int(QDialog::Rejected));
    }

    void imagingShowsTheLastNameButNotTheCounts() {
        theJob.imagingJob = 1;
        SearchProgress step;
        auto shown = [&](int row) { return step.findChild<QLabel*>(QString("value%1").arg(row))->isVisibleTo(&step); };
        QVERIFY(shown(1) && shown(4));    // current sector, last name
        QVERIFY(!shown(2) && !shown(3));  // folders, files
        Button(&step, "Hide Progress Details")->click();
        Button(&step, "Show Progress Details")->click();
        // Hiding and showing the details again keeps the imaging layout, so the folder count stays
        // hidden.
        QVERIFY(shown(4) && !shown(2));
        theJob.imagingJob = 0;
    }

    void pauseHoldsTheTimersAndStop() {
        theJob.fileSystemName = "UNKNOWN";  // no worker: the dialog just waits
        SearchProgress step;
        QVERIFY(step.ElapsedTimer()->isActive());  // its clock runs all the same
        QPushButton* pause = Button(&step, "Pause");
        pause->click();
        QCOMPARE(pause->text(), QString("&Resume"));
        QCOMPARE(pause->accessibleName(), QString("Resume"));  // screen readers hear what it does now
        // While paused, Stop is disabled and the elapsed timer is stopped. Resuming restores both,
        // and the timer ticks every 2000 ms.
        QVERIFY(!Button(&step, "Stop")->isEnabled());
        QVERIFY(!step.ElapsedTimer()->isActive());
        pause->click();
        QCOMPARE(pause->text(), QString("&Pause"));
        QVERIFY(Button(&step, "Stop")->isEnabled());
        QCOMPARE(step.ElapsedTimer()->interval(), 2000);
        QPushButton* details = Button(&step, "Hide Progress Details");
        details->click();
        QCOMPARE(details->text(), QString("&Show Progress Details"));
        // The hidden state is also recorded in Progress(), not only in the layout.
        QVERIFY(step.Progress().detailsHidden);
    }

private:
    // Step 2's Next for partition n of the sample disk, as the job holds it afterwards.
    void ChoosePartition(int n) {
        PartitionInfo step;
        // runScan is emptied, so Next only fills theJob. The dialog is gone on return, and theJob
        // keeps the choice for the caller.
        step.runScan = [] {};
        // n is 1-based, so partition n is child n-1 of the disk row.
        QTreeWidgetItem* item = step.Tree()->topLevelItem(0)->child(n - 1);
        QRect rect = step.Tree()->visualItemRect(item);
        QTest::mouseClick(step.Tree()->viewport(), Qt::LeftButton, {}, rect.center());
        Press(step, step.NextButton());
    }

    // Both are recreated in init and released in cleanup, so each test gets its own folder and its
    // own prompt.
    std::unique_ptr<IsolatedSettings> settings;
    std::unique_ptr<HookedPrompt> prompt;
};

QTEST_MAIN(ScanDialogsTest)
#include "scan_dialogs_test.moc"
