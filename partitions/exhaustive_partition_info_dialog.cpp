/*
 * Step 2(c) dialog. It lists the file-system candidates held in theStore as children of one tree
 * root, each labelled by CandidateLabel and copied to the activity report, and shows the picked
 * one's name, size and sector range. Picking an item goes through ShowCandidate, which also writes
 * the job's geometry, so the selection and theJob stay in step. Next hides the dialog and runs the
 * modal scan through runScan. Back clears the search results from theStore. A loaded log replays
 * its choice and presses Next by itself.
 */
#include "partitions/exhaustive_partition_info_dialog.h"

#include "app/prompt.h"
#include "app/recovery_job.h"
#include "app/report.h"
#include "found/found_item_store.h"
#include "found/search_progress_dialog.h"
#include "partitions/lost_file_systems.h"
#include "found/scan_log_commands.h"
#include "platform/text_codec.h"
#include "sectors/sector_source.h"
#include "widgets/folder_tree_ctrl.h"
#include "widgets/hide_for_next_step.h"
#include "widgets/picture_button.h"
#include "wizard/menu_bar.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QTreeWidgetItem>

namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }

const char kText[] =
    "Select the file system that held your data and click Next to search it for your files and folders. To search "
    "another range go back.";

}  // namespace

ExhaustivePartitionInfo::ExhaustivePartitionInfo(QWidget* parent) : StepDialog("\\step2c.bmp", {"SaveLog"}, parent) {
    setWindowTitle(Text(theJob.windowTitle));
    // Step number 8 marks this dialog as active; OnNext sets it again after the scan that runs in
    // between.
    theJob.activeStep = 8;
    MenuBar()->Gray({kCmdExhaustiveScan, kCmdRecoverSelected, kCmdSearch, kCmdRename, kCmdActivityReport,
                     kCmdRecoveryHistory, kCmdClearActivityReport, kCmdChangeActivityPath, kCmdChangeRecoveryPath,
                     kCmdLoadLog, kCmdSavingFilter, kCmdLargeIcons, kCmdDetails, kCmdSmallIcons});
    m_tree = new CFolderTreeCtrl(this);
    m_tree->setAccessibleName(tr("File Systems"));
    connect(m_tree, &CFolderTreeCtrl::itemPicked, this, &ExhaustivePartitionInfo::OnItem);
    connect(m_tree, &CFolderTreeCtrl::itemStepped, this, &ExhaustivePartitionInfo::OnItem);
    auto* root = new QTreeWidgetItem(m_tree, QStringList(tr("File System")));

    auto* grid = new QGridLayout;
    const QString captions[] = {tr("File System   :"), tr("Size                 :"), tr("Start Sector   :"),
                                tr("End Sector     :")};
    for (int i = 0; i < 4; ++i) {
        m_values[i] = new QLabel(this);
        // The accessible description is the caption's text before the colon with its padding
        // spaces trimmed, e.g. "Start Sector".
        m_values[i]->setAccessibleDescription(captions[i].section(':', 0, 0).trimmed());
        grid->addWidget(new QLabel(captions[i], this), i, 0);
        grid->addWidget(m_values[i], i, 1);
    }
    grid->setColumnStretch(1, 1);
    auto* panel = new QVBoxLayout;
    panel->addLayout(grid);
    panel->addStretch();
    auto* row = new QHBoxLayout;
    row->setSpacing(14);
    row->addWidget(m_tree, 1);
    row->addLayout(panel, 1);
    Content()->addLayout(row);
    SetInstruction(tr(kText));

    const auto& candidates = theStore.fileSystems;
    // An empty candidate list hides Next, zeroes the search pass count and makes showEvent
    // announce the failure.
    m_nothingFound = candidates.empty();
    if (m_nothingFound) {
        theJob.lostFsSearchPasses = 0;
        NextButton()->hide();
    } else {
        for (const std::string& line : {std::string(), std::string("Step 2 (c) :"), std::string("-------"),
                                        std::string("Total File Systems Enumerated : ")})
            AppendReportLine(kActivityReport, line);
        // Candidates are numbered from 1 in list order, so a label's number minus 1 is its index
        // in theStore.fileSystems, which OnItem relies on.
        for (size_t i = 0; i < candidates.size(); ++i) {
            std::string label = CandidateLabel(static_cast<int>(i) + 1, candidates[i]);
            AppendReportLine(kActivityReport, label);
            new QTreeWidgetItem(root, QStringList(Text(label)));
        }
    }
    root->setExpanded(true);
    // The first candidate is shown at once so the panel is filled whenever there is one; child 0
    // exists because the list is not empty.
    if (!m_nothingFound) OnItem(root->child(0));

    // This is only a modal SearchProgress, with no rerun loop as in Step 2.
    runScan = [this] {
        SearchProgress step(this);
        step.exec();
    };
    connect(MakeToolButton("SaveLog", tr("Save Log")), &QAbstractButton::clicked, this,
            [this] { SaveLogCommand(this, LogKind::Step2c); });
    // A loaded log's search is replayed at once, on the file system it chose.
    if (theJob.logLoaded && theJob.lostFsSearchPasses == 0 && !m_nothingFound) {
        // CandidateNumber parses each child's label back to its number; the one equal to
        // theStore.currentFileSystem is selected, replacing the first-item default.
        for (int i = 0; i < root->childCount(); ++i)
            if (CandidateNumber(root->child(i)->text(0).toStdString()) == theStore.currentFileSystem) OnItem(root->child(i));
        // The zero timer defers Next until the event loop runs, after the caller has started the
        // dialog, not inside the constructor.
        QTimer::singleShot(0, this, [this] { OnNext(); });
    }
}

