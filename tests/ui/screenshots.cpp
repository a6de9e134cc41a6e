// Renders each dialog of the program into a PNG file, for looking at them as
// a user would. Run under a real X server (scripts/screenshots.sh), with
// VORNIX_DISKS naming the disks to list.
//   vornix_screenshots OUTPUT_FOLDER
#include "app/bad_sectors_dialog.h"
#include "app/help_dialog.h"
#include "app/log_path_dialog.h"
#include "app/messages_info_dialog.h"
#include "app/question_message_dialog.h"
#include "app/recovery_job.h"
#include "app/startup.h"
#include "platform/device_paths.h"
#include "widgets/folder_tree_ctrl.h"
#include "fat/fat_quick_scan.h"
#include "sectors/sector_source.h"
#include "found/file_display_dialog.h"
#include "found/file_search_dialog.h"
#include "partitions/exhaustive_partition_info_dialog.h"
#include "partitions/partition_range_dialog.h"
#include "wait_for_tree.h"
#include "wizard/menu_bar.h"
#include "found/search_progress_dialog.h"
#include "saving/saving_dialogs.h"
#include "saving/saving_run.h"
#include "partitions/partition_info_dialog.h"
#include "support/memory_device.h"
#include "widgets/picture_button.h"
#include "wizard/selection_recovery_dialog.h"
#include "wizard/step1_dialog.h"

#include <atomic>
#include <fstream>
#include <thread>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QTest>

