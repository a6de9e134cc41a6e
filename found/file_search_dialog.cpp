/*
 * Builds the Search File(s) dialog: filter controls, a result list backed by SearchResultModel,
 * and buttons that start, stop and select. Start Search runs SearchFoundItems on a worker thread,
 * which hands matches in batches to the GUI thread through m_found, guarded by m_foundMutex. A 30
 * ms timer on the GUI thread moves those matches into the model and, once m_workerDone is set,
 * joins the worker. Select/Unselect All reuses the same worker, timer and done flag, and OnStart
 * and OnSelectAll keep m_searching and m_selecting from both being true at once. Ticks reach the
 * store through ApplyTick; the model then rereads every row's tick and the host is told.
 */
#include "found/file_search_dialog.h"

#include "app/prompt.h"
#include "found/step4_selection.h"

#include <QAbstractTableModel>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Column order of the result list; kColumns (8) is the count that columnCount and headerData check
// against.
enum Column { kName, kType, kPath, kSize, kCreated, kModified, kAccessed, kId, kColumns };

QString Text(const std::string& text) { return QString::fromStdString(text); }

// A match ticked or unticked as the same row of the Step 4 list would be.
void ApplyTick(FolderTree& tree, const SearchHit& hit, bool tick) {
    if (!hit.folder) TickFileRow(tree, hit.node, hit.index, tick);
    else if (tick) TickFolder(tree, hit.node, true);
    else UntickFolderRow(tree, hit.node);
}

}  // namespace

// The result rows: the matches in the order found, shown last first, their
// texts worked out only for the rows on screen, so that millions of rows
// cost a few bytes each. A row's box shows its item's selection as it was
// last read from the store.
class SearchResultModel : public QAbstractTableModel {
public:
    // parent must be a non-null QWidget, because the cast result is dereferenced for its style,
    // which supplies the two icons every row shares.
    SearchResultModel(const FolderTree& tree, bool ntfs, QObject* parent)
        : QAbstractTableModel(parent), m_tree(tree), m_ntfs(ntfs) {
        QStyle* style = qobject_cast<QWidget*>(parent)->style();
        m_folderIcon = style->standardIcon(QStyle::SP_DirIcon);
        m_fileIcon = style->standardIcon(QStyle::SP_FileIcon);
    }