QString ExhaustivePartitionInfo::Value(int row) const { return m_values[row]->text(); }

void ExhaustivePartitionInfo::showEvent(QShowEvent* event) {
    StepDialog::showEvent(event);
    m_tree->setFocus();
    // showEvent runs on every show, including the one after each scan in OnNext, so the flag is
    // cleared to give the message only on the first.
    if (!m_nothingFound) return;
    m_nothingFound = false;  // said once
    // The message is posted with a zero timer so its box appears after the dialog is on screen.
    QTimer::singleShot(0, this, [] { ShowMessage("No file systems could be identified."); });
}

void ExhaustivePartitionInfo::OnItem(QTreeWidgetItem* item) {
    // The root item has no parent and carries no candidate, so picking it changes nothing.
    if (!item || !item->parent()) return;
    theJob.selectedLabel = item->text(0).toStdString();
    m_tree->setCurrentItem(item);
    // When ShowCandidate rejects the number (0 or beyond the list), the panel keeps its previous
    // values.
    int number = CandidateNumber(theJob.selectedLabel);
    // Taking diskNumber modulo kDeviceNameCount keeps the index inside DeviceNameTable.
    SectorSource source(MediumOf(DeviceNameTable[theJob.diskNumber % kDeviceNameCount]));
    if (!ShowCandidate(source, theStore, number)) return;
    // Here number is at least 1 and within the list, since ShowCandidate returned true.
    const FileSystemCandidate& c = theStore.fileSystems[static_cast<size_t>(number) - 1];
    m_values[0]->setText(Text(platform::Utf16ToUtf8(c.fileSystemName)));
    m_values[1]->setText(Text(CandidateSize(c)));
    m_values[2]->setText(QString::number(c.startSector));
    m_values[3]->setText(QString::number(c.endSector));
}

void ExhaustivePartitionInfo::OnNext() {
    // The report records the label of the last item picked, which OnItem stored in
    // theJob.selectedLabel.
    AppendReportLine(kActivityReport, "Selected File System : " + theJob.selectedLabel);
    // The dialog is hidden for the modal scan and shown again when it returns.
    HideForNextStep(this);
    runScan();
    show();
    theJob.activeStep = 8;
}

void ExhaustivePartitionInfo::OnBack() {
    // Back forgets this search entirely: found items, the loaded-log flag, the candidate list and
    // its count, so a new search starts from nothing.
    theStore.ClearFoundItems();
    theJob.logLoaded = 0;
    theStore.fileSystems.clear();
    theStore.fileSystemsEnumerated = 0;
    reject();
}

void ExhaustivePartitionInfo::OnCommand(int command) {
    // Save Log from the menu does what the tool button does; every other command goes to the
    // shared Step 1 handler.
    if (command == kCmdSaveLog) SaveLogCommand(this, LogKind::Step2c);
    else HandleStep1Command(command, this);
}

void ExhaustivePartitionInfo::closeEvent(QCloseEvent* event) {
    // The close is always refused; only a yes to the question ends the program, through
    // ExitProgram.
    event->ignore();
    if (AskQuestion("Are you sure you want to exit from Vornix")) ExitProgram();
}
