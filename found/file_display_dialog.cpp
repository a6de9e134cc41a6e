/*
 * Step 4's window: it shows the current file system's found folders as a check-box tree and the
 * shown folder's contents as a sortable list, and it saves the ticked items. The folder tree is
 * built on a worker thread from the store, then a 10 ms timer moves its nodes into the tree view
 * in batches; until that ends, Save, Search and Rename do nothing. Tree items, list rows and icons
 * are tied together by node and store indices kept in item data roles, and the icon view shares
 * the list's model. Programmatic edits set m_updating so that the itemChanged handlers ignore
 * them. Leaving the step clears the store according to the job's mode.
 */
#include "found/file_display_dialog.h"

#include "app/message_catalog.h"
#include "app/prompt.h"
#include "app/recovery_job.h"
#include "found/file_search_dialog.h"
#include "found/found_item_store.h"
#include "found/list_control_file_display_dialog.h"
#include "found/scan_log_commands.h"
#include "found/step4_selection.h"
#include "platform/folders.h"
#include "platform/text_codec.h"
#include "saving/file_extraction.h"
#include "saving/saving_dialogs.h"
#include "saving/settings_dialog.h"
#include "sectors/sector_source.h"
#include "widgets/picture_button.h"
#include "widgets/pictures.h"
#include "wizard/menu_bar.h"

#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QListView>
#include <QProcess>
#include <QProgressBar>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QStyle>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Each tree item's index in m_folders->Nodes(); the list columns keep their sort keys in
// Qt::UserRole, so these roles start above it.
constexpr int kNodeRole = Qt::UserRole + 1;
constexpr int kRowRole = Qt::UserRole + 2;    // store index of the row's record
constexpr int kFolderRole = Qt::UserRole + 3; // the row is a folder
constexpr int kTickRole = Qt::UserRole + 4;   // the row's tick as last applied
// kModified, kCreated and kAccessed must stay adjacent: the sort test uses a range check on them
// and FillList addresses them as kModified + d.
enum Column { kName, kType, kSize, kModified, kCreated, kAccessed, kId };

QString Text(const std::string& text) { return QString::fromStdString(text); }

bool Ntfs() { return theJob.fileSystemName == "NTFS"; }

// List rows sort by their column's value: numbers as numbers.
class ListItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // A size of 9 against 10 sorts 10 first as text, so size, ID and the three dates compare their
    // numeric keys instead. Type compares the deleted flag, which puts live rows before deleted
    // ones in ascending order. Name falls back to Qt's text comparison.
    bool operator<(const QTreeWidgetItem& other) const override {
        // A row not yet in a widget compares by its name column.
        int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        if (column == kSize || column == kId || (column >= kModified && column <= kAccessed)) return data(column, Qt::UserRole).toULongLong() < other.data(column, Qt::UserRole).toULongLong();
        if (column == kType) return data(kType, Qt::UserRole).toBool() < other.data(kType, Qt::UserRole).toBool();
        return QTreeWidgetItem::operator<(other);
    }
};

// The headings, the first six from the language data file when it has them.
QStringList ColumnHeadings() {
    // These English headings are the fallback; catalog messages 61 to 66 replace Name through
    // Accessed Date, while ID always keeps its English heading.
    QStringList headings{"Name", "Type", "Size", "Modified Date", "Created Date", "Accessed Date", "ID"};
    MessageCatalog catalog("EnglishW.dat");
    for (int c = kName; c <= kAccessed; ++c)
        if (auto given = catalog.GetText(61 + c)) headings[c] = Text(*given);
    return headings;
}

}  // namespace

