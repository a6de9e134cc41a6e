// The front page and the Step 1 dialogs: the source tree, the information
// panel, Next, Back and the ways out.
#include "app/installation.h"
#include "app/recovery_job.h"
#include "app/startup.h"
#include "platform/folders.h"
#include "sectors/sector_source.h"
#include "support/scripted_prompt.h"
#include "support/temp_folder.h"
#include "widgets/folder_tree_ctrl.h"
#include "widgets/picture_button.h"
#include "wizard/menu_bar.h"
#include "wizard/selection_recovery_dialog.h"
#include "wizard/step1_dialog.h"

#include <QAction>
#include <QLabel>
#include <QTest>
#include <fstream>
#include <memory>
#include <unistd.h>

namespace {

// Creates an empty file, then extends it to the given size with truncate, so its contents read as
// zeros. truncate's return value is ignored.
void MakeFile(const std::string& path, uint64_t bytes) {
    { std::ofstream create(path, std::ios::binary); }
    truncate(path.c_str(), static_cast<off_t>(bytes));
}

// Returns the column 0 text of each top-level row of the information panel, in order.
QStringList PanelRows(Step1Dialog& step) {
    QStringList rows;
    for (int i = 0; i < step.Panel()->topLevelItemCount(); ++i) rows << step.Panel()->topLevelItem(i)->text(0);
    return rows;
}

// Clicks the centre of the item in the viewport so the dialog reacts as it would to a user's
// click.
void Click(Step1Dialog& step, QTreeWidgetItem* item) {
    QRect rect = step.Tree()->visualItemRect(item);
    QTest::mouseClick(step.Tree()->viewport(), Qt::LeftButton, {}, rect.center());
}

// Next acts only with the keyboard focus on it, so the dialog must be the active window.
void PressNext(Step1Dialog& step) {
    // Step 2 is replaced with a no-op, so a Next that succeeds does not open it.
    step.runStep2 = [] {};
    step.show();
    QVERIFY(QTest::qWaitForWindowActive(&step));
    step.NextButton()->setFocus();
    step.NextButton()->click();
}

}  // namespace

