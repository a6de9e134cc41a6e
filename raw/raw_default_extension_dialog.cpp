/*
 * Shows Step 2(b) of Raw Recovery: the source tree beside a table of checkable file types, one row
 * per kRawTypeNames entry. The constructor sets the job mode, grays the menu commands that do not
 * apply here, and fills askDestination and runSearch with the modal dialogs. Next collects the
 * ticks into RawTicks, passes them to RawChoiceNext, then calls askDestination and runSearch. Back
 * and Escape restore the job mode before closing, and the close box asks before leaving the
 * program.
 */
#include "raw/raw_default_extension_dialog.h"

#include "app/prompt.h"
#include "app/recovery_job.h"
#include "found/search_progress_dialog.h"
#include "raw/raw_extension_choice.h"
#include "saving/saving_dialogs.h"
#include "saving/saving_run.h"
#include "widgets/folder_tree_ctrl.h"
#include "widgets/hide_for_next_step.h"
#include "wizard/menu_bar.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QTableWidget>
#include <QTreeWidgetItem>

namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

RawDefaultExtension::RawDefaultExtension(QWidget* parent) : StepDialog("\\step2b.bmp", {}, parent) {
    setWindowTitle(Text(theJob.windowTitle));
    // Entering the step marks a chosen raw job; OnBack resets the mode to kJobRaw.
    theJob.jobMode = kJobRawChosen;
    MenuBar()->Gray({kCmdRecoverSelected, kCmdRename, kCmdSaveLog, kCmdSavingFilter, kCmdLoadLog, kCmdExhaustiveScan,
                     kCmdSearch, kCmdLargeIcons, kCmdDetails, kCmdSmallIcons});

    auto* tree = new CFolderTreeCtrl(this);
    tree->setAccessibleName(tr("Source"));
    auto* root = new QTreeWidgetItem(tree, QStringList(Text(theJob.sourceName)));
    // With no drive letter, the selected label is shown as a child of the source.
    if (!theJob.driveLetter) new QTreeWidgetItem(root, QStringList(Text(theJob.selectedLabel)));
    root->setExpanded(true);

    // One row per entry of kRawTypeNames in table order, so row i becomes tick i in OnNext.
    m_list = new QTableWidget(static_cast<int>(kRawTypeCount), 1, this);
    m_list->setAccessibleName(tr("Select Extensions"));
    m_list->setHorizontalHeaderLabels({tr("Select Extensions")});
    m_list->setColumnWidth(0, 300);
    m_list->verticalHeader()->hide();
    m_list->setShowGrid(true);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Editing is off, so a row's state changes only through its check box or through activation.
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (size_t i = 0; i < kRawTypeCount; ++i) {
        auto* item = new QTableWidgetItem(QString::fromLatin1(kRawTypeNames[i]));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        m_list->setItem(static_cast<int>(i), 0, item);
    }
    // Space ticks the row the keyboard is on.
    connect(m_list, &QTableWidget::itemActivated, this, [](QTableWidgetItem* item) {
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    });

    auto* row = new QHBoxLayout;
    row->setSpacing(14);
    row->addWidget(tree, 1);
    row->addWidget(m_list, 1);
    Content()->addLayout(row);
    SetInstruction(tr("Select the desired extensions to be recovered. Click Next and proceed to Step 3. Browse the "
                      "path to Save."));

    askDestination = [this] {
        SavingPath destination(this);
        destination.exec();
        // True only when the destination dialog left a folder in the saving run, which
        // RawChoiceNext had just cleared.
        return !theSavingRun.destination.empty();
    };
    runSearch = [this] {
        SearchProgress step(this);
        step.exec();
    };
}

void RawDefaultExtension::OnNext() {
    RawTicks ticks{};
    for (size_t i = 0; i < kRawTypeCount; ++i)
        ticks[i] = m_list->item(static_cast<int>(i), 0)->checkState() == Qt::Checked;
    // With nothing ticked (RawChoiceNext has already shown its message), or with no folder given,
    // the step stays open as it was.
    if (!RawChoiceNext(ticks) || !askDestination()) return;
    RawDestinationChosen(theSavingRun.destination);
    // The step hides while the modal Step 3 runs and shows again when it returns.
    HideForNextStep(this);
    runSearch();
    show();
}

void RawDefaultExtension::OnBack() {
    theJob.jobMode = kJobRaw;
    StepDialog::reject();
}

void RawDefaultExtension::reject() { OnBack(); }

void RawDefaultExtension::OnCommand(int command) { HandleStep1Command(command, this); }

void RawDefaultExtension::closeEvent(QCloseEvent* event) {
    // The event is always ignored: either the program exits or the step stays open.
    event->ignore();
    if (AskQuestion("Are you sure you want to exit from Vornix")) ExitProgram();
}

void RawDefaultExtension::showEvent(QShowEvent* event) {
    StepDialog::showEvent(event);
    // Focus goes to the list so that Space ticks rows straight away.
    m_list->setFocus();
}