// The Exhaustive Scan command is greyed when this run already is an exhaustive scan or a lost
// file-system search.
FileDisplay::FileDisplay(QWidget* parent) : StepDialog("\\step4.bmp", {"SaveLog", "Settings", "Search"}, parent) {
    setWindowTitle(Text(theJob.windowTitle));
    theJob.activeStep = 3;
    NextButton()->hide();
    MenuBar()->Gray({kCmdLoadLog});
    MenuBar()->Item(kCmdLargeIcons)->setChecked(false);
    MenuBar()->Item(kCmdSmallIcons)->setChecked(false);
    if (theJob.exhaustiveScan || theJob.lostFsSearch) MenuBar()->Gray({kCmdExhaustiveScan});

    m_tree = new QTreeWidget(this);
    m_tree->setHeaderHidden(true);
    m_tree->setAccessibleName(tr("Folders"));
    m_list = new QTreeWidget(this);
    m_list->setAccessibleName(tr("Files"));
    m_list->setRootIsDecorated(false);
    // Folders, then files, in the order found; a heading click sorts.
    m_list->header()->setSortIndicator(-1, Qt::AscendingOrder);
    m_list->setSortingEnabled(true);
    m_list->setHeaderLabels(ColumnHeadings());
    m_list->header()->setSectionResizeMode(QHeaderView::Interactive);
    m_list->setColumnWidth(kName, 220);
    m_list->setUniformRowHeights(true);
    // The date columns hold their dates whole ("dd-Mon-yyyy hh:mm", with seconds on NTFS).
    int dateWidth = m_list->fontMetrics().horizontalAdvance(Ntfs() ? "00-May-0000 00:00:00" : "00-May-0000 00:00") + 24;
    for (int c : {kModified, kCreated, kAccessed}) m_list->setColumnWidth(c, dateWidth);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The menu only appears over a row, and its only action opens that row the way a double-click
    // does.
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QTreeWidgetItem* row = m_list->itemAt(at);
        if (!row) return;
        QMenu menu(this);
        menu.addAction(tr("&Open"), this, [this, row] { OnListOpened(row); });
        menu.exec(m_list->viewport()->mapToGlobal(at));
    });
    connect(m_tree, &QTreeWidget::itemChanged, this, &FileDisplay::OnTreeChanged);
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item) ShowFolder(item->data(0, kNodeRole).toULongLong());
    });
    connect(m_list, &QTreeWidget::itemChanged, this, &FileDisplay::OnListChanged);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &FileDisplay::OnListOpened);
    // Large and Small Icons: the same rows (the list's model) as icons.
    m_icons = new QListView(this);
    m_icons->setAccessibleName(tr("Files"));
    // Both views show the top-level items of m_list, so a row in the icon view maps back with
    // topLevelItem(row), and the list's sort order also orders the icons.
    m_icons->setModel(m_list->model());
    m_icons->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_icons->setResizeMode(QListView::Adjust);
    m_icons->setWordWrap(true);
    m_icons->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_icons, &QListView::doubleClicked, this,
            [this](const QModelIndex& at) { OnListOpened(m_list->topLevelItem(at.row())); });
    connect(m_icons, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QModelIndex index = m_icons->indexAt(at);
        if (!index.isValid()) return;
        QTreeWidgetItem* row = m_list->topLevelItem(index.row());
        QMenu menu(this);
        menu.addAction(tr("&Open"), this, [this, row] { OnListOpened(row); });
        menu.exec(m_icons->viewport()->mapToGlobal(at));
    });
    m_views = new QStackedWidget(this);
    m_views->addWidget(m_list);
    m_views->addWidget(m_icons);

    m_summary = new QTextBrowser(this);
    m_summary->setAccessibleName(tr("Summary"));
    m_summary->setMaximumHeight(70);
    m_summary->setFocusPolicy(Qt::NoFocus);  // read, not edited: the keyboard passes it by
    m_summary->setHtml(QString("<font face=Arial size=4>%1<hr color=red></font>")
                           .arg(Text(SummaryText(theStore)).toHtmlEscaped()));
    m_current = new QLabel(tr("Adding Directories / Files information. Please wait..."), this);
    auto* up = new QPushButton(tr("Up"), this);
    up->setAccessibleName(tr("Parent Folder"));
    up->setToolTip(tr("Show the parent folder"));
    connect(up, &QPushButton::clicked, this, [this] {
        // Node 0 is the root and has no parent to go up to; m_items is indexed by node, just as
        // Nodes() is.
        if (m_shown != 0) m_tree->setCurrentItem(m_items[m_folders->Nodes()[m_shown].parent]);
    });
    m_save = new CPictureButton("\\Save.bmp", "\\SaveA.bmp", tr("Save"), this);
    connect(m_save, &QAbstractButton::clicked, this, &FileDisplay::Save);
    connect(MakeToolButton("Settings", tr("Save/Settings")), &QAbstractButton::clicked, this, &FileDisplay::Save);
    connect(MakeToolButton("SaveLog", tr("Save Log")), &QAbstractButton::clicked, this,
            [this] { SaveLogCommand(this, LogKind::Step4); });
    connect(MakeToolButton("Search", tr("Search File/Folder")), &QAbstractButton::clicked, this,
            &FileDisplay::Search);
    m_buildBar = new QProgressBar(this);
    m_buildBar->setRange(0, 100);
    m_buildBar->setAccessibleName(tr("Adding Directories / Files information"));

    auto* top = new QHBoxLayout;
    top->addWidget(m_current, 1);
    top->addWidget(up);
    auto* panes = new QHBoxLayout;
    panes->addWidget(m_tree, 1);
    panes->addWidget(m_views, 3);
    Content()->addWidget(m_summary);
    Content()->addLayout(top);
    Content()->addWidget(m_buildBar);
    Content()->addLayout(panes, 1);
    Content()->addWidget(m_save, 0, Qt::AlignRight);
    // F2 renames, F6 opens the saving options, F3 searches and F5 saves.
    auto* f2 = new QShortcut(QKeySequence(Qt::Key_F2), this);
    connect(f2, &QShortcut::activated, this, &FileDisplay::Rename);
    auto* f6 = new QShortcut(QKeySequence(Qt::Key_F6), this);
    connect(f6, &QShortcut::activated, this, [this] { OpenSavingOptions(this); });
    auto* f3 = new QShortcut(QKeySequence(Qt::Key_F3), this);
    connect(f3, &QShortcut::activated, this, &FileDisplay::Search);
    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    connect(f5, &QShortcut::activated, this, &FileDisplay::Save);

    // Save runs this: a modal destination dialog over the folder tree.
    startSaving = [this] {
        SavingPath destination(*m_folders, this);
        destination.exec();
    };
    resize(900, 620);
    // The hint is only shown after an ordinary scan, never after an exhaustive scan or a lost
    // file-system search.
    m_hintPending = !theJob.exhaustiveScan && !theJob.lostFsSearch;
    // This comes last so that every widget exists before the first timer tick calls
    // InsertTreeItems.
    BuildTree();
}

