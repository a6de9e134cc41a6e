/*
 * Step 1 of every mode: a source tree (the computer, its drives, its disks and, for scanning
 * modes, image files) beside an information panel. The tree is built once, just after the first
 * show. It is rebuilt in place when the disk monitor reports a change. Picking or stepping onto an
 * item asks the source helpers what to show, and ShowPanel renders that choice. Next passes the
 * panel's rows to Step1Next, hides the dialog and runs runStep2. Back clears the job's source and
 * accepts. runStep2, chooseImageFolder and chooseImageFile are stored callables, so their defaults
 * (the Step 2 dialog and the file dialogs) can be replaced.
 */
#include "wizard/step1_dialog.h"

#include "app/message_catalog.h"
#include "app/prompt.h"
#include "app/recovery_job.h"
#include "partitions/partition_info_dialog.h"
#include "platform/disk_monitor.h"
#include "sectors/geometry_cache.h"
#include "widgets/folder_tree_ctrl.h"
#include "widgets/hide_for_next_step.h"
#include "widgets/picture_button.h"
#include "widgets/pictures.h"
#include "wizard/menu_bar.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdlib>

namespace {

// Each tree item stores its SourceItemKind as an int under this role in column 0.
constexpr int kKindRole = Qt::UserRole + 1;

QString Text(const std::string& text) { return QString::fromStdString(text); }

// A function-local static, set by SetStartImage. Nothing here clears it, so each Step 1 dialog
// that shows image items picks it again.
std::string& StartImage() {
    static std::string path;
    return path;
}

}  // namespace

void SetStartImage(const std::string& path) { StartImage() = path; }

// The tree itself is not filled here; BuildSourceTree does that after the first show.
Step1Dialog::Step1Dialog(Step1Kind kind, QWidget* parent) : StepDialog("\\step1.bmp", {}, parent), m_kind(kind) {
    const Step1Texts& texts = TextsOf(kind);
    EnterStep1(kind);
    setWindowTitle(Text(theJob.windowTitle));
    SetInstruction(texts.instruction);
    MenuBar()->Gray(kStep1GrayedCommands);

    m_tree = new CFolderTreeCtrl(this);
    m_tree->setAccessibleName(tr("Source"));
    m_panel = new QTreeWidget(this);
    m_panel->setRootIsDecorated(false);
    m_panel->setColumnCount(1);
    m_panel->setHeaderLabel(Text(PanelTitle("Device Information")));
    m_panel->setSelectionMode(QAbstractItemView::NoSelection);
    m_panel->setFocusPolicy(Qt::NoFocus);
    m_panel->setAccessibleName(tr("Information"));
    m_panel->setTextElideMode(Qt::ElideMiddle);  // a long path keeps its file name in view
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(m_tree, 1);
    row->addWidget(m_panel, 1);
    Content()->addLayout(row);

    connect(m_tree, &CFolderTreeCtrl::itemPicked, this, &Step1Dialog::OnPicked);
    connect(m_tree, &CFolderTreeCtrl::itemStepped, this, &Step1Dialog::OnStepped);
    runStep2 = [this] {
        PartitionInfo step(this);
        step.exec();
    };
    chooseImageFolder = [this] {
        return QFileDialog::getExistingDirectory(this, tr("Select Folder of Image File"));
    };
    chooseImageFile = [this] {
        return QFileDialog::getOpenFileName(this, windowTitle(), QString(),
                                            tr("Image files (*.img *.dd *.raw);;All files (*)"));
    };
}

Step1Dialog::~Step1Dialog() = default;

QTreeWidgetItem* Step1Dialog::AddItem(QTreeWidgetItem* parent, const QString& text, SourceItemKind kind,
                                      const char* icon) {
    // A null parent makes a top-level item.
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
    item->setText(0, text);
    item->setData(0, kKindRole, static_cast<int>(kind));
    item->setIcon(0, QIcon(LoadPicture(icon)));
    return item;
}

SourceItemKind Step1Dialog::KindOf(QTreeWidgetItem* item) const {
    return static_cast<SourceItemKind>(item->data(0, kKindRole).toInt());
}