    // Set by the dialog; a tick from the view reaches the store only through it, and setData
    // refuses the change while it is unset.
    std::function<void(int row, bool tick)> onTick;

    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(m_hits.size());
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : kColumns; }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        static const char* const kHeadings[] = {"File Name",     "Type",          "Path",          "File Size",
                                                "Created Date",  "Modified Date", "Last Accessed", "ID"};
        // Only horizontal display headings are given; a section outside 0..7 gets an empty
        // QVariant instead of reading past kHeadings.
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kColumns) return {};
        return QString(kHeadings[section]);
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        // Only the name column carries a check box, so ticks come in only through that column.
        return index.column() == kName ? flags | Qt::ItemIsUserCheckable : flags;
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) return {};
        // Rows count from the newest match, and Slot turns the row into a position in m_hits.
        size_t at = Slot(index.row());
        const SearchHit& hit = m_hits[at];
        // An item whose deleted flag is 'y' gets red text and its own type text.
        bool deleted = hit.folder ? Folder(hit).deleted == 'y' : File(hit).deleted == 'y';
        switch (role) {
            case Qt::DisplayRole: return CellText(hit, deleted, index.column());
            case Qt::CheckStateRole:
                if (index.column() == kName) return m_ticks[at] ? Qt::Checked : Qt::Unchecked;
                return {};
            case Qt::ForegroundRole:
                if (deleted) return QColor(255, 0, 0);
                return {};
            case Qt::DecorationRole:
                if (index.column() == kName) return hit.folder ? m_folderIcon : m_fileIcon;
                return {};
            default: return {};
        }
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        // Nothing is stored here: onTick applies the change to the store and RefreshTicks then
        // emits dataChanged, so returning true without emitting is enough.
        if (role != Qt::CheckStateRole || index.column() != kName || !onTick) return false;
        onTick(index.row(), value.toInt() == Qt::Checked);
        return true;
    }

    const SearchHit& Hit(int row) const { return m_hits[Slot(row)]; }
    const std::vector<SearchHit>& Hits() const { return m_hits; }
    bool Ticked(int row) const { return m_ticks[Slot(row)]; }

    // New matches go on top: the last found is the first row.
    void Prepend(const std::vector<SearchHit>& batch) {
        // An empty batch returns early, because beginInsertRows with last = -1 would describe an
        // empty, invalid range.
        if (batch.empty()) return;
        // The batch is appended to m_hits, but rows run newest first, so its items become rows
        // 0..n-1 above the old ones. With 3 old hits and a batch of 2, the batch's last hit
        // becomes row 0 and the old newest hit moves from row 0 to row 2.
        beginInsertRows(QModelIndex(), 0, static_cast<int>(batch.size()) - 1);
        for (const SearchHit& hit : batch) {
            m_hits.push_back(hit);
            // Each tick is read from the store once here, and after that only by RefreshTicks.
            m_ticks.push_back(Selected(hit));
        }
        endInsertRows();
    }

    void Clear() {
        beginResetModel();
        m_hits.clear();
        m_ticks.clear();
        endResetModel();
    }

    // Reads every row's selection from the store again (after ticking,
    // which can change other rows: a folder's files, its parents).
    void RefreshTicks() {
        for (size_t i = 0; i < m_hits.size(); ++i) m_ticks[i] = Selected(m_hits[i]);
        // One dataChanged covers the whole name column for the check role, instead of one signal
        // per row.
        if (!m_hits.empty()) emit dataChanged(index(0, kName), index(rowCount({}) - 1, kName), {Qt::CheckStateRole});
    }

private:
    // Row 0 is the last hit: with 5 hits, row 0 is slot 4 and row 4 is slot 0. row must be below
    // rowCount.
    size_t Slot(int row) const { return m_hits.size() - 1 - static_cast<size_t>(row); }
    static const FoundFolder& Folder(const SearchHit& hit) { return theStore.Folders()[hit.index]; }
    static const FoundFile& File(const SearchHit& hit) { return theStore.Files()[hit.index]; }
    static char Selected(const SearchHit& hit) {
        return (hit.folder ? Folder(hit).selected : File(hit).selected) == 'y';
    }

    // Texts are built on every request and nothing is cached, which keeps rows small; the dates
    // follow the NTFS flag given at construction.
    QVariant CellText(const SearchHit& hit, bool deleted, int column) const {
        const FoundTimes& times = hit.folder ? Folder(hit).times : File(hit).times;
        switch (column) {
            case kName:
                return hit.folder ? Text(DisplayName(Folder(hit).shortName, Folder(hit).longName))
                                  : Text(DisplayName(File(hit).shortName, File(hit).longName));
            case kType:
                return QString(ItemTypeText(hit.folder, deleted));
            case kPath: return Text(SearchHitPath(m_tree, hit));
            // Folders show a size of 0; the ID column shows the tree node for a folder and the
            // store serial for a file.
            case kSize: return QString::number(hit.folder ? 0 : File(hit).size);
            case kCreated: return Text(ListDate(times, DateColumn::Created, m_ntfs));
            case kModified: return Text(ListDate(times, DateColumn::Modified, m_ntfs));
            case kAccessed: return Text(ListDate(times, DateColumn::Accessed, m_ntfs));
            case kId: return QString::number(hit.folder ? hit.node : File(hit).serial);
            default: return {};
        }
    }

    const FolderTree& m_tree;
    bool m_ntfs;
    QIcon m_folderIcon, m_fileIcon;
    std::vector<SearchHit> m_hits;
    // Parallel to m_hits, in the same slot order.
    std::vector<char> m_ticks;
};