FileDisplay::~FileDisplay() { StopBuildingTree(); }

// The folder tree comes from a worker thread (a store of millions of
// records takes a while); its items then go into the view in batches, so
// that the window stays live and the bar shows inserted folders.
void FileDisplay::BuildTree() {
    for (QWidget* pane : std::initializer_list<QWidget*>{m_tree, m_list, m_save}) pane->setEnabled(false);
    // The worker gets the file-system number and the root id by value; it shares only theStore and
    // m_builtTree with the window.
    auto number = static_cast<uint16_t>(theStore.currentFileSystem);
    uint32_t root = RootIdOf(theJob.fileSystemName);
    // m_built is set after the guarded construction returns; the timer polls it and takes
    // m_builtTree only after joining the thread.
    m_builder = std::thread([this, number, root] {
        WithMemoryGuard([&] { m_builtTree = std::make_unique<FolderTree>(theStore, number, root); });
        m_built = true;
    });
    m_building = new QTimer(this);
    connect(m_building, &QTimer::timeout, this, &FileDisplay::InsertTreeItems);
    m_building->start(10);
}

// A std::thread that is still joinable when destroyed ends the program, and the worker reads the
// store, so it must be joined before the dialog goes away or the store is cleared.
void FileDisplay::StopBuildingTree() {
    if (m_building) m_building->stop();
    if (m_builder.joinable()) m_builder.join();
}

