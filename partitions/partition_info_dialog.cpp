/*
 * Step 2 dialog. A tree shows the chosen disk or drive and its partitions, and beside it a panel
 * of up to kRows caption/value rows with an optional pie chart, both drawn from a Step2View.
 * FillTree reads the partition table once and shows the whole-source view; OnItem switches the
 * view as items are picked and records the selection in theJob. Next hands the shown values to
 * Step2Next, which decides whether to stay, scan or open Step 2(a). In scan mode, Load Log replays
 * a saved job through Step 2(c) or the scan. Each following step runs modally while this dialog is
 * hidden, and closing or rejecting the dialog asks before exiting.
 */
#include "partitions/partition_info_dialog.h"

#include "app/prompt.h"
#include "app/recovery_job.h"
#include "found/search_progress_dialog.h"
#include "partitions/partition_range_dialog.h"
#include "partitions/exhaustive_partition_info_dialog.h"
#include "found/scan_log_commands.h"
#include "sectors/sector_source.h"
#include "widgets/folder_tree_ctrl.h"
#include "widgets/hide_for_next_step.h"
#include "widgets/picture_button.h"
#include "widgets/pictures.h"
#include "widgets/pie_chart.h"
#include "wizard/menu_bar.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int kPartitionRole = Qt::UserRole + 1;  // index in the table, -1 for the root

QString Text(const std::string& text) { return QString::fromStdString(text); }

const char kRawText[] =
    "Select the entire disk/partition in which your data exist. Click Next for Step 2A. To change your disk go back. "
    "If you have saved log earlier, Load Log by select load log option.";
const char kImagingText[] =
    "Select partition, of which image to be taken. Click Next for Step 2A. To change your disk go back. If you have "
    "saved log earlier, Load Log by select load log option. ";
const char kScanText[] =
    "Select the partition that held your data, or the whole disk, and click Next. Tick \"Search Exhaustive\" to "
    "search the disk for lost partitions and file systems as well.";

// Raw and imaging jobs are the only modes outside scan mode; only scan mode offers Load Log and
// the exhaustive check box.
bool ScanMode() { return theJob.jobMode != kJobRaw && theJob.jobMode != kJobImaging; }

}  // namespace

PartitionInfo::PartitionInfo(QWidget* parent)
    : StepDialog("\\step2.bmp", {ScanMode() ? "LoadLog" : ""}, parent) {
    setWindowTitle(Text(theJob.windowTitle));
    // Entering Step 2 clears its fields and the loaded-log flag, so each visit starts fresh.
    ResetStep2Fields();
    theJob.logLoaded = 0;
    theJob.activeStep = 2;
    MenuBar()->Gray({kCmdRecoverSelected, kCmdSearch, kCmdRename, kCmdExhaustiveScan, kCmdSaveLog, kCmdSavingFilter,
                     kCmdLargeIcons, kCmdDetails, kCmdSmallIcons});
    if (!ScanMode()) MenuBar()->Gray({kCmdLoadLog});

    m_tree = new CFolderTreeCtrl(this);
    m_tree->setAccessibleName(tr("Partitions"));
    connect(m_tree, &CFolderTreeCtrl::itemPicked, this, &PartitionInfo::OnItem);
    connect(m_tree, &CFolderTreeCtrl::itemStepped, this, &PartitionInfo::OnItem);

    m_heading = new QLabel(this);
    m_heading->setWordWrap(true);
    m_heading->setObjectName("heading");
    auto* grid = new QGridLayout;
    for (int i = 0; i < kRows; ++i) {
        m_captions[i] = new QLabel(this);
        m_values[i] = new QLabel(this);
        m_values[i]->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_values[i]->setObjectName(QString("value%1").arg(i));
        grid->addWidget(m_captions[i], i, 0);
        grid->addWidget(m_values[i], i, 1);
    }
    grid->setColumnStretch(1, 1);
    grid->setVerticalSpacing(6);
    m_chart = new CPieChart(this);
    auto* panel = new QVBoxLayout;
    panel->addWidget(m_heading);
    panel->addSpacing(8);
    panel->addLayout(grid);
    panel->addSpacing(8);
    panel->addWidget(m_chart, 1);
    panel->addStretch();  // without a chart the rows stay together at the top

    m_exhaustive = new QCheckBox(tr("Search Exhaustive"), this);
    m_exhaustive->setAccessibleName(tr("Search Exhaustive"));
    // The box starts as the job last chose. It is hidden outside scan mode, where OnNext ignores
    // it.
    m_exhaustive->setChecked(theJob.exhaustiveChosen != 0);
    m_exhaustive->setVisible(ScanMode());

    auto* left = new QVBoxLayout;
    left->addWidget(m_tree, 1);
    left->addWidget(m_exhaustive);
    auto* row = new QHBoxLayout;
    row->setSpacing(14);
    row->addLayout(left, 1);
    row->addLayout(panel, 1);
    Content()->addLayout(row);
    SetInstruction(theJob.jobMode == kJobRaw ? kRawText : theJob.jobMode == kJobImaging ? kImagingText : kScanText);

    // The scan runs again for as long as its dialog asks for a rerun when it closes.
    runScan = [this] {
        for (bool again = true; again;) {
            SearchProgress step(this);
            step.exec();
            again = step.RerunRequested();
        }
    };
    // The following steps are held in std::function members, and each builds its modal dialog only
    // when run.
    runStep2a = [this] {
        PartitionRange step(this);
        step.exec();
    };
    runStep2c = [this] {
        ExhaustivePartitionInfo step(this);
        step.exec();
    };
    if (ScanMode())
        connect(MakeToolButton("LoadLog", tr("Load Log")), &QAbstractButton::clicked, this, [this] { LoadLog(); });
    FillTree();
}