namespace {

// Draws each cell as usual, then its grid lines (right and bottom).
class GridDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The base draws the cell first; save and restore keep the grid pen out of any later
        // painting.
        QStyledItemDelegate::paint(painter, option, index);
        painter->save();
        painter->setPen(option.palette.color(QPalette::Midlight));
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->restore();
    }
};

// Items are zero-padded numbers from first to last, so an item's index is its number minus first,
// which Filter relies on: width 2 turns 7 into "07", and year item 60 is 2030.
QComboBox* NumberCombo(int first, int last, int width, const QString& name, QWidget* parent) {
    auto* combo = new QComboBox(parent);
    for (int n = first; n <= last; ++n) combo->addItem(QString("%1").arg(n, width, 10, QChar('0')));
    combo->setAccessibleName(name);
    return combo;
}

// Names a widget for accessibility and returns it, so a control can be created, named and stored
// in one expression.
template <typename Widget>
Widget* Named(Widget* widget, const QString& name) {
    widget->setAccessibleName(name);
    return widget;
}

}  // namespace

FILE_SEARCH::FILE_SEARCH(FolderTree& tree, const std::string& fileSystemName, FileSearchHost host, QWidget* parent)
    : QDialog(parent), m_tree(tree), m_fileSystemName(fileSystemName), m_host(std::move(host)) {
    setWindowTitle(tr("Search File(s)"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    BuildControls();
    // The timer is created stopped; each run starts it and that run's finish stops it.
    m_poll = new QTimer(this);
    m_poll->setInterval(30);
    connect(m_poll, &QTimer::timeout, this, &FILE_SEARCH::TakeFound);
    resize(900, 560);
}

FILE_SEARCH::~FILE_SEARCH() {
    // Cancel comes before join, so a running worker leaves at its next check instead of finishing
    // its whole run against members about to be destroyed.
    m_control.Cancel();
    if (m_worker.joinable()) m_worker.join();
}

void FILE_SEARCH::BuildControls() {
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    BuildNameAndType(grid);
    BuildDateAndSize(grid);
    BuildResultList();
    // Stretch 1 gives the result list all spare height.
    layout->addWidget(m_results, 1);
    auto* bottom = new QHBoxLayout;
    layout->addLayout(bottom);
    BuildButtons(bottom);
}

void FILE_SEARCH::BuildNameAndType(QGridLayout* grid) {
    grid->addWidget(new QLabel(tr("Enter Search String "), this), 0, 0);
    m_pattern = Named(new QLineEdit(this), tr("Enter Search String"));
    m_pattern->setPlaceholderText(tr("Example - *.doc"));
    grid->addWidget(m_pattern, 0, 1, 1, 3);
    grid->addWidget(new QLabel(tr("Example - *.doc"), this), 0, 4);

    m_type = Named(new QCheckBox(tr("Type"), this), tr("Type"));
    // Type starts checked, so the deletion choices start enabled; unchecking it disables all
    // three.
    m_type->setChecked(true);
    grid->addWidget(m_type, 1, 0);
    m_deleted = new QButtonGroup(this);
    const char* const kDeleted[] = {"Include Deleted File(s)", "Exclude Deleted File(s)", "Only Deleted File(s)"};
    for (int i = 0; i < 3; ++i) {
        auto* option = Named(new QRadioButton(tr(kDeleted[i]), this), tr(kDeleted[i]));
        // Button ids 0..2 follow the texts and are cast straight to DeletedChoice in Filter.
        m_deleted->addButton(option, i);
        grid->addWidget(option, 1, 1 + i);
        connect(m_type, &QCheckBox::toggled, option, &QWidget::setEnabled);
    }
    m_deleted->button(0)->setChecked(true);
}

// "Date" and "Size" each enable the controls of their row.
void FILE_SEARCH::BuildDateAndSize(QGridLayout* grid) {
    m_date = Named(new QCheckBox(tr("Date"), this), tr("Date"));
    grid->addWidget(m_date, 2, 0);
    m_dateColumn = Named(new QComboBox(this), tr("Date kind"));
    m_dateColumn->addItems({tr("Created Date"), tr("Modified Date"), tr("Accessed Date")});
    grid->addWidget(m_dateColumn, 2, 1);
    auto* dates = new QHBoxLayout;
    grid->addLayout(dates, 2, 2, 1, 3);
    auto* dateLabel = new QLabel(tr("Date ( DD - MM - YYY)"), this);
    dates->addWidget(dateLabel);
    std::vector<QWidget*> dateControls{m_dateColumn, dateLabel};
    for (int end = 0; end < 2; ++end) {
        QString side = end == 0 ? tr("From") : tr("To");
        m_day[end] = NumberCombo(1, 31, 2, side + tr(" day"), this);
        m_month[end] = NumberCombo(1, 12, 2, side + tr(" month"), this);
        m_year[end] = NumberCombo(1970, 2030, 4, side + tr(" year"), this);
        if (end == 1) {
            auto* between = new QLabel(tr("( Between )"), this);
            dates->addWidget(between);
            dateControls.push_back(between);
        }
        for (QComboBox* combo : {m_day[end], m_month[end], m_year[end]}) {
            dates->addWidget(combo);
            dateControls.push_back(combo);
        }
    }
    // The To end defaults to the last choices: day item 30 is 31, month item 11 is 12 and year
    // item 60 is 2030.
    m_day[1]->setCurrentIndex(30);
    m_month[1]->setCurrentIndex(11);
    m_year[1]->setCurrentIndex(60);
    dates->addStretch(1);

    m_size = Named(new QCheckBox(tr("Size"), this), tr("Size"));
    grid->addWidget(m_size, 3, 0);
    auto* sizes = new QHBoxLayout;
    grid->addLayout(sizes, 3, 1, 1, 4);
    auto* sizeLabel = new QLabel(tr("Size between : "), this);
    // Allows up to 19 digits, which always fits in 64 bits; an empty field reads as 0 in Filter.
    auto* digits = new QRegularExpressionValidator(QRegularExpression("[0-9]{0,19}"), this);
    m_sizeFrom = Named(new QLineEdit("0", this), tr("Size from"));
    m_sizeTo = Named(new QLineEdit("2", this), tr("Size to"));
    m_unit = Named(new QComboBox(this), tr("Size unit"));
    m_unit->addItems({tr("Bytes"), tr("KB"), tr("MB"), tr("GB")});
    // Unit item 3 is GB.
    m_unit->setCurrentIndex(3);
    std::vector<QWidget*> sizeControls{sizeLabel, m_sizeFrom, m_sizeTo, m_unit};
    for (QWidget* control : sizeControls) sizes->addWidget(control);
    for (QLineEdit* edit : {m_sizeFrom, m_sizeTo}) edit->setValidator(digits);
    sizes->addStretch(1);

    // Each listed control starts disabled and follows its box's toggle. The Date and Size boxes
    // start unchecked, so the controls and boxes agree from the start. The vectors are taken by
    // pointer and used only inside this function.
    for (auto [box, controls] : {std::pair{m_date, &dateControls}, std::pair{m_size, &sizeControls}})
        for (QWidget* control : *controls) {
            control->setEnabled(false);
            connect(box, &QCheckBox::toggled, control, &QWidget::setEnabled);
        }
}

void FILE_SEARCH::BuildResultList() {
    m_results = Named(new QTreeView(this), tr("Search results"));
    // Dates show seconds only when the file system name is exactly "NTFS".
    m_model = new SearchResultModel(m_tree, m_fileSystemName == "NTFS", this);
    // Check box changes made in the view reach the store through OnRowTicked.
    m_model->onTick = [this](int row, bool tick) { OnRowTicked(row, tick); };
    m_results->setModel(m_model);
    m_results->setRootIsDecorated(false);
    m_results->setUniformRowHeights(true);
    m_results->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_results->setIconSize(QSize(16, 16));
    m_results->setItemDelegate(new GridDelegate(m_results));
    m_results->header()->setStretchLastSection(false);
    m_results->setColumnWidth(kName, 200);
    m_results->setColumnWidth(kPath, 200);
    // The dates whole: "dd-Mon-yyyy hh:mm", with seconds on NTFS.
    int dateWidth = m_results->fontMetrics().horizontalAdvance("00-May-0000 00:00:00") + 24;
    for (int c : {kCreated, kModified, kAccessed}) m_results->setColumnWidth(c, dateWidth);
    m_results->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_results, &QTreeView::doubleClicked, this, [this](const QModelIndex& at) { Open(at.row()); });
    // A right-click on an empty area gives no menu. The row is captured by value, so Open acts on
    // the row that was under the cursor when the menu appeared.
    connect(m_results, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QModelIndex index = m_results->indexAt(at);
        if (!index.isValid()) return;
        QMenu menu(this);
        menu.addAction(tr("&Open"), this, [this, row = index.row()] { Open(row); });
        menu.exec(m_results->viewport()->mapToGlobal(at));
    });
}