void FileDisplay::InsertTreeItems() {
    // On the first tick after the worker is done, the join returns at once. Reserving both vectors
    // up front means the push_backs below never reallocate while nodes are being inserted.
    if (!m_folders) {
        if (!m_built) return;
        m_builder.join();
        m_folders = std::move(m_builtTree);
        m_items.reserve(m_folders->Nodes().size());
        m_depth.reserve(m_folders->Nodes().size());
    }
    const auto& nodes = m_folders->Nodes();
    // setText and setCheckState below raise itemChanged; m_updating makes OnTreeChanged ignore
    // those signals.
    m_updating = true;
    QIcon folderIcon(LoadPicture("\\TreeFolder.bmp"));
    // The tree view lays out open folders recursively, so a damaged volume's
    // tree of tens of thousands of levels would overflow its stack: folders
    // below kMaxShownDepth are shown beside their parent, at that depth.
    constexpr size_t kMaxShownDepth = 1000;
    constexpr size_t kBatch = 5000;
    // Each tick inserts up to 5000 nodes, continuing from m_items.size(). With 12000 nodes, three
    // ticks insert nodes 0–4999, 5000–9999 and 10000–11999, and the bar shows 41, 83 and then 100.
    for (size_t end = std::min(nodes.size(), m_items.size() + kBatch), i = m_items.size(); i < end; ++i) {
        QTreeWidgetItem* above = nullptr;
        m_depth.push_back(0);
        // The code needs each parent to come before its children in Nodes(), since m_depth[parent]
        // and m_items[parent] must already exist.
        if (i > 0) {
            size_t parent = nodes[i].parent;
            // If the parent sits at the cap of 1000, the child stays at depth 1000 and goes under
            // the parent's own parent, beside it. Every deeper folder therefore lands at depth
            // 1000.
            m_depth[i] = std::min(m_depth[parent] + 1, kMaxShownDepth);
            above = m_depth[parent] < kMaxShownDepth ? m_items[parent] : m_items[parent]->parent();
        }
        // Node 0 is the root, the tree's only top-level item.
        auto* item = i == 0 ? new QTreeWidgetItem(m_tree) : new QTreeWidgetItem(above);
        item->setText(0, Text(m_folders->Label(i)));
        item->setData(0, kNodeRole, static_cast<qulonglong>(i));
        item->setIcon(0, folderIcon);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, nodes[i].ticked ? Qt::Checked : Qt::Unchecked);
        // The store's folder record keeps its tree item's address as an integer; the root node is
        // skipped here.
        if (i > 0) theStore.Folder(static_cast<size_t>(nodes[i].folder)).treeItem = reinterpret_cast<uintptr_t>(item);
        m_items.push_back(item);
    }
    m_updating = false;
    m_buildBar->setValue(static_cast<int>(m_items.size() * 100 / nodes.size()));
    if (m_items.size() == nodes.size()) FinishTree();
}

void FileDisplay::FinishTree() {
    // m_depth is only needed while inserting, so its memory is released here.
    m_building->stop();
    m_depth = {};
    m_buildBar->hide();
    for (QWidget* pane : std::initializer_list<QWidget*>{m_tree, m_list, m_save}) pane->setEnabled(true);
    // ShowFolder is also called directly, so the root's contents are listed even when making the
    // root current raises no currentItemChanged.
    m_items[0]->setExpanded(true);
    m_tree->setCurrentItem(m_items[0]);
    ShowFolder(0);
    m_tree->setFocus();
    // From here on, Save, Search and Rename act.
    m_treeReady = true;
}

void FileDisplay::Save() {
    // F5 and the menu command stay active while the panes are disabled, so a press before the tree
    // is complete does nothing.
    if (m_treeReady) startSaving();
}

