/*
 * Builds the Step 2(b) window: a tree showing the source, and a choice between a disk and image
 * files, with the disk list and its details, or a path with Browse, Multifile and Resume.
 * ShowType, ShowDisk and ShowResume keep the visible widgets in step with the choices and are
 * wired to the combo boxes, the path and the Resume box. The constructor ends with ShowType, so
 * the first view matches the defaults. OnNext hands the choice to ImageToDiskNext or
 * ImageToFilesNext, then hides the window, runs runImaging and shows the window again. Closing
 * asks before leaving the program.
 */
#include "imaging/image_creation_dialog.h"

#include "app/prompt.h"
#include "app/recovery_job.h"
#include "found/search_progress_dialog.h"
#include "widgets/folder_tree_ctrl.h"
#include "widgets/hide_for_next_step.h"
#include "wizard/menu_bar.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidgetItem>

namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }

const char kHint[] =
    "Select Image Creation Type Image (take the image of selected partition)/Disk(take the image of entire "
    "(selected) disk) and Destination Image (path to save image)/ Disk (disk other than primary and corrupted). Click "
    "next and proceed to Step 2C.";
const char kMultifileHint[] =
    "Multifile : Select this option  when imaging a drive larger than the maximum file size (2GB/ 4GB,  as per the "
    "operating system). Fragments   of   a multiple file image are about 650MB in size.  A smaller size indicated "
    "the end of the file set. ";

}  // namespace

ImageCreation::ImageCreation(QWidget* parent) : StepDialog("\\step2b.bmp", {}, parent, MenuBarKind::B) {
    setWindowTitle(Text(theJob.windowTitle));
    // The same value is set again in OnNext once the copy returns.
    theJob.activeStep = 7;
    MenuBar()->GrayAllBut({kCmdExit, kCmdClearRecoveryHistory, kCmdHelp, kCmdAboutUs});

    auto* tree = new CFolderTreeCtrl(this);
    tree->setAccessibleName(tr("Source"));
    auto* root = new QTreeWidgetItem(tree, QStringList(Text(theJob.sourceName)));
    // A drive-letter source shows its name alone; any other source shows the selected label
    // beneath it.
    if (!theJob.driveLetter) new QTreeWidgetItem(root, QStringList(Text(theJob.selectedLabel)));
    root->setExpanded(true);

    m_type = new QComboBox(this);
    // The order matters: index 0 is Disk and index 1 is Image, and ShowType, ShowResume and OnNext
    // test these indexes.
    m_type->addItems({tr("Disk"), tr("Image")});
    m_type->setAccessibleName(tr("Image Creation Type"));
    auto* typeLabel = new QLabel(tr("Image Creation Type :"), this);
    typeLabel->setBuddy(m_type);
    m_destinationLabel = new QLabel(this);
    m_disks = new QComboBox(this);
    m_disks->setAccessibleName(tr("Destination Disk"));
    // Kept in the same order as the combo's items, so an item's index picks its disk.
    m_destinations = DestinationDisks();
    for (const DestinationDisk& d : m_destinations) m_disks->addItem(Text(d.name));
    m_path = new QLineEdit(this);
    m_path->setAccessibleName(tr("Destination Image"));
    m_path->setMinimumWidth(320);
    m_browse = new QPushButton(tr("&Browse"), this);
    m_browse->setAccessibleName(tr("Browse"));
    m_multifile = new QCheckBox(tr("Multifile"), this);
    m_multifile->setAccessibleName(tr("Multifile"));
    m_multifile->setToolTip(tr(kMultifileHint));
    m_resume = new QCheckBox(tr("Resume"), this);
    m_resume->setAccessibleName(tr("Resume"));
    m_resume->setToolTip(tr("Takes the image up where its map (Image.map) says: only what is not yet read is "
                            "read. Untick it to make the image afresh."));

    auto* grid = new QGridLayout;
    grid->addWidget(typeLabel, 0, 0);
    grid->addWidget(m_type, 0, 1, 1, 2);
    grid->addWidget(m_destinationLabel, 1, 0);
    grid->addWidget(m_disks, 1, 1, 1, 2);
    grid->addWidget(m_path, 2, 1);
    grid->addWidget(m_browse, 2, 2);
    grid->addWidget(m_multifile, 3, 1);
    grid->addWidget(m_resume, 3, 2);
    const QString captions[] = {tr("Model Number       :"), tr("Total Heads           :"), tr("Sector Per Cluster  :"),
                                tr("Disk Size                :")};
    for (int i = 0; i < 4; ++i) {
        m_infoLabels[i] = new QLabel(captions[i], this);
        m_info[i] = new QLabel(this);
        // The caption before its colon, trimmed, becomes the accessible name: "Model Number
        // :" gives "Model Number".
        m_info[i]->setAccessibleName(captions[i].section(':', 0, 0).trimmed());
        grid->addWidget(m_infoLabels[i], 4 + i, 0);
        grid->addWidget(m_info[i], 4 + i, 1, 1, 2);
    }
    auto* panel = new QVBoxLayout;
    panel->addLayout(grid);
    panel->addStretch();
    auto* row = new QHBoxLayout;
    row->setSpacing(14);
    row->addWidget(tree, 1);
    row->addLayout(panel, 1);
    Content()->addLayout(row);
    SetInstruction(tr(kHint));

    // These are connected after the lists are filled, so filling them calls nothing. That is why
    // the constructor calls ShowType itself at the end.
    connect(m_type, &QComboBox::currentIndexChanged, this, [this] { ShowType(); });
    connect(m_disks, &QComboBox::currentIndexChanged, this, [this] { ShowDisk(); });
    connect(m_browse, &QPushButton::clicked, this, [this] {
        QString folder = QFileDialog::getExistingDirectory(this, QString());
        // Browse only fills in the path; the textChanged signal then reruns ShowResume.
        if (!folder.isEmpty()) m_path->setText(Text(BrowsedImagePath(folder.toStdString())));
    });
    connect(m_path, &QLineEdit::textChanged, this, [this] { ShowResume(); });
    connect(m_resume, &QCheckBox::toggled, this, [this] { ShowResume(); });
    // This default runs Step 3 modally; it returns only when that dialog closes.
    runImaging = [this] {
        SearchProgress step(this);
        step.exec();
    };
    ShowType();
}