class Step1DialogsTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test. It gives each test its own settings folder and scripted prompt, a
    // reset job, and two disk images. The first image is 64 << 20 = 67108864 bytes. The second is
    // 8225280 bytes, which is about 7.84 MiB and shows as "7 MB". Both are listed,
    // colon-separated, in VORNIX_DISKS, and VORNIX_DRIVES is set to empty.
    void init() {
        settings = std::make_unique<IsolatedSettings>();
        prompt = std::make_unique<ScriptedPrompt>();
        ResetRecoveryJob();
        StartUp();
        disk0 = settings->folder / "disk0.img";
        disk1 = settings->folder / "disk1.img";
        MakeFile(disk0, 64 << 20);
        MakeFile(disk1, 8225280);
        setenv("VORNIX_DISKS", (disk0 + ":" + disk1).c_str(), 1);
        setenv("VORNIX_DRIVES", "", 1);
    }
    // The prompt is dropped before the settings that own the temporary folder. Entry 0 of
    // DeviceNameTable is put back so the next test starts with it.
    void cleanup() {
        prompt.reset();
        settings.reset();
        unsetenv("VORNIX_DISKS");
        DeviceNameTable[0] = PhysicalDriveName(0);
    }

    void listsTheDisksAndShowsTheirRows() {
        DesktopRecovery step(false);
        // The tree is built without showing the dialog. Clicking a disk fills the panel and also
        // sets theJob.sourceName.
        step.BuildSourceTree();
        QCOMPARE(step.windowTitle(), QString("Vornix for Linux - Quick Scan"));
        QVERIFY(step.FixedItem("Disk0"));
        QTreeWidgetItem* disk1Item = step.FixedItem("Disk1");
        QVERIFY(disk1Item);
        QVERIFY(step.FixedItem("Select Image"));
        Click(step, disk1Item);
        QStringList rows = PanelRows(step);
        QCOMPARE(rows.value(0), QString("Physical Disk Number : 1"));
        QCOMPARE(rows.value(1), QString::fromStdString("Model   : " + disk1));
        // Row 6 is the size: 8225280 / 1048576 ≈ 7.84, shown as "7 MB".
        QCOMPARE(rows.value(6), QString("Disk Size  : 7 MB"));
        QCOMPARE(QString::fromStdString(theJob.sourceName), QString("Disk1"));
    }

    // A disk plugged in is listed and the choice stays; one taken out
    // before the chosen one renumbers the disks, and the choice goes.
    void disksThatComeAndGoAreListedAgain() {
        DesktopRecovery step(false);
        step.show();
        QVERIFY(QTest::qWaitForWindowActive(&step));
        step.BuildSourceTree();
        Click(step, step.FixedItem("Disk1"));
        std::string disk2 = settings->folder / "disk2.img";
        MakeFile(disk2, 1 << 20);
        setenv("VORNIX_DISKS", (disk0 + ":" + disk1 + ":" + disk2).c_str(), 1);
        // disk2 is appended after the others, so Disk1 keeps its number. Its item stays current,
        // and its source name and panel stay too.
        step.RefreshDevices();
        QVERIFY(step.FixedItem("Disk2"));
        QCOMPARE(step.Tree()->currentItem(), step.FixedItem("Disk1"));
        QCOMPARE(QString::fromStdString(theJob.sourceName), QString("Disk1"));
        QCOMPARE(PanelRows(step).value(1), QString::fromStdString("Model   : " + disk1));

        setenv("VORNIX_DISKS", (disk1 + ":" + disk2).c_str(), 1);
        // Without disk0, the old disk1 becomes Disk0 and disk2 becomes Disk1. No Disk2 item is
        // left, and the choice and the panel are cleared.
        step.RefreshDevices();
        QVERIFY(!step.FixedItem("Disk2"));
        QVERIFY(theJob.sourceName.empty());
        QVERIFY(PanelRows(step).isEmpty());
    }

    void nextWithoutAChoiceShowsAMessageAndStays() {
        DesktopRecovery step(true);
        step.BuildSourceTree();
        PressNext(step);
        // With no choice at all, exhaustive mode asks for a logical drive. With only the "Select
        // Disk" header chosen, it asks for a hard disk.
        QCOMPARE(prompt->messages, std::vector<std::string>{"Select Logical Drive"});
        Click(step, step.FixedItem("Select Disk"));
        PressNext(step);
        QCOMPARE(prompt->messages.back(), std::string("Select Hard Disk"));
    }

    void nextOnlyActsWhenNextHasTheFocus() {
        DesktopRecovery step(false);
        step.show();
        QVERIFY(QTest::qWaitForWindowActive(&step));
        // Focus is on the tree, so a click on Next does nothing, and no message appears.
        step.Tree()->setFocus();
        step.NextButton()->click();
        QVERIFY(prompt->messages.empty());
    }

    void nextWithADiskSetsTheJobAndWritesTheReport() {
        DesktopRecovery step(false);
        step.BuildSourceTree();
        Click(step, step.FixedItem("Disk1"));
        PressNext(step);
        QVERIFY(prompt->messages.empty());
        QCOMPARE(int(theJob.diskNumber), 1);
        // Next writes the report under the settings folder with CRLF line ends. The Step 1 block
        // begins after a blank line.
        std::ifstream report(settings->folder / "data/Activity Log.txt", std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(report)), std::istreambuf_iterator<char>());
        QVERIFY(text.find("\r\n\r\nStep 1 : Quick Scan\r\n-------\r\nDevice Information : \r\n"
                          "Physical Disk Number : 1\r\n") != std::string::npos);
    }

    void imageSetBecomesTheNextDisk() {
        std::string folder = settings->folder / "set";
        platform::CreateFolderPath(folder);
        MakeFile(folder + "/image0.img", 1 << 20);
        DesktopRecovery step(false);
        step.BuildSourceTree();
        // The folder browser is replaced so it returns the test folder without opening a dialog.
        step.chooseImageFolder = [&] { return QString::fromStdString(folder); };
        Click(step, step.FixedItem("Select Image"));
        QCOMPARE(QString::fromStdString(theJob.sourceName), QString("Select Image"));
        QTreeWidgetItem* image = step.FixedItem("Select Image")->child(0);
        QVERIFY(image);
        // The child's text is the folder plus "/Image0.img", with a capital I, though the file on
        // disk is image0.img.
        QCOMPARE(image->text(0), QString::fromStdString(folder + "/Image0.img"));
        Click(step, image);
        // Choosing the image gives it the next disk number after the two listed disks, so it
        // becomes "Disk2".
        QCOMPARE(QString::fromStdString(theJob.sourceName), QString("Disk2"));
        QStringList rows = PanelRows(step);
        QCOMPARE(rows.value(1), QString::fromStdString("Model   : " + folder + "/Image0.img"));
        QCOMPARE(rows.value(2), QString("Media Type   : Image"));
        QCOMPARE(theJob.sourceIsImage, 1);
    }

    void theImageTheProgramWasStartedWithIsChosen() {
        std::string folder = settings->folder / "set";
        platform::CreateFolderPath(folder);
        MakeFile(folder + "/image0.img", 1 << 20);
        // The start image is read when the tree is built. It is cleared right after, so later
        // tests do not pick it up.
        SetStartImage(folder);
        DesktopRecovery step(false);
        step.BuildSourceTree();
        SetStartImage("");
        QTreeWidgetItem* image = step.FixedItem("Select Image")->child(0);
        QVERIFY(image);
        QCOMPARE(step.Tree()->currentItem(), image);
        QCOMPARE(QString::fromStdString(theJob.sourceName), QString("Disk2"));
        QCOMPARE(PanelRows(step).value(2), QString("Media Type   : Image"));
    }

    void cancelledFolderBrowserEmptiesTheChoice() {
        DesktopRecovery step(false);
        step.BuildSourceTree();
        step.chooseImageFolder = [] { return QString(); };
        Click(step, step.FixedItem("Select Image"));
        // A cancelled browser moves the current item to "Select Disk", clears the source, and adds
        // no child.
        QCOMPARE(step.Tree()->currentItem(), step.FixedItem("Select Disk"));
        QVERIFY(theJob.sourceName.empty());
        QCOMPARE(step.FixedItem("Select Image")->childCount(), 0);
    }

    void arrowKeysOntoSelectImageAddAFileThatNextOpens() {
        DesktopRecovery step(false);
        step.BuildSourceTree();
        step.chooseImageFile = [&] { return QString::fromStdString(disk1); };
        step.Tree()->setCurrentItem(step.FixedItem("Disk1"));
        step.Tree()->setFocus();
        // Down from Disk1 lands on "Select Image", which asks for a file through chooseImageFile
        // and adds it as a child.
        QTest::keyClick(step.Tree(), Qt::Key_Down);
        QTreeWidgetItem* file = step.FixedItem("Select Image")->child(0);
        QVERIFY(file);
        QCOMPARE(PanelRows(step).size(), 3);  // created, accessed, modified
        QTest::keyClick(step.Tree(), Qt::Key_Down);
        // Down again selects the file itself, and the source name becomes its path.
        QCOMPARE(QString::fromStdString(theJob.sourceName), QString::fromStdString(disk1));
        PressNext(step);
        // Next turns the chosen file into the third disk, number 2.
        QCOMPARE(int(theJob.diskNumber), 2);
        QCOMPARE(QString::fromStdString(theJob.sourceName), QString("Disk2"));
    }

    void waysOut() {
        {
            DesktopRecovery step(false);
            step.show();
            // Quick Scan closes without any question.
            QVERIFY(step.close());
            QVERIFY(prompt->questions.empty());
        }
        {
            ImageRecovery step;
            step.show();
            prompt->answers = {false};
            // Image Recovery asks first; answering no makes close() refuse.
            QVERIFY(!step.close());
            QCOMPARE(prompt->questions.back(), std::string("Are you sure you want to exit from Vornix"));
            prompt->answers = {true};
            step.close();
            QCOMPARE(prompt->exits, 1);
        }
        {
            RawRecovery step;
            theJob.sourceName = "Disk0";
            // Back clears the chosen source and accepts the dialog.
            step.BackButton()->click();
            QVERIFY(theJob.sourceName.empty());
            QCOMPARE(step.result(), int(QDialog::Accepted));
            prompt->answers = {true};
            step.MenuBar()->Item(kCmdExit)->trigger();
            QCOMPARE(prompt->questions.back(), std::string("Are you sure you want to exit"));
            // The exit count adds up within this test, since one scripted prompt serves all three
            // blocks.
            QCOMPARE(prompt->exits, 2);
            QVERIFY(!step.MenuBar()->Item(kCmdSavingFilter)->isEnabled());
            QVERIFY(step.MenuBar()->Item(kCmdActivityReport)->isEnabled());
        }
    }

    // Each row holds a mode button label, the Step 1 title that mode opens, and the expected
    // exhaustiveChosen value.
    void frontPageOpensTheModesStepOne_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("exhaustive");
        QTest::newRow("quick") << "Quick Scan" << "Vornix for Linux - Quick Scan" << 0;
        QTest::newRow("exhaustive") << "Exhaustive Scan" << "Vornix for Linux - Exhaustive Scan" << 1;
        QTest::newRow("imaging") << "Disk Imaging" << "Vornix for Linux - Disk Imaging" << 0;
        QTest::newRow("raw") << "Raw Recovery" << "Vornix for Linux - Raw Recovery" << 1;
    }

    void frontPageOpensTheModesStepOne() {
        QFETCH(QString, mode);
        QFETCH(QString, title);
        QFETCH(int, exhaustive);
        CSelectionRecovery front;
        QString opened;
        // runStep is replaced so the Step 1 dialog's title is recorded instead of the dialog being
        // run.
        front.runStep = [&](QDialog& step) { opened = step.windowTitle(); };
        front.ModeButton(mode)->click();
        QCOMPARE(opened, title);
        QCOMPARE(theJob.exhaustiveChosen, exhaustive);
        // The job's window title stays "Vornix for Linux" even though the Step 1 dialog carries
        // the mode's title.
        QCOMPARE(QString::fromStdString(theJob.windowTitle), QString("Vornix for Linux"));
    }

    void frontPageHintFollowsTheQuickScanFocus() {
        CSelectionRecovery front;
        front.show();
        QVERIFY(QTest::qWaitForWindowActive(&front));
        front.ModeButton("Disk Imaging")->setFocus();
        // The hint changes only while Quick Scan has the focus; the other buttons show the general
        // prompt.
        QCOMPARE(front.Hint()->text(), QString("Select the Recovery Mode"));
        front.ModeButton("Quick Scan")->setFocus();
        QCOMPARE(front.Hint()->text(), QString("Select Quick Scan Mode for Deleted Files & folders"));
        front.ModeButton("Raw Recovery")->setFocus();
        QCOMPARE(front.Hint()->text(), QString("Select the Recovery Mode"));
    }

private:
    std::unique_ptr<IsolatedSettings> settings;
    std::unique_ptr<ScriptedPrompt> prompt;
    std::string disk0, disk1;
};

// QTEST_MAIN creates the application and runs each private slot, with init and cleanup around each
// test. Including the moc file is needed because a Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(Step1DialogsTest)
#include "step1_dialogs_test.moc"