void FileDisplay::showEvent(QShowEvent* event) {
    StepDialog::showEvent(event);
    m_tree->setFocus();  // the keyboard starts on the folders, not on Help
    if (!m_hintPending) return;
    m_hintPending = false;
    // The zero-delay timer shows the message box after the window is on screen, not during the
    // show event.
    QTimer::singleShot(0, this, [] {
        ShowMessage("If you are unable to find the deleted/lost file's & folder's in the directory tree.\r\n\r\n"
                    "Please choose 'Exhaustive Scan' under Options menu.");
    });
}

void FileDisplay::ShowFolder(size_t node) {
    m_shown = node;
    // The path label reads "Root" for node 0, and the node's tree path otherwise.
    m_current->setText(tr("Current Folder : %1").arg(node == 0 ? tr("Root") : Text(m_folders->Path(node))));
    FillList();
}

void FileDisplay::FillList() {
    m_updating = true;
    // With sorting off, each insertion does not re-sort. Turning it back on sorts once by the
    // current indicator, and with no indicator (-1) the rows keep the order ListRowsOf gave.
    m_list->setSortingEnabled(false);
    m_list->clear();
    // Both sizes, so that Large Icons draws the folder sharp.
    QIcon folderIcon(LoadPicture("\\TreeFolder.bmp", QSize(16, 16)));
    folderIcon.addPixmap(LoadPicture("\\TreeFolder.bmp", QSize(32, 32)));
    QIcon fileIcon = style()->standardIcon(QStyle::SP_FileIcon);
    // Each row's store index, folder flag, tick and three date keys come from ListRowsOf for the
    // shown node.
    for (const ListRow& r : ListRowsOf(*m_folders, m_shown, Ntfs())) {
        auto* row = new ListItem(m_list);
        row->setText(kName, Text(r.name));
        row->setText(kType, Text(r.type));
        row->setData(kType, Qt::UserRole, r.deleted);
        row->setText(kSize, QString::number(r.size));
        row->setData(kSize, Qt::UserRole, static_cast<qulonglong>(r.size));
        row->setText(kModified, Text(r.modified));
        row->setText(kCreated, Text(r.created));
        row->setText(kAccessed, Text(r.accessed));
        // dateKeys holds modified, created and accessed in that order, matching kModified + 0..2.
        for (int d = 0; d < 3; ++d) row->setData(kModified + d, Qt::UserRole, static_cast<qulonglong>(r.dateKeys[d]));
        row->setText(kId, QString::number(r.id));
        row->setData(kId, Qt::UserRole, static_cast<qulonglong>(r.id));
        // For a folder row this is the folder's store index and for a file row the file's; Rename
        // uses it as such with theStore.Folder and theStore.File.
        row->setData(kName, kRowRole, static_cast<qlonglong>(r.index));
        row->setData(kName, kFolderRole, r.folder);
        // Editable so that F2 can rename the row in the list.
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsEditable);
        row->setCheckState(kName, r.ticked ? Qt::Checked : Qt::Unchecked);
        // itemChanged fires for renames as well as for ticks; this stored tick lets OnListChanged
        // tell the two apart.
        row->setData(kName, kTickRole, r.ticked);
        row->setIcon(kName, r.folder ? folderIcon : fileIcon);  // one row height for both
        if (r.deleted)
            for (int c = 0; c <= kId; ++c) row->setForeground(c, QColor(255, 0, 0));
    }
    m_list->setSortingEnabled(true);
    m_updating = false;
}

// The tree's check boxes follow the nodes' ticks.
void FileDisplay::SyncTreeChecks() {
    // m_updating keeps these setCheckState calls from coming back through OnTreeChanged.
    m_updating = true;
    for (size_t i = 0; i < m_items.size(); ++i)
        m_items[i]->setCheckState(0, m_folders->Nodes()[i].ticked ? Qt::Checked : Qt::Unchecked);
    m_updating = false;
}