void FILE_SEARCH::BuildButtons(QHBoxLayout* bottom) {
    m_selectAll = Named(new QCheckBox(tr("Select/Unselect All"), this), tr("Select/Unselect All"));
    // clicked, not toggled: it fires only on a user click, after the box has already flipped, so
    // OnSelectAll reads the new state. The setChecked call in StartSearch does not trigger it.
    connect(m_selectAll, &QCheckBox::clicked, this, &FILE_SEARCH::OnSelectAll);
    m_wait = new QLabel(tr("Please wait..."), this);
    m_wait->hide();
    bottom->addWidget(m_selectAll);
    bottom->addWidget(m_wait);
    bottom->addStretch(1);
    bottom->addWidget(new QLabel(tr("Search String Found Count : "), this));
    m_count = Named(new QLabel("0", this), tr("Search String Found Count"));
    bottom->addWidget(m_count);
    bottom->addSpacing(20);
    m_start = Named(new QPushButton(tr("&Start Search"), this), tr("Start Search"));
    m_start->setDefault(true);
    connect(m_start, &QPushButton::clicked, this, &FILE_SEARCH::OnStart);
    m_cancel = Named(new QPushButton(tr("Cancel"), this), tr("Cancel"));
    // Goes through the overridden reject, so Cancel asks first while work runs.
    connect(m_cancel, &QPushButton::clicked, this, &FILE_SEARCH::reject);
    bottom->addWidget(m_start);
    bottom->addWidget(m_cancel);
}