void PartitionInfo::FillTree() {
    SectorSource source(MediumOf(DeviceNameTable[theJob.diskNumber]));
    const DiskPartitionTable& table = ReadPartitionTable(theJob.diskNumber, source);
    auto* root = new QTreeWidgetItem(m_tree, QStringList(Text(theJob.sourceName)));
    // The root carries index -1, which OnItem treats as the whole source rather than a partition.
    root->setData(0, kPartitionRole, -1);
    root->setIcon(0, QIcon(LoadPicture(theJob.driveLetter ? "\\TreeDrive.bmp" : "\\TreeDisk.bmp")));
    // A drive letter means a single volume, so no partition items are added.
    if (!theJob.driveLetter) {
        for (int i = 0; i < table.count; ++i) {
            const PartitionEntry& e = table.entries[static_cast<size_t>(i)];
            auto* item = new QTreeWidgetItem(root, QStringList(Text(PartitionLabel(i + 1, e.fileSystemName))));
            item->setData(0, kPartitionRole, i);
            item->setIcon(0, QIcon(LoadPicture("\\TreeDrive.bmp")));
            // Each partition's entry in theDiskPartitions keeps its tree item, stored as an
            // integer.
            theDiskPartitions[theJob.diskNumber % kMaxPartitions].entries[static_cast<size_t>(i)].treeItem =
                reinterpret_cast<uintptr_t>(item);
        }
    }
    root->setExpanded(true);
    m_tree->setCurrentItem(root);
    // The tree starts on the root, and the panel shows the drive view or the disk view to match.
    Show(theJob.driveLetter ? DriveView(theJob.sourceName, table) : DiskView(theJob.sourceName, table));
}

void PartitionInfo::OnItem(QTreeWidgetItem* item) {
    theJob.selectedLabel = item->text(0).toStdString();
    const DiskPartitionTable& table = theDiskPartitions[theJob.diskNumber % kMaxPartitions];
    // An item whose text starts with "Disk" shows the disk view without changing the selected
    // partition.
    if (item->text(0).startsWith("Disk")) {
        Show(DiskView(theJob.sourceName, table));
        return;
    }
    int index = item->data(0, kPartitionRole).toInt();
    // A root of index -1 shows the drive view for a drive and changes nothing for a disk.
    if (index < 0) {
        if (theJob.driveLetter) Show(DriveView(theJob.sourceName, table));
        return;
    }
    // Only a partition item changes selectedPartition; its index is its position in the table, 0
    // for the first.
    theJob.selectedPartition = index;
    m_tree->setCurrentItem(item);
    Show(PartitionView(theJob.selectedLabel, table.entries[static_cast<size_t>(index)]));
}