// itemChanged arrives both for an edited name and for a toggled check box. A text that no longer
// matches the node's label means a rename.
void FileDisplay::OnTreeChanged(QTreeWidgetItem* item) {
    if (m_updating) return;
    size_t node = item->data(0, kNodeRole).toULongLong();
    if (item->text(0) != Text(m_folders->Label(node))) {
        RenameFolder(node, item);
        return;
    }
    bool tick = item->checkState(0) == Qt::Checked;
    if (tick == m_folders->Nodes()[node].ticked) return;  // a rename: the ticks stay
    // The root is ticked directly; any other folder is ticked under the Please Wait progress
    // dialog.
    if (node == 0) {
        TickFolder(*m_folders, 0, tick);
    } else {
        ListControlFileDisplay::Run(this, tick ? tr("      Please Wait - Selecting Files/Folders ")
                                               : tr("      Please Wait - UnSelecting Files/Folders "),
                                    [&](ScanProgress& progress) { TickFolder(*m_folders, node, tick, &progress); });
    }
    // A tick changes the node's whole subtree, so every tree check is refreshed and the list is
    // filled again.
    SyncTreeChecks();
    FillList();
}

// F2 in the tree: the folder takes the new name when it passes the name check.
void FileDisplay::RenameFolder(size_t node, QTreeWidgetItem* item) {
    std::u16string name = item->text(0).toStdU16String();
    m_updating = true;
    // A record with a short name gets the new name as its UTF-8 short name, and its long name
    // stays as it was; a record without one gets the new name as its long name.
    if (IsValidNewName(name)) {
        FoundFolder& folder = theStore.Folder(static_cast<size_t>(m_folders->Nodes()[node].folder));
        if (folder.shortName.empty()) folder.longName = name;
        else folder.shortName = platform::Utf16ToUtf8(name);
        // The renamed folder can be in the path label or in the shown list, so both are redrawn.
        ShowFolder(m_shown);
    } else {
        // A rejected name puts the old label back; m_updating stops that setText from calling this
        // method again.
        item->setText(0, Text(m_folders->Label(node)));
    }
    m_updating = false;
}

// A folder row's ID column is its tree node.
size_t FileDisplay::NodeOfRow(QTreeWidgetItem* row) const {
    return static_cast<size_t>(row->data(kId, Qt::UserRole).toULongLong());
}

void FileDisplay::OnListChanged(QTreeWidgetItem* row) {
    if (m_updating) return;
    bool tick = row->checkState(kName) == Qt::Checked;
    // A rename changes the text only: the ticks stay as they are.
    if (tick == row->data(kName, kTickRole).toBool()) return;
    m_updating = true;
    // setData raises itemChanged too, so the stored tick is updated under m_updating.
    row->setData(kName, kTickRole, tick);
    m_updating = false;
    size_t index = static_cast<size_t>(row->data(kName, kRowRole).toLongLong());
    if (row->data(kName, kFolderRole).toBool()) {
        size_t node = NodeOfRow(row);
        // A folder row ticks or unticks its node's subtree, and a file row changes only its own
        // tick within the shown folder. The list is not filled again, because the row already
        // shows its new check.
        if (tick) TickFolder(*m_folders, node, true);
        else UntickFolderRow(*m_folders, node);
    } else {
        TickFileRow(*m_folders, m_shown, index, tick);
    }
    SyncTreeChecks();
}

void FileDisplay::OnListOpened(QTreeWidgetItem* row) {
    size_t index = static_cast<size_t>(row->data(kName, kRowRole).toLongLong());
    if (row->data(kName, kFolderRole).toBool()) OpenFolder(NodeOfRow(row));
    else OpenFile(index);
}

// If the item is already current, setCurrentItem raises no signal, so the list is refreshed
// directly.
void FileDisplay::OpenFolder(size_t node) {
    QTreeWidgetItem* item = m_items[node];
    item->setExpanded(true);
    m_tree->scrollToItem(item);
    if (m_tree->currentItem() == item) ShowFolder(node);
    else m_tree->setCurrentItem(item);
}

