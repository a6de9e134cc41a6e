/*
 * Builds the Step 2(a) window around the values OpenPartitionRange gives: a tree of the source
 * with the chosen partition under it, and editable start, end and file-system fields. Next hands
 * the field texts to PartitionRangeNext. By its outcome, the window hides while a later step runs
 * modally through one of the four std::function members, then shows again. Those members are set
 * here to the real dialogs and can be replaced before Next is pressed.
 */
#include "partitions/partition_range_dialog.h"

#include "app/prompt.h"
#include "app/recovery_job.h"
#include "found/search_progress_dialog.h"
#include "partitions/exhaustive_partition_info_dialog.h"
#include "imaging/image_creation_dialog.h"
#include "raw/raw_default_extension_dialog.h"
#include "widgets/folder_tree_ctrl.h"
#include "widgets/hide_for_next_step.h"
#include "wizard/menu_bar.h"

#include <QComboBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidgetItem>

namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }

const char kRawText[] =
    "Select the relevant file system  from which   your   data    got     lost    or choose unknown if  partition  "
    "is  not known. Click  Next to proceed  to Step 2B.";
const char kImagingText[] =
    "Check the range of the disk or partition to copy, and click Next to choose where the copy goes (Step 2B).";
const char kSearchText[] =
    "Check the range to search for lost partitions and the file system they held, and click Next. Vornix then "
    "lists the file systems it finds (Step 2C).";

}  // namespace

PartitionRange::PartitionRange(QWidget* parent) : StepDialog("\\step2a.bmp", {}, parent) {
    setWindowTitle(Text(theJob.windowTitle));
    // activeStep is 5 while this window is current; OnNext writes it again each time a later step
    // returns.
    theJob.activeStep = 5;
    // Commands that belong to other steps are grayed while this step is current.
    MenuBar()->Gray({kCmdExhaustiveScan, kCmdRecoverSelected, kCmdSearch, kCmdRename, kCmdSaveLog, kCmdLoadLog,
                     kCmdSavingFilter, kCmdLargeIcons, kCmdDetails, kCmdSmallIcons});
    // OpenPartitionRange can rewrite theJob.selectedLabel to "File System  - UNKNOWN", so it must
    // run before the tree's child item takes that label.
    PartitionRangeView view = OpenPartitionRange();
    m_typedRange = view.typedRange;

    m_tree = new CFolderTreeCtrl(this);
    m_tree->setAccessibleName(tr("Source"));
    auto* root = new QTreeWidgetItem(m_tree, QStringList(Text(theJob.sourceName)));
    // A drive-letter source shows only its root. A disk shows the selected label as its one child,
    // which OnNext may retitle.
    if (!theJob.driveLetter) new QTreeWidgetItem(root, QStringList(Text(theJob.selectedLabel)));
    root->setExpanded(true);

    auto* heading = new QLabel(tr("Enter Range to search for more Partitions"), this);
    m_start = new QLineEdit(Text(view.start), this);
    m_end = new QLineEdit(Text(view.end), this);
    m_fileSystem = new QComboBox(this);
    m_fileSystem->addItems({"FAT16", "FAT32", "NTFS", "UNKNOWN"});
    // The items are added in the order of kFileSystems, so the view's index selects the matching
    // name.
    m_fileSystem->setCurrentIndex(view.fileSystem);
    auto* grid = new QGridLayout;
    const QString captions[] = {tr("Starting Range  :"), tr("Ending Range  :"), tr("File System       :")};
    QWidget* fields[] = {m_start, m_end, m_fileSystem};
    for (int i = 0; i < 3; ++i) {
        auto* caption = new QLabel(captions[i], this);
        caption->setBuddy(fields[i]);
        // The accessible name is the caption up to its colon, trimmed: "Starting Range  :" gives
        // "Starting Range".
        fields[i]->setAccessibleName(captions[i].section(':', 0, 0).trimmed());
        grid->addWidget(caption, i, 0);
        grid->addWidget(fields[i], i, 1);
    }
    auto* panel = new QVBoxLayout;
    panel->addWidget(heading);
    panel->addLayout(grid);
    panel->addStretch();
    auto* row = new QHBoxLayout;
    row->setSpacing(14);
    row->addWidget(m_tree, 1);
    row->addLayout(panel, 1);
    Content()->addLayout(row);
    // Only kJobRaw gets the raw text. Otherwise imagingJob picks the imaging text, and any other
    // job gets the search text.
    SetInstruction(tr(theJob.jobMode == kJobRaw ? kRawText : theJob.imagingJob ? kImagingText : kSearchText));

    // runSearch reports success only when the progress dialog was accepted; any other ending skips
    // Step 2(c).
    runSearch = [this] {
        SearchProgress step(this);
        return step.exec() == QDialog::Accepted;
    };
    runStep2c = [this] {
        ExhaustivePartitionInfo step(this);
        step.exec();
    };
    runRawChoice = [this] {
        RawDefaultExtension step(this);
        step.exec();
    };
    runImageCreation = [this] {
        ImageCreation step(this);
        step.exec();
    };
}

void PartitionRange::OnNext() {
    RangeOutcome outcome = PartitionRangeNext(m_start->text().toStdString(), m_end->text().toStdString(),
                                              m_fileSystem->currentIndex(), m_typedRange);
    // Stay means PartitionRangeNext has already shown its message; the window stays open with the
    // fields as typed.
    if (outcome == RangeOutcome::Stay) return;
    if (outcome != RangeOutcome::Search) {
        // Raw Recovery's or Disk Imaging's Step 2(b).
        HideForNextStep(this);
        (outcome == RangeOutcome::RawRecovery ? runRawChoice : runImageCreation)();
        // The window comes back once the modal step returns, and activeStep is set back to this
        // step.
        show();
        theJob.activeStep = 5;
        return;
    }
    // For a range that opened as the whole disk, PartitionRangeNext has just rebuilt
    // selectedLabel, so the tree's child is retitled to match. A drive-letter source has no child
    // and is left alone.
    if (m_typedRange && m_tree->topLevelItem(0)->childCount() > 0)
        m_tree->topLevelItem(0)->child(0)->setText(0, Text(theJob.selectedLabel));
    HideForNextStep(this);
    // Step 2(c) runs only after a search that finished.
    if (runSearch()) runStep2c();
    show();
    theJob.activeStep = 5;
}

// Back rejects the dialog, which ends its modal run so that the step that opened it continues.
void PartitionRange::OnBack() { reject(); }

void PartitionRange::OnCommand(int command) { HandleStep1Command(command, this); }

void PartitionRange::closeEvent(QCloseEvent* event) {
    // The event is ignored first, so answering no leaves the window open; only ExitProgram ends
    // the run.
    event->ignore();
    if (AskQuestion("Are you sure you want to exit from Vornix")) ExitProgram();
}

void PartitionRange::showEvent(QShowEvent* event) {
    StepDialog::showEvent(event);
    m_start->setFocus();  // the keyboard starts on the range, not on Help
}