void PartitionInfo::Show(const Step2View& view) {
    // The view is kept so that OnNext can pass on its values and disk size.
    m_view = view;
    m_heading->setText(Text(view.heading));
    for (int i = 0; i < kRows; ++i) {
        // Rows past the view's end are blanked and hidden. Rows marked hidden keep their text but
        // are not shown, so OnNext still sees them through m_view.
        bool present = i < static_cast<int>(view.rows.size());
        bool shown = present && !view.rows[static_cast<size_t>(i)].hidden;
        m_captions[i]->setText(present ? Text(view.rows[static_cast<size_t>(i)].caption) : QString());
        m_values[i]->setText(present ? Text(view.rows[static_cast<size_t>(i)].value) : QString());
        m_values[i]->setAccessibleDescription(m_captions[i]->text());  // its name is the value itself
        m_captions[i]->setVisible(shown);
        m_values[i]->setVisible(shown);
    }
    QVector<CPieChart::Slice> slices;
    for (const PieSlice& s : view.chart.slices) slices.push_back({Text(s.label), s.value, s.colour});
    m_chart->SetChart(Text(view.chart.title), slices);
    // The chart is filled even without hasChart and is then only hidden.
    m_chart->setVisible(view.hasChart);
}

void PartitionInfo::showEvent(QShowEvent* event) {
    StepDialog::showEvent(event);
    m_tree->setFocus();  // the keyboard starts on the partitions, not on Help
}

void PartitionInfo::OnNext() {
    Step2Choice choice;
    for (const PanelRow& row : m_view.rows) choice.values.push_back(row.value);
    choice.diskSizeBytes = m_view.diskSizeBytes;
    // The box counts only when it is visible, which means scan mode; a tick left on a hidden box
    // is ignored.
    choice.searchExhaustive = m_exhaustive->isVisible() && m_exhaustive->isChecked();
    Step2Outcome outcome = Step2Next(choice);
    // On Stay the dialog remains as it is and nothing is hidden.
    if (outcome == Step2Outcome::Stay) return;
    HideForNextStep(this);
    // A Scan outcome runs the scan, and any other outcome opens Step 2(a); after the modal step
    // returns, the dialog reappears and claims step 2 again.
    if (outcome == Step2Outcome::Scan) runScan();
    else runStep2a();
    show();
    theJob.activeStep = 2;
}

void PartitionInfo::OnBack() {
    // Back acts only when its button holds the focus; a call made while focus is elsewhere is
    // ignored.
    if (!BackButton()->hasFocus()) return;
    // Step 2's fields are cleared before the dialog is accepted.
    ResetStep2Fields();
    accept();
}

void PartitionInfo::OnCommand(int command) {
    if (command == kCmdLoadLog) LoadLog();
    else HandleStep1Command(command, this);
}

// The job of a scan log: its search goes on in Step 2(c), its scan in Step 3.
void PartitionInfo::LoadLog() {
    // Nothing happens outside scan mode, while a log is already loaded, or when LoadLogCommand
    // returns false.
    if (!ScanMode() || theJob.logLoaded || !LoadLogCommand(this)) return;
    // The box is set from the log, so it shows whether that job searched for lost file systems.
    m_exhaustive->setChecked(theJob.lostFsSearch != 0);
    HideForNextStep(this);
    // A log with a lost-file-system search resumes in Step 2(c); any other log resumes in the
    // scan.
    if (theJob.lostFsSearch) runStep2c();
    else runScan();
    theJob.logLoaded = 0;  // what comes next is read from the disk again, as chosen here
    theJob.exhaustiveScan = 0;
    show();
    theJob.activeStep = 2;
}

bool PartitionInfo::ConfirmExit() {
    // ConfirmExit returns false on every path. A yes leaves through ExitProgram; otherwise the
    // dialog stays open.
    if (AskQuestion("Are you sure you want to exit from Vornix")) ExitProgram();
    return false;
}

void PartitionInfo::closeEvent(QCloseEvent* event) {
    if (ConfirmExit()) event->accept();
    else event->ignore();
}

void PartitionInfo::reject() {
    // Escape and other rejects ask the same question instead of simply closing the step.
    if (ConfirmExit()) StepDialog::reject();
}