// Open: the file is written into the temporary folder and handed to the desktop.
void FileDisplay::OpenFile(size_t index) {
    const FoundFile& file = theStore.Files()[index];
    std::string folder = platform::TemporaryFolder();
    // When there is no temporary folder, nothing is written.
    if (folder.empty()) return;
    SaveTarget target{folder, SafeFileName(DisplayNameOf(file.shortName, file.longName))};
    SectorSource source(JobMedium());
    int written = Ntfs() ? SaveNtfsFile(source, target, file, RecordSectorOf(file), false)
                         : SaveFatFile(source, target, file, false);
    // A zero result means nothing was written, so there is nothing to open.
    if (!written) return;
    // The path uses target.name as it stands after the save.
    std::string path = platform::JoinPath(folder, platform::Utf16ToUtf8(target.name));
    if (CurrentPrompt().OpenWithDesktop(path)) return;
    // No program answers for this type: the user names one.
    bool ok = false;
    QString program = QInputDialog::getText(this, tr("Open With"), tr("Program to open %1 with:").arg(Text(path)),
                                            QLineEdit::Normal, QString(), &ok);
    // If the prompt is cancelled or left blank, nothing is started; otherwise the program runs
    // detached with the path as its only argument.
    if (ok && !program.trimmed().isEmpty()) QProcess::startDetached(program.trimmed(), {Text(path)});
}

void FileDisplay::Search() {
    if (!m_treeReady) return;
    FileSearchHost host;
    // The search dialog works on the same folder tree, so a tick made there refreshes both panes,
    // and its Open reuses this window's folder and file opening.
    host.ticksChanged = [this] {
        SyncTreeChecks();
        FillList();
    };
    host.openFolder = [this](size_t node) { OpenFolder(node); };
    host.openFile = [this](size_t index) { OpenFile(index); };
    FILE_SEARCH search(*m_folders, theJob.fileSystemName, std::move(host), this);
    search.exec();
}

void FileDisplay::Rename() {
    if (!m_treeReady) return;
    // In the tree, the current folder other than the root becomes editable on demand. Committing
    // the edit raises itemChanged, which reaches RenameFolder through OnTreeChanged.
    if (m_tree->hasFocus()) {
        QTreeWidgetItem* item = m_tree->currentItem();
        if (item && item != m_items[0]) {
            item->setFlags(item->flags() | Qt::ItemIsEditable);
            m_tree->editItem(item, 0);
        }
        return;
    }
    // The list's rows in whichever view shows them (details or icons).
    QAbstractItemView* view = qobject_cast<QAbstractItemView*>(m_views->currentWidget());
    QModelIndex at = view->currentIndex();
    // The rename only goes ahead when there is a current index and exactly one row is selected.
    if (!at.isValid() || view->selectionModel()->selectedRows().size() != 1) return;
    QTreeWidgetItem* row = m_list->topLevelItem(at.row());
    QString old = row->text(kName);
    view->edit(at.siblingAtColumn(kName));
    // The single-shot connection removes itself after the first closeEditor, so each F2 adds one
    // handler. The edit's own itemChanged stops early in OnListChanged because the tick is
    // unchanged.
    connect(view->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this, row, old] {
        std::u16string name = row->text(kName).toStdU16String();
        if (!IsValidNewName(name)) {
            m_updating = true;
            row->setText(kName, old);
            m_updating = false;
            return;
        }
        size_t index = static_cast<size_t>(row->data(kName, kRowRole).toLongLong());
        // Files and folders share the same rule as RenameFolder: the short name is replaced when
        // there is one, otherwise the long name.
        auto rename = [&](auto& record) {
            if (record.shortName.empty()) record.longName = name;
            else record.shortName = platform::Utf16ToUtf8(name);
        };
        if (row->data(kName, kFolderRole).toBool()) {
            rename(theStore.Folder(index));
            m_updating = true;
            // The folder's tree item gets the new text too, under m_updating so OnTreeChanged
            // ignores it.
            m_items[NodeOfRow(row)]->setText(0, row->text(kName));
            m_updating = false;
        } else {
            rename(theStore.File(index));
        }
    }, Qt::SingleShotConnection);
}