SearchFilter FILE_SEARCH::Filter() const {
    SearchFilter filter;
    filter.pattern = m_pattern->text().toStdU16String();
    filter.deleted = static_cast<DeletedChoice>(m_deleted->checkedId());
    filter.dateOn = m_date->isChecked();
    // The combo lists Created, Modified, Accessed, but the enum starts with Modified, so the index
    // goes through this table rather than a cast.
    const DateColumn kColumnOfChoice[] = {DateColumn::Created, DateColumn::Modified, DateColumn::Accessed};
    filter.dateColumn = kColumnOfChoice[m_dateColumn->currentIndex()];
    SearchDay* days[] = {&filter.from, &filter.to};
    // Item indexes become numbers again: day and month add 1, year adds 1970. Day item 4, month
    // item 2 and year item 34 give 5 March 2004.
    for (int end = 0; end < 2; ++end)
        *days[end] = {m_day[end]->currentIndex() + 1, m_month[end]->currentIndex() + 1,
                      m_year[end]->currentIndex() + 1970};
    filter.sizeOn = m_size->isChecked();
    // Empty or unparsable text reads as 0, which is toULongLong's failure value.
    filter.sizeFrom = m_sizeFrom->text().toULongLong();
    filter.sizeTo = m_sizeTo->text().toULongLong();
    // Unit item i gives 1024^i: Bytes 1, KB 1024, MB 1048576, GB 1073741824.
    filter.unit = uint64_t{1} << (10 * m_unit->currentIndex());
    return filter;
}