namespace {

// Shows the widget, waits 200 ms so Qt can lay it out and paint it, then saves what the widget
// renders as "<name>.png" in the output folder. It hides the widget again so the same dialog can
// be shown and shot again later.
void Shoot(const QString& folder, const QString& name, QWidget& widget) {
    widget.show();
    QTest::qWait(200);
    widget.grab().save(QDir(folder).filePath(name + ".png"));
    widget.hide();
}

// A Step 1 dialog with its tree built and `item` clicked.
void ShootStep1(const QString& folder, const QString& name, Step1Dialog& step, const char* item) {
    // The item is found by its exact text anywhere in the tree. If no item matches, nothing is
    // clicked and the dialog is still shot as it stands. The click lands on the centre of the
    // item's rectangle in the viewport, the way a user would pick it.
    step.show();
    QTest::qWait(200);
    QList<QTreeWidgetItem*> found = step.Tree()->findItems(item, Qt::MatchExactly | Qt::MatchRecursive);
    if (!found.isEmpty()) {
        QRect rect = step.Tree()->visualItemRect(found.first());
        QTest::mouseClick(step.Tree()->viewport(), Qt::LeftButton, {}, rect.center());
    }
    Shoot(folder, name, step);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The application object is built first; without an output folder the program exits with code
    // 2. mkpath creates the folder and any missing parents.
    if (argc < 2) return 2;
    QString folder = argv[1];
    QDir().mkpath(folder);
    StartUp();

    CSelectionRecovery front;
    Shoot(folder, "front_page", front);
    DesktopRecovery quick(false);
    // The Raw Recovery shot clicks the "Select Disk" item rather than a disk.
    ShootStep1(folder, "step1_quick_scan", quick, "Disk0");
    DesktopRecovery exhaustive(true);
    ShootStep1(folder, "step1_exhaustive_scan", exhaustive, "Disk1");
    ImageRecovery imaging;
    ShootStep1(folder, "step1_disk_imaging", imaging, "Disk0");
    RawRecovery raw;
    ShootStep1(folder, "step1_raw_recovery", raw, "Select Disk");

    // Step 2 on Disk0: the disk view with its chart, then partition 2.
    theJob.sourceName = "Disk0";
    // Disk number 0 goes with the source name "Disk0", the pairing the Step 1 tests expect after a
    // disk is chosen.
    theJob.diskNumber = 0;
    theJob.windowTitle = "Vornix for Linux - Quick Scan";
    {
        PartitionInfo step2;
        Shoot(folder, "step2_disk_view", step2);
        // The first top-level item is taken to be the disk, and child(1) is its second partition.
        // If the disk has fewer than two partitions this is null and the partition shots are
        // skipped.
        QTreeWidgetItem* partition = step2.Tree()->topLevelItem(0)->child(1);
        if (partition) {
            // Shoot hid the dialog, so it is shown again before the click.
            step2.show();
            QTest::qWait(100);
            QTest::mouseClick(step2.Tree()->viewport(), Qt::LeftButton, {},
                              step2.Tree()->visualItemRect(partition).center());
            Shoot(folder, "step2_partition_view", step2);
            Step2Choice choice;
            // Takes the value of each panel row in order, the way the Next button builds its
            // choice.
            for (const PanelRow& row : step2.View().rows) choice.values.push_back(row.value);
            Step2Next(choice);  // what Next does
        }
    }
    // Step 2(a) on the whole disk, and Step 2(c) with what a search found.
    {
        theJob.fileSystemName = "UNKNOWN";
        // The whole-disk range runs from sector 63 to 133120, with no known file system.
        theJob.rangeStart = 63;
        theJob.rangeEnd = 133120;
        PartitionRange step2a;
        Shoot(folder, "step2a_range", step2a);
        FileSystemCandidate found;
        found.fileSystemName = u"FAT32";
        found.sectorsPerCluster = 1;
        found.startSector = 2048;
        found.endSector = 83968;
        // Worked through: FAT 1 starts at 2048 + 32 = 2080, and FAT 2 at 2080 + 630 = 2710. The
        // data area then begins after the second FAT, at 3340. Since FAT numbers its clusters from
        // 2 and a cluster here is one sector, cluster 0 falls two sectors earlier, at 3338.
        found.cluster0Sector = 2048 + 32 + 2 * 630 - 2;
        found.fat1Start = 2048 + 32;
        found.fat2Start = 2048 + 32 + 630;
        // Two copies of the same candidate are stored, and the second is relabelled FAT16, so the
        // list shows two rows.
        theStore.fileSystems = {found, found};
        theStore.fileSystems[1].fileSystemName = u"FAT16";
        ExhaustivePartitionInfo step2c;
        Shoot(folder, "step2c_found", step2c);
        // The found candidates and the file system name are cleared so the later steps start
        // without them.
        theStore.fileSystems.clear();
        theJob.fileSystemName.clear();
    }
    // Step 3 during the NTFS quick scan, held after a few records.
    {
        MemoryDevice device;
        // If no disk is listed, the path is empty, the stream fails to open and the medium is left
        // with no bytes.
        std::string disk = platform::ListDisks().empty() ? "" : platform::ListDisks()[0];
        std::ifstream image(disk, std::ios::binary);
        device.media[disk] = std::vector<uint8_t>((std::istreambuf_iterator<char>(image)), std::istreambuf_iterator<char>());
        std::atomic<int> reads{0};
        std::atomic<bool> release{false};
        // Reads 1 to 40 pass straight through. From read 41 on, every read waits in 5 ms sleeps
        // until release is set, so the scan freezes partway and the 1300 ms wait catches it
        // mid-progress.
        device.beforeRead = [&] {
            if (++reads > 40)
                while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        };
        SearchProgress step3;
        step3.show();
        QTest::qWait(1300);
        Shoot(folder, "step3_scanning", step3);
        // Release comes before Cancel, so a reader blocked in beforeRead can go on and see the
        // cancel.
        release = true;
        step3.Progress().Cancel();
    }
    // Step 4 after the quick scan of the FAT32 partition, showing Documents
    // with its deleted draft; then the saving progress, held mid-run.
    {
        // Clears what earlier steps found, so the browser shows only this scan's results.
        theStore.ClearFoundItems();
        PartitionInfo step2;
        // child(0) is the first partition; this call and PartitionView's use of
        // theDiskPartitions[0].entries[0] assume it exists.
        QTreeWidgetItem* partition = step2.Tree()->topLevelItem(0)->child(0);
        Step2Choice choice;
        for (const PanelRow& row : PartitionView(partition->text(0).toStdString(),
                                                 theDiskPartitions[0].entries[0]).rows)
            choice.values.push_back(row.value);
        Step2Next(choice);
        theJob.workerGeometry = theJob.jobGeometry;
        // The worker geometry is copied from the job geometry and given the job's current file
        // system name before the scan.
        theJob.workerGeometry.fileSystemName = theJob.fileSystemName;
        ScanProgress progress;
        SectorSource source(JobMedium());
        // The scan runs on this thread and finishes before the Step 4 dialog is built.
        RunFatQuickScan(source, theStore, progress);
        FileDisplay step4;
        WaitForTree(step4);
        step4.show();
        QTest::qWait(100);
        QTreeWidgetItem* root = step4.Tree()->topLevelItem(0);
        // Every top-level child named "Documents" is made current and ticked; the last match stays
        // current.
        for (int i = 0; i < root->childCount(); ++i)
            if (root->child(i)->text(0) == "Documents") {
                step4.Tree()->setCurrentItem(root->child(i));
                root->child(i)->setCheckState(0, Qt::Checked);
            }
        Shoot(folder, "step4_browser", step4);
        // The root is made current again before the two icon views are shot.
        step4.Tree()->setCurrentItem(root);
        for (int view : {kCmdLargeIcons, kCmdSmallIcons}) {
            step4.MenuBar()->Item(view)->trigger();
            QTest::qWait(100);
            Shoot(folder, view == kCmdLargeIcons ? "step4_large_icons" : "step4_small_icons", step4);
        }
        // Switches back to the Details view before the search dialog opens.
        step4.MenuBar()->Item(kCmdDetails)->trigger();
        {
            FILE_SEARCH search(step4.Folders(), theJob.fileSystemName, FileSearchHost{}, &step4);
            // "*.*" goes into the first line edit findChild finds.
            search.findChild<QLineEdit*>()->setText("*.*");
            search.StartButton()->click();
            // Waits up to 10 s for the search to finish. If it does not, only a warning is printed
            // and the shot is still taken.
            if (!QTest::qWaitFor([&] { return !search.Busy(); }, 10000)) qWarning("the search did not end");
            // Selects the second result row. If there are fewer than two results, the index is
            // invalid.
            search.Results()->setCurrentIndex(search.Results()->model()->index(1, 0));
            Shoot(folder, "step4_search", search);
        }

        MemoryDevice device;
        // Unlike the Step 3 block, this one assumes at least one disk is listed.
        std::string disk = platform::ListDisks()[0];
        std::ifstream image(disk, std::ios::binary);
        device.media[disk] = std::vector<uint8_t>((std::istreambuf_iterator<char>(image)), std::istreambuf_iterator<char>());
        std::atomic<int> reads{0};
        std::atomic<bool> release{false};
        // Here the threshold is 120 reads, so saving gets further before it stalls.
        device.beforeRead = [&] {
            if (++reads > 120)
                while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        };
        theSavingRun.Reset();
        // Saved files go to a "saved" folder inside the output folder.
        theSavingRun.destination = QDir(folder).filePath("saved").toStdString();
        std::atomic<bool> stop{false};
        // The selection is counted before the saving dialog opens, with a stop flag that is never
        // raised.
        CountSelection(step4.Folders(), theJob.fileSystemName, stop);
        {
            // The saving dialog is declared after the device and the release flag, so it is
            // destroyed before them.
            SavingDlg saving(step4.Folders());
            saving.show();
            QTest::qWait(1200);
            Shoot(folder, "saving_progress", saving);
            release = true;
            // After release, saving gets 300 ms to move on before the dialog goes out of scope.
            QTest::qWait(300);
        }
    }

    // The caption is whatever window title the earlier steps left in the job.
    QString caption = QString::fromStdString(theJob.windowTitle);
    MessagesInfo message(caption, "Saving completed successfully.", true);
    Shoot(folder, "message", message);
    QuestionMessage question(caption, "Are you sure you want to delete Activity Report");
    Shoot(folder, "question", question);
    BadSectorsDialog badSectors;
    Shoot(folder, "bad_sectors", badSectors);
    LogPath logPath(kActivityReport);
    Shoot(folder, "log_path", logPath);
    HelpWindow help;
    Shoot(folder, "help", help);
    return 0;
}