QTreeWidgetItem* Step1Dialog::FixedItem(const char* text) const {
    // Finds the first item, at any depth, whose text is exactly this text. Returns null when none
    // has it.
    QList<QTreeWidgetItem*> found = m_tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

void Step1Dialog::BuildSourceTree() {
    // Runs once per dialog.
    if (m_built) return;
    m_built = true;
    bool scan = TextsOf(m_kind).imageItems;
    // The same flag decides which catalog supplies the texts and whether the image branch exists.
    MessageCatalog catalog(scan ? "English.dat" : "EnglishW.dat");
    QTreeWidgetItem* computer = AddItem(nullptr, kMyComputerItem, SourceItemKind::MyComputer, "\\TreeComputer.bmp");
    QTreeWidgetItem* drives = AddItem(computer, kSelectDriveItem, SourceItemKind::SelectDrive, "\\TreeDrive.bmp");
    QTreeWidgetItem* disks = AddItem(computer, Text(catalog.GetText(58).value_or(kSelectDiskItem)),
                                     SourceItemKind::SelectDisk, "\\TreeDisk.bmp");
    if (scan)
        AddItem(computer, Text(catalog.GetText(59).value_or(kSelectImageItem)), SourceItemKind::SelectImage,
                "\\TreeImage.bmp");

    SourceDevices devices = EnumerateDevices();
    // The settings file cannot be written: the program cannot keep the disks' geometry.
    if (devices.exitCode >= 0) std::_Exit(devices.exitCode);
    for (const std::string& drive : devices.driveItems)
        AddItem(drives, Text(drive), SourceItemKind::Drive, "\\TreeDrive.bmp");
    for (const std::string& disk : devices.diskItems)
        AddItem(disks, Text(disk), SourceItemKind::Disk, "\\TreeDisk.bmp");
    computer->setExpanded(true);
    drives->setExpanded(true);
    disks->setExpanded(true);
    m_tree->setCurrentItem(computer);
    // A start image is only picked in dialogs with the image branch.
    if (scan && !StartImage().empty()) PickStartImage();
    // Watching starts only once the tree exists; RefreshDevices ignores changes before that.
    WatchDisks();
}

void Step1Dialog::WatchDisks() {
    // Without a descriptor nothing is watched, and the tree keeps its first contents.
    m_monitor = std::make_unique<platform::DiskMonitor>();
    if (m_monitor->Fd() < 0) return;
    auto* notifier = new QSocketNotifier(m_monitor->Fd(), QSocketNotifier::Read, this);
    // A disk comes with its partitions in a burst of events: one refresh after the burst.
    auto* settle = new QTimer(this);
    settle->setSingleShot(true);
    settle->setInterval(400);
    connect(settle, &QTimer::timeout, this, &Step1Dialog::RefreshDevices);
    connect(notifier, &QSocketNotifier::activated, this, [this, settle] {
        // Each relevant event restarts the single-shot timer, so one refresh runs 400 ms after the
        // last event of a burst.
        if (m_monitor->Changed()) settle->start();
    });
}

void Step1Dialog::RefreshDevices() {
    if (!m_built) return;
    QWidget* modal = QApplication::activeModalWidget();
    // Hidden, or covered by another modal dialog such as Step 2 or a file dialog: the refresh
    // waits, and showEvent runs it when the dialog shows again.
    if (!isVisible() || (modal && modal != this)) {
        m_refreshPending = true;
        return;
    }
    m_refreshPending = false;
    // The current item's kind, text and device path are kept now, because replacing the children
    // deletes that item if it was a drive or disk.
    QTreeWidgetItem* current = m_tree->currentItem();
    SourceItemKind kind = current ? KindOf(current) : SourceItemKind::MyComputer;
    QString text = current ? current->text(0) : QString();
    std::string device = DevicePathOfSource(text.toStdString());
    SourceDevices devices = EnumerateDevices();
    if (devices.exitCode >= 0) return;  // the settings cannot be written: the list stays as it was
    ReplaceChildren(FixedItem(kSelectDriveItem), devices.driveItems, SourceItemKind::Drive, "\\TreeDrive.bmp");
    // The disks item is found by position: it is the second child of the computer item, since its
    // text comes from the catalog.
    QTreeWidgetItem* disks = m_tree->topLevelItem(0)->child(1);
    ReplaceChildren(disks, devices.diskItems, SourceItemKind::Disk, "\\TreeDisk.bmp");
    // Only a picked drive, disk or image needs re-checking; the fixed items survive the refresh.
    bool chosen = kind == SourceItemKind::Drive || kind == SourceItemKind::Disk || kind == SourceItemKind::Image;
    if (!chosen) return;
    // A disk or drive keeps its item only while the same device is behind
    // it; an opened image lost its geometry with the list: picking opens it again.
    QList<QTreeWidgetItem*> same = m_tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    // The same text still naming the same device re-picks it, which also redraws the panel.
    // Otherwise the choice falls back to Select Disk.
    if (!same.isEmpty() && DevicePathOfSource(text.toStdString()) == device) OnPicked(same.first());
    else ResetToSelectDisk();
}

void Step1Dialog::ReplaceChildren(QTreeWidgetItem* parent, const std::vector<std::string>& texts,
                                  SourceItemKind kind, const char* icon) {
    if (!parent) return;
    // takeChildren detaches the items and qDeleteAll frees them.
    qDeleteAll(parent->takeChildren());
    for (const std::string& text : texts) AddItem(parent, Text(text), kind, icon);
    parent->setExpanded(true);
}

void Step1Dialog::PickStartImage() {
    const std::string& path = StartImage();
    bool folder = QFileInfo(Text(path)).isDir();
    QTreeWidgetItem* parent = FixedItem(kSelectImageItem);
    // A folder is shown under its image-set text, a file under its own path.
    QTreeWidgetItem* item = AddItem(parent, Text(folder ? ImageSetItemText(path) : path), SourceItemKind::Image,
                                    "\\TreeImage.bmp");
    parent->setExpanded(true);
    OnPicked(item);
}

void Step1Dialog::showEvent(QShowEvent* event) {
    StepDialog::showEvent(event);
    theJob.activeStep = TextsOf(m_kind).activeStep;
    // Building is posted to the event loop, so the window appears before the devices are
    // enumerated.
    if (!m_built) QTimer::singleShot(0, this, &Step1Dialog::BuildSourceTree);
    if (m_refreshPending) QTimer::singleShot(0, this, &Step1Dialog::RefreshDevices);
    m_tree->setFocus();  // the keyboard starts on the sources, not on Help
}

void Step1Dialog::ShowPanel(const InfoPanel& panel) {
    m_panel->clear();
    m_panel->setHeaderLabel(Text(panel.title));
    for (const std::string& row : panel.rows) {
        // Each row's full text is also its tooltip, since the panel elides long rows.
        auto* item = new QTreeWidgetItem(m_panel, QStringList(Text(row)));
        item->setToolTip(0, item->text(0));
    }
}

// Keep leaves the panel as it is. Failed resets the choice to Select Disk instead of drawing a
// panel.
void Step1Dialog::ShowPanel(const SourcePanelChoice& choice) {
    bool scan = TextsOf(m_kind).imageItems;
    bool recognised = false;
    switch (choice.kind) {
        case SourcePanelChoice::Keep: break;
        case SourcePanelChoice::Empty: ShowPanel(InfoPanel{PanelTitle("Device Information"), {}}); break;
        case SourcePanelChoice::Device: ShowPanel(DeviceInfoPanel(choice.disk, scan)); break;
        case SourcePanelChoice::Drive: ShowPanel(DriveInfoPanel(choice.text, recognised)); break;
        case SourcePanelChoice::ImageFile: ShowPanel(ImageFileInfoPanel(choice.text)); break;
        case SourcePanelChoice::Failed: ResetToSelectDisk(); break;
    }
}

// Clears the chosen source and empties the panel as well as moving the selection.
void Step1Dialog::ResetToSelectDisk() {
    if (QTreeWidgetItem* disks = FixedItem(kSelectDiskItem)) m_tree->setCurrentItem(disks);
    theJob.sourceName.clear();
    ShowPanel(InfoPanel{PanelTitle("Device Information"), {}});
}

void Step1Dialog::OnPicked(QTreeWidgetItem* item) {
    SourceItemKind kind = KindOf(item);
    // Picking the image branch records its text as the source and asks for an image folder.
    if (kind == SourceItemKind::SelectImage) {
        theJob.sourceName = item->text(0).toStdString();
        BrowseImageFolder();
        return;
    }
    SourcePanelChoice choice = PickSourceItem(kind, item->text(0).toStdString(), TextsOf(m_kind).imageItems);
    ShowPanel(choice);
    // A failed pick has already reset the tree to Select Disk, so the item is not made current.
    if (choice.kind == SourcePanelChoice::Failed) return;
    m_tree->setCurrentItem(item);
    m_tree->setFocus();
    item->setExpanded(true);
}

void Step1Dialog::OnStepped(QTreeWidgetItem* item) {
    // Stepping onto the image branch asks for an image file. Stepping onto any other item only
    // changes the panel.
    if (KindOf(item) == SourceItemKind::SelectImage) {
        BrowseImageFile();
        return;
    }
    ShowPanel(StepSourceItem(KindOf(item), item->text(0).toStdString()));
}

void Step1Dialog::BrowseImageFolder() {
    QString folder = chooseImageFolder();
    // A cancelled folder choice resets to Select Disk. A chosen folder adds its item but does not
    // pick it.
    if (folder.isEmpty()) {
        ResetToSelectDisk();
        return;
    }
    QTreeWidgetItem* parent = FixedItem(kSelectImageItem);
    AddItem(parent, Text(ImageSetItemText(folder.toStdString())), SourceItemKind::Image, "\\TreeImage.bmp");
    parent->setExpanded(true);
}

void Step1Dialog::BrowseImageFile() {
    QTreeWidgetItem* parent = FixedItem(kSelectImageItem);
    // Asks again until the user cancels or chooses a file not yet listed. Files are compared by
    // exact path text.
    for (;;) {
        QString file = chooseImageFile();
        if (file.isEmpty()) return;
        bool known = false;
        for (int i = 0; i < parent->childCount(); ++i) known = known || parent->child(i)->text(0) == file;
        if (!known) {
            AddItem(parent, file, SourceItemKind::Image, "\\TreeImage.bmp");
            parent->setExpanded(true);
            ShowPanel(ImageFileInfoPanel(file.toStdString()));
            return;
        }
        QMessageBox::warning(this, "Vornix", tr("This image file already exists. Select different file"));
    }
}

void Step1Dialog::OnNext() {
    // Next does nothing unless its button has focus. The Disk Imaging Enter handling focuses the
    // button before clicking, so it passes this check.
    if (!NextButton()->hasFocus()) return;
    // An image reached only with the arrow keys is opened now.
    QTreeWidgetItem* current = m_tree->currentItem();
    if (current && KindOf(current) == SourceItemKind::Image && theJob.sourceName == current->text(0).toStdString()) {
        // An image that cannot be opened resets the choice, and the dialog stays on Step 1.
        if (!OpenImageItem(theJob.sourceName)) {
            ResetToSelectDisk();
            return;
        }
        ShowPanel(SourcePanelChoice{SourcePanelChoice::Device, DiskNumberOfName(theJob.sourceName), {}});
    }
    std::vector<std::string> rows;
    // The panel's rows, as shown, are what Step1Next decides on. False keeps the dialog on Step 1.
    for (int i = 0; i < m_panel->topLevelItemCount(); ++i) rows.push_back(m_panel->topLevelItem(i)->text(0).toStdString());
    if (!Step1Next(m_kind, rows)) return;
    // Step 2 may change the job's active step, so it is restored once Step 2 returns and this
    // dialog shows again.
    HideForNextStep(this);
    runStep2();
    show();
    theJob.activeStep = TextsOf(m_kind).activeStep;
}

void Step1Dialog::OnBack() {
    // The source is cleared before accept ends this step's modal run.
    theJob.sourceName.clear();
    accept();
}

void Step1Dialog::OnCommand(int command) { HandleStep1Command(command, this); }

bool Step1Dialog::ConfirmClose() {
    // Only Disk Imaging asks before closing. A yes exits the program; a no returns false, so the
    // close is refused either way.
    if (m_kind != Step1Kind::DiskImaging) return true;
    if (AskQuestion("Are you sure you want to exit from Vornix")) ExitProgram();
    return false;
}

void Step1Dialog::closeEvent(QCloseEvent* event) {
    if (ConfirmClose()) event->accept();
    else event->ignore();
}

void Step1Dialog::reject() {
    // Escape goes through the same confirmation as the close button.
    if (ConfirmClose()) StepDialog::reject();
}

void Step1Dialog::keyPressEvent(QKeyEvent* event) {
    bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter in Disk Imaging works as Next. Any other key goes to the base class.
    if (enter && m_kind == Step1Kind::DiskImaging) {
        NextButton()->setFocus();
        NextButton()->click();
        return;
    }
    if (enter) return;  // Enter never leaves Step 1 by itself.
    StepDialog::keyPressEvent(event);
}
