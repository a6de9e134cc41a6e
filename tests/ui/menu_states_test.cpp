// The menu bars of every dialog: which items each one greys when it opens,
// and that every item it leaves enabled answers when chosen (a question, a
// message, a dialog or a window).
#include "app/help_dialog.h"
#include "app/recovery_job.h"
#include "app/startup.h"
#include "found/file_display_dialog.h"
#include "found/found_item_store.h"
#include "found/scan_log_commands.h"
#include "found/search_progress_dialog.h"
#include "imaging/image_creation_dialog.h"
#include "partitions/exhaustive_partition_info_dialog.h"
#include "partitions/partition_info_dialog.h"
#include "partitions/partition_range_dialog.h"
#include "platform/device_paths.h"
#include "raw/raw_default_extension_dialog.h"
#include "sectors/device_enumeration.h"
#include "support/scripted_prompt.h"
#include "support/temp_folder.h"
#include "wait_for_tree.h"
#include "wizard/menu_bar.h"
#include "wizard/selection_recovery_dialog.h"
#include "wizard/step1_dialog.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>
#include <set>

namespace {

using Commands = std::set<int>;

// Every command on bar A: each dialog's expected enabled set is this set minus the items it greys.
const Commands kBarA = {kCmdExhaustiveScan, kCmdRecoverSelected, kCmdSearch, kCmdRename, kCmdExit, kCmdSaveLog,
                        kCmdLoadLog, kCmdActivityReport, kCmdRecoveryHistory, kCmdClearActivityReport,
                        kCmdClearRecoveryHistory, kCmdChangeActivityPath, kCmdChangeRecoveryPath, kCmdSavingFilter,
                        kCmdLargeIcons, kCmdDetails, kCmdSmallIcons, kCmdHelp, kCmdAboutUs};
// Bar B's full command set, compared with bar B's commands exactly, so an extra or a missing item
// fails.
const Commands kBarB = {kCmdRecoverSelectedB, kCmdRecoverDeleted, kCmdExit, kCmdSaveLog, kCmdLoadLog,
                        kCmdActivityReport, kCmdRecoveryHistory, kCmdClearActivityReport, kCmdClearRecoveryHistory,
                        kCmdRetryBadSector, kCmdReadGroup, kCmdSavingFilter, kCmdToolbar, kCmdLargeIcons, kCmdDetails,
                        kCmdSmallIcons, kCmdLanguage, kCmdToolTip, kCmdHelp, kCmdAboutUs};
// Items greyed on the front page and in Step 1 alike.
const Commands kStep1Grey = {kCmdRecoverSelected, kCmdSearch,  kCmdRename,  kCmdExhaustiveScan, kCmdSaveLog,
                             kCmdLoadLog,         kCmdSavingFilter, kCmdLargeIcons, kCmdDetails, kCmdSmallIcons};
// Exit, Clear Recovery History, Help and About Us only.
const Commands kFourLeft = {kCmdExit, kCmdClearRecoveryHistory, kCmdHelp, kCmdAboutUs};

// The commands whose items are enabled; the test compares the whole set, so a wrongly enabled item
// fails just as a wrongly greyed one does.
Commands Enabled(const CMenuBar& bar) {
    Commands enabled;
    for (int command : bar.Commands())
        if (bar.Item(command)->isEnabled()) enabled.insert(command);
    return enabled;
}

// Set difference: every command in all that is not in grey.
Commands Minus(const Commands& all, const Commands& grey) {
    Commands left;
    for (int command : all)
        if (!grey.count(command)) left.insert(command);
    return left;
}

}  // namespace

class MenuStatesTest : public QObject {
    Q_OBJECT
private slots:
    // Settings are isolated before StartUp runs; the disk list is overridden with the sample image
    // and devices are enumerated, so "Disk0" names that image.
    void init() {
        settings = std::make_unique<IsolatedSettings>();
        prompt = std::make_unique<ScriptedPrompt>();
        ResetRecoveryJob();
        StartUp();
        theStore.ClearFoundItems();
        platform::SetDiskListOverride(std::vector<std::string>{std::string(VORNIX_FIXTURE_DIR) + "/sample-disk.img"});
        EnumerateDevices();
        theJob.sourceName = "Disk0";
        theJob.jobMode = kJobScan;
        // No report yet, and no log path chosen: the report and log commands answer with messages.
        std::remove((settings->folder / "data/Activity Log.txt").c_str());
        SetLogPathChooser([](QWidget*, bool, LogKind) { return QString(); });
    }
    // Undoes the overrides from init() so that later tests see the real log chooser and disk list.
    void cleanup() {
        SetLogPathChooser(nullptr);
        platform::SetDiskListOverride(std::nullopt);
        prompt.reset();
        settings.reset();
    }

    void barBHoldsItsItems() {
        // The handler does nothing; this test only reads the bar's items.
        CMenuBar bar(MenuBarKind::B, [](int) {});
        QCOMPARE(Commands(bar.Commands().begin(), bar.Commands().end()), kBarB);
        QCOMPARE(bar.Item(kCmdClearRecoveryHistory)->text(), QString("Clear Recovery H&istory"));
    }