// Details: the list with its columns; Large Icons: big icons with their
// names beneath, in a grid; Small Icons: small icons with their names
// beside, flowing in rows.
void FileDisplay::ShowView(int command) {
    if (command == kCmdDetails) {
        m_views->setCurrentWidget(m_list);
        return;
    }
    bool large = command == kCmdLargeIcons;
    m_icons->setViewMode(large ? QListView::IconMode : QListView::ListMode);
    m_icons->setIconSize(large ? QSize(32, 32) : QSize(16, 16));
    // Large Icons uses fixed 120 by 76 cells; Small Icons has no grid and 4 pixels of spacing.
    m_icons->setGridSize(large ? QSize(120, 76) : QSize());
    m_icons->setWrapping(true);
    m_icons->setFlow(QListView::LeftToRight);
    m_icons->setSpacing(large ? 0 : 4);
    m_views->setCurrentWidget(m_icons);
}

// The worker is joined first because it reads the store that is cleared next. An ordinary scan
// clears everything found; a lost-FAT search clears only the files and keeps the folders; a lost
// NTFS search keeps everything. The result is always true.
bool FileDisplay::ClearOnLeaving() {
    StopBuildingTree();
    // After a search for lost file systems the folders stay, so that Step
    // 2(c) can scan another of them; a FAT scan's files go.
    if (!theJob.lostFsSearch) theStore.ClearFoundItems();
    else if (theJob.fileSystemName != "NTFS") theStore.ClearFoundFiles();
    return true;
}

void FileDisplay::OnBack() {
    if (!AskQuestion("Are you sure you want to go back to Step 2")) return;
    ClearOnLeaving();
    // Going back resets the exhaustive mode, so Step 3 runs as an ordinary scan the next time.
    theJob.exhaustiveScan = 0;
    accept();
}

void FileDisplay::OnCommand(int command) {
    switch (command) {
        case kCmdRecoverSelected: Save(); break;
        case kCmdSaveLog: SaveLogCommand(this, LogKind::Step4); break;
        case kCmdRename: Rename(); break;
        case kCmdSearch: Search(); break;
        case kCmdSavingFilter: OpenSavingOptions(this); break;
        case kCmdExhaustiveScan:
            if (AskQuestion("Switching to Exhaustive Scan for Lost files & folders. This will take long time.\n"
                            "Are you sure you want to start this process")) {
                ClearOnLeaving();
                theJob.exhaustiveScan = 1;
                // The caller reads this through ExhaustiveRequested after accept.
                m_exhaustive = true;
                accept();
            }
            break;
        case kCmdLargeIcons:
        case kCmdDetails:
        case kCmdSmallIcons:
            // Only the chosen view's menu item stays checked, so the three act as one choice.
            for (int view : {kCmdLargeIcons, kCmdDetails, kCmdSmallIcons})
                MenuBar()->Item(view)->setChecked(view == command);
            ShowView(command);
            break;
        case kCmdExit:
            if (AskQuestion("Are you sure you want to exit")) {
                ClearOnLeaving();
                ExitProgram();
            }
            break;
        // Any other command goes to the shared Step 1 handler.
        default: HandleStep1Command(command, this); break;
    }
}

void FileDisplay::closeEvent(QCloseEvent* event) {
    // The window never closes by itself: the program either exits or stays.
    event->ignore();
    if (AskQuestion("Are you sure you want to exit from Vornix")) ExitProgram();
}

// Esc and the dialog's reject ask for confirmation; if the user says no, Step 4 stays open.
void FileDisplay::reject() {
    if (AskQuestion("Are you sure you want to exit")) {
        ClearOnLeaving();
        ExitProgram();
    }
}