SearchHit FILE_SEARCH::HitOfRow(int row) const { return m_model->Hit(row); }

void FILE_SEARCH::OnStart() {
    // Start is ignored while selecting; during a search the button reads Stop Search and asks
    // before stopping.
    if (m_selecting) return;
    if (m_searching) AskToStop("Are you sure you want to stop searching ?");
    else StartSearch();
}

void FILE_SEARCH::StartSearch() {
    m_count->setText("0");
    m_start->setText(tr("&Stop Search"));
    m_model->Clear();
    m_selectAll->setChecked(false);
    m_selectAll->setEnabled(false);
    m_searching = true;
    // Cleared before the worker starts, so a done flag left by an earlier run cannot finish this
    // one at the first poll.
    m_workerDone = false;
    // Each run rearms the shared control that StopWork and the destructor cancel.
    m_control.Rearm();
    // The filter is read on the GUI thread and copied into the lambda, so the worker never reads
    // the controls.
    m_worker = std::thread([this, filter = Filter()] {
        std::vector<SearchHit> batch;
        // Moves the pending batch into m_found under the mutex. It runs every 256 matches, so the
        // lock is taken rarely and the list still fills while the search runs.
        auto hand = [&] {
            std::lock_guard<std::mutex> lock(m_foundMutex);
            m_found.insert(m_found.end(), batch.begin(), batch.end());
            batch.clear();
        };
        WithMemoryGuard([&] {
            SearchFoundItems(theStore, m_tree, m_fileSystemName, filter, m_control, [&](const SearchHit& hit) {
                batch.push_back(hit);
                if (batch.size() >= 256) hand();
            });
        });
        // The last partial batch is handed over before m_workerDone is set, so a poll that sees
        // done finds every match already queued.
        hand();
        m_workerDone = true;
    });
    m_poll->start();
}

// On the poll: the matches found since the last look go into the list, and
// a worker that is done is finished.
void FILE_SEARCH::TakeFound() {
    // Listing comes before the done check, and FinishSearch lists again after joining to take any
    // matches handed over between the two.
    if (m_searching) ListFound();
    if (!m_workerDone) return;
    if (m_searching) FinishSearch();
    else if (m_selecting) FinishSelecting();
}

void FILE_SEARCH::ListFound() {
    std::vector<SearchHit> found;
    {
        std::lock_guard<std::mutex> lock(m_foundMutex);
        // The swap under the lock takes everything and leaves m_found empty; the model is updated
        // outside the lock so the worker is not held up.
        found.swap(m_found);
    }
    m_model->Prepend(found);
    m_count->setText(QString::number(m_model->rowCount({})));
}

void FILE_SEARCH::FinishSearch() {
    // After the join, the worker's final hand() has certainly reached m_found.
    if (m_worker.joinable()) m_worker.join();
    m_searching = false;
    ListFound();
    m_poll->stop();
    m_selectAll->setEnabled(true);
    m_start->setText(tr("&Start Search"));
}

void FILE_SEARCH::OnRowTicked(int row, bool tick) {
    // Ignored while Select All's worker is changing the store, and when the box already shows the
    // requested state.
    if (m_selecting || tick == m_model->Ticked(row)) return;
    ApplyTick(m_tree, m_model->Hit(row), tick);
    // A tick can change other rows (a folder's files, its parents), so every row is reread, not
    // just this one.
    m_model->RefreshTicks();
    if (m_host.ticksChanged) m_host.ticksChanged();
}