    void eachDialogGreysWhatItShouldAndAnswersTheRest() {
        struct Case {
            const char* name;
            std::function<std::unique_ptr<QWidget>()> make;
            Commands enabled;
        };
        // The front page has no constructor arguments, so its factory is a plain lambda.
        auto front = [] { return std::make_unique<CSelectionRecovery>(); };
        std::vector<Case> cases = {
            {"front page", front, Minus(kBarA, kStep1Grey)},
            {"Step 1", [] { return std::make_unique<DesktopRecovery>(false); }, Minus(kBarA, kStep1Grey)},
            {"Step 2", [] { return std::make_unique<PartitionInfo>(); },
             Minus(kBarA, {kCmdRecoverSelected, kCmdSearch, kCmdRename, kCmdExhaustiveScan, kCmdSaveLog,
                           kCmdSavingFilter, kCmdLargeIcons, kCmdDetails, kCmdSmallIcons})},
            {"Step 2(a)", [] { return std::make_unique<PartitionRange>(); },
             Minus(kBarA, {kCmdRecoverSelected, kCmdSearch, kCmdRename, kCmdSaveLog, kCmdLoadLog, kCmdExhaustiveScan,
                           kCmdSavingFilter, kCmdLargeIcons, kCmdDetails, kCmdSmallIcons})},
            {"Step 2(b) imaging", [] { return std::make_unique<ImageCreation>(); }, kFourLeft},
            {"Step 2(b) raw", [] { return std::make_unique<RawDefaultExtension>(); },
             Minus(kBarA, {kCmdRecoverSelected, kCmdRename, kCmdSaveLog, kCmdSavingFilter, kCmdLoadLog,
                           kCmdExhaustiveScan, kCmdLargeIcons, kCmdDetails, kCmdSmallIcons, kCmdSearch})},
            // Save Log stays: Step 2(c) writes its log.
            {"Step 2(c)", [] { return std::make_unique<ExhaustivePartitionInfo>(); },
             {kCmdExit, kCmdSaveLog, kCmdClearRecoveryHistory, kCmdHelp, kCmdAboutUs}},
            {"Step 3", [] { return std::make_unique<SearchProgress>(); }, kFourLeft},
            {"Step 4", [] {
                 auto step4 = std::make_unique<FileDisplay>();
                 // Recover Selected then answers with a message instead of starting a real save.
                 step4->startSaving = [] { ShowMessage("saving"); };
                 // The dialog is returned only after its folder tree has finished building, so its
                 // menu is checked in the settled state.
                 WaitForTree(*step4);
                 return step4;
             },
             Minus(kBarA, {kCmdLoadLog})},
        };
        // Each case builds its dialog, finds the menu bar inside it and requires the exact enabled
        // set before it chooses any item.
        for (const Case& c : cases) {
            std::unique_ptr<QWidget> dialog = c.make();
            CMenuBar* bar = dialog->findChild<CMenuBar*>();
            QVERIFY2(bar, c.name);
            QVERIFY2(Enabled(*bar) == c.enabled, c.name);
            // A tool picture is a button, or greyed: none looks enabled and does nothing.
            for (QLabel* picture : dialog->findChildren<QLabel*>())
                if (QStringList{"LoadLog", "SaveLog", "Settings", "Search"}.contains(picture->objectName()))
                    QVERIFY2(!picture->isEnabled(), qPrintable(QString("%1: %2").arg(c.name, picture->objectName())));
            for (int command : c.enabled) {
                // Rename and Details are skipped because with nothing to rename and the details
                // view already shown they have no visible answer.
                if (command == kCmdRename || command == kCmdDetails) continue;  // nothing to rename; the view shown
                QVERIFY2(Answers(*bar, command), qPrintable(QString("%1: command %2 did nothing").arg(c.name).arg(command)));
            }
        }
    }

    void stepFourGreysExhaustiveScanAfterOne() {
        // With one exhaustive scan already done, Step 4 greys Exhaustive Scan but leaves Search
        // enabled.
        theJob.exhaustiveScan = 1;
        FileDisplay step4;
        QVERIFY(!step4.MenuBar()->Item(kCmdExhaustiveScan)->isEnabled());
        QVERIFY(step4.MenuBar()->Item(kCmdSearch)->isEnabled());
        // Waits for the tree before step4 goes out of scope.
        WaitForTree(step4);
    }

private:
    // Chooses the item (answering No to any question) and tells whether
    // anything answered: a question or a message, a modal dialog (closed
    // again), the help window, or a view item that became the checked one.
    bool Answers(CMenuBar& bar, int command) {
        // The count of questions, messages and shown files before the item is chosen; any rise
        // afterwards counts as an answer.
        size_t before = prompt->messages.size() + prompt->questions.size() + prompt->shownFiles.size();
        bool dialogShown = false;
        // A modal dialog opened by trigger() runs its own event loop, so trigger() would not
        // return; this timer fires inside that loop every 20 ms, notes that a dialog was shown and
        // closes it.
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                dialogShown = true;
                modal->close();
            }
        });
        closer.start(20);
        // The help window is hidden first, so finding it visible afterwards means this command
        // opened it.
        OpenHelp()->hide();
        bar.Item(command)->trigger();
        // A short wait lets queued events and the first timer ticks run before the results are
        // read.
        QTest::qWait(1);
        bool helpShown = OpenHelp()->isVisible();
        OpenHelp()->hide();
        // View items are checkable; being checked after the trigger counts as an answer even
        // though nothing new appears.
        bool viewChosen = bar.Item(command)->isCheckable() && bar.Item(command)->isChecked();
        size_t after = prompt->messages.size() + prompt->questions.size() + prompt->shownFiles.size();
        return after > before || dialogShown || helpShown || viewChosen;
    }

    std::unique_ptr<IsolatedSettings> settings;
    std::unique_ptr<ScriptedPrompt> prompt;
};

// QTEST_MAIN supplies main(), and the moc include compiles the Q_OBJECT code of MenuStatesTest.
QTEST_MAIN(MenuStatesTest)
#include "menu_states_test.moc"