void ImageCreation::ShowType() {
    bool disk = m_type->currentIndex() == 0;
    m_destinationLabel->setText(disk ? tr("Destination Disk : ") : tr("Destination Image :"));
    m_disks->setVisible(disk);
    m_path->setVisible(!disk);
    m_browse->setVisible(!disk);
    m_multifile->setVisible(!disk);
    // Called for both types, so Disk hides Resume: with no files, nothing is offered.
    ShowResume();
    for (int i = 0; i < 4; ++i) {
        m_infoLabels[i]->setVisible(disk);
        m_info[i]->setVisible(disk);
    }
    // Only the disk view shows the details, so they are filled only there.
    if (disk) ShowDisk();
}

// "Resume" shows while the destination holds an image with a map that fits
// this range; resuming, the set keeps its own Multifile.
void ImageCreation::ShowResume() {
    bool files = m_type->currentIndex() == 1;
    std::string path = m_path->text().toStdString();
    // The files on disk are inspected again on every change to the path text, keystroke by
    // keystroke.
    ResumableImage earlier = files && !path.empty() ? InspectResumableImage(path) : ResumableImage();
    bool offered = earlier.mapThere && earlier.refusal.empty();
    // The box is ticked only when the offer first appears. A user's untick therefore lasts until
    // the offer goes away and comes back.
    bool newlyOffered = offered && !m_resumeOffered;
    m_resumeOffered = offered;
    if (newlyOffered) m_resume->setChecked(true);
    m_resume->setVisible(offered);
    bool resuming = offered && m_resume->isChecked();
    // While resuming, Multifile is forced to the set's own layout and locked.
    if (resuming) m_multifile->setChecked(earlier.multifile);
    m_multifile->setEnabled(!resuming);
}

void ImageCreation::ShowDisk() {
    int index = m_disks->currentIndex();
    // The index is -1 when no disk is listed.
    if (index < 0) return;
    const DestinationDisk& d = m_destinations[static_cast<size_t>(index)];
    const std::string values[] = {d.model, d.heads, d.sectorsPerTrack, d.sizeText};
    for (int i = 0; i < 4; ++i) m_info[i]->setText(Text(values[i]));
}

void ImageCreation::OnNext() {
    bool ready = false;
    if (m_type->currentIndex() == 0) {
        int index = m_disks->currentIndex();
        // With no disk to choose from, the free-space message is shown.
        if (index < 0) {
            ShowMessage("Insufficient free space on target. Please change target drive.");
            return;
        }
        ready = ImageToDiskNext(m_destinations[static_cast<size_t>(index)]);
    } else {
        ready = ImageToFilesNext(m_path->text().toStdString(), m_multifile->isChecked(),
                                 m_resumeOffered && m_resume->isChecked());
    }
    if (!ready) return;
    HideForNextStep(this);
    runImaging();
    // The window comes back after the copy, with the step set again.
    show();
    theJob.activeStep = 7;
    // The map that was just written can now offer Resume.
    ShowResume();  // the image just made can be taken up again
}

void ImageCreation::OnBack() { reject(); }

void ImageCreation::showEvent(QShowEvent* event) {
    StepDialog::showEvent(event);
    m_type->setFocus();  // the keyboard starts on the choice, not on Help
}

// The menu commands are handled as in Step 1.
void ImageCreation::OnCommand(int command) { HandleStep1Command(command, this); }

void ImageCreation::closeEvent(QCloseEvent* event) {
    // The window stays open unless ExitProgram ends the program.
    event->ignore();
    if (AskQuestion("Are you sure you want to exit from Vornix")) ExitProgram();
}