// Every row's box takes the state of "Select/Unselect All", each change
// applied as a tick of that row, on a worker; the list waits meanwhile.
void FILE_SEARCH::OnSelectAll() {
    // Ignored while a search or a selection runs.
    if (Busy()) return;
    bool tick = m_selectAll->isChecked();
    m_selecting = true;
    m_workerDone = false;
    m_wait->show();
    // Start, Cancel, the list and the box are disabled, so neither a new search nor a row tick can
    // change the rows the worker walks.
    for (QWidget* control : std::initializer_list<QWidget*>{m_start, m_cancel, m_results, m_selectAll})
        control->setEnabled(false);
    // The shown ticks are copied on the GUI thread. Rows already in the wanted state are skipped,
    // so unticking touches only ticked rows.
    std::vector<char> shown(static_cast<size_t>(m_model->rowCount({})));
    for (size_t row = 0; row < shown.size(); ++row) shown[row] = m_model->Ticked(static_cast<int>(row));
    m_control.Rearm();
    m_worker = std::thread([this, tick, shown = std::move(shown)] {
        const std::vector<SearchHit>& hits = m_model->Hits();
        WithMemoryGuard([&] {
            for (size_t row = 0; row < shown.size(); ++row) {
                // When SafePoint returns false the loop ends early; rows already changed stay
                // changed.
                if (!m_control.SafePoint()) break;
                // Maps row to slot the same way Slot does: with 5 hits, row 0 is hits[4].
                if (bool(shown[row]) != tick) ApplyTick(m_tree, hits[hits.size() - 1 - row], tick);
            }
        });
        m_workerDone = true;
    });
    m_poll->start();
}

// Store ticks may have changed for many rows, so the model rereads them all and the host refreshes
// its own view.
void FILE_SEARCH::FinishSelecting() {
    if (m_worker.joinable()) m_worker.join();
    m_selecting = false;
    m_poll->stop();
    m_wait->hide();
    for (QWidget* control : std::initializer_list<QWidget*>{m_start, m_cancel, m_results, m_selectAll})
        control->setEnabled(true);
    m_model->RefreshTicks();
    if (m_host.ticksChanged) m_host.ticksChanged();
}

void FILE_SEARCH::Open(int row) {
    // Rows out of range, and any open while selecting, are ignored.
    if (row < 0 || row >= m_model->rowCount({}) || m_selecting) return;
    SearchHit hit = m_model->Hit(row);
    if (!hit.folder) {
        // A file opens by its store index, and the dialog stays open.
        if (m_host.openFile) m_host.openFile(hit.index);
        return;
    }
    // Opening a folder leaves the dialog: any running work is stopped first, the host shows the
    // node, and accept closes the dialog.
    StopWork();
    if (m_host.openFolder) m_host.openFolder(hit.node);
    accept();
}

bool FILE_SEARCH::AskToStop(const char* question) {
    // The worker is paused while the question is open; No lets it go on from where it stood.
    m_control.SetPaused(true);
    bool stop = AskQuestion(question);
    if (stop) StopWork();
    else m_control.SetPaused(false);
    return stop;
}

// Tells the worker to leave, waits for it (it leaves at its next item) and
// finishes its work as its end would: what it did so far stays.
void FILE_SEARCH::StopWork() {
    // Cancel before join, so the join waits only until the worker's next check; the join in
    // FinishSearch or FinishSelecting then finds nothing left to join.
    m_control.Cancel();
    if (m_worker.joinable()) m_worker.join();
    if (m_searching) FinishSearch();
    else if (m_selecting) FinishSelecting();
}

void FILE_SEARCH::reject() {
    // While work runs, closing asks instead; a Yes stops the work but leaves the dialog open.
    if (!Busy()) QDialog::reject();
    else AskToStop("Are you sure you want to stop this process");
}
