/*
 * Runs the dialogs of a saving run in order. SavingPath checks the destination folder, creating it
 * if needed. Outside Raw Recovery its OK button then runs FileSize modally to count the selection,
 * asks about free space, hides itself and runs SavingDlg modally to save. FileSize and SavingDlg
 * each start a worker thread and poll the shared theSavingRun with a QTimer, accepting once the
 * worker sets m_done. Stop, Escape and the close box all go through a confirmation question, and
 * destroying either dialog stops and joins its worker.
 */
#include "saving/saving_dialogs.h"

#include "app/prompt.h"
#include "app/recovery_job.h"
#include "app/report.h"
#include "found/found_item_store.h"
#include "platform/folders.h"
#include "platform/free_space.h"
#include "saving/saving_run.h"
#include "sectors/sector_source.h"
#include "saving/settings_dialog.h"
#include "widgets/button_text.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <ctime>

namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }

// The accessible name drops the mnemonic '&' and any "...", so "&Browse..." is read as "Browse".
QPushButton* Button(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setAccessibleName(QString(text).remove('&').remove("...").trimmed());
    return button;
}

}  // namespace

// ----- destination -----

SavingPath::SavingPath(QWidget* parent) : SavingPath(nullptr, parent) {}

SavingPath::SavingPath(FolderTree& tree, QWidget* parent) : SavingPath(&tree, parent) {}

// Both public constructors end here; m_tree is null for Raw Recovery. Resetting theSavingRun here
// starts each run with zero counts, no problems, an empty destination and a rearmed control, so a
// cancelled dialog leaves the destination empty.
SavingPath::SavingPath(FolderTree* tree, QWidget* parent) : QDialog(parent), m_tree(tree) {
    setWindowTitle(tr("Saving File(s) & Folders(s)"));
    theSavingRun.Reset();
    auto* label = new QLabel(tr("Select Saving Path :"), this);
    m_path = new QLineEdit(this);
    // The same 260-character cap is applied again in OnOk, because setText from Browse is not held
    // to setMaxLength.
    m_path->setMaxLength(260);
    m_path->setMinimumWidth(380);
    m_path->setAccessibleName(tr("Select Saving Path"));
    label->setBuddy(m_path);
    QPushButton* browse = Button(tr("&Browse..."), this);
    connect(browse, &QPushButton::clicked, this, [this] {
        QString folder = QFileDialog::getExistingDirectory(this, QString());
        if (!folder.isEmpty()) m_path->setText(folder);
    });
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(m_path, 1);
    row->addWidget(browse);
    auto* note = new QLabel(tr("Note : It is advisable to Save Data on a Drive other then the Source."), this);
    QPushButton* ok = Button(tr("&OK"), this);
    QPushButton* cancel = Button(tr("&Cancel"), this);
    QPushButton* settings = Button(tr("&Settings..."), this);
    // Raw Recovery has no filter settings to offer, so the button is disabled in that mode.
    settings->setEnabled(theJob.jobMode != kJobRawChosen);
    connect(settings, &QPushButton::clicked, this, [this] { OpenSavingOptions(this); });
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &SavingPath::OnOk);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(settings);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 14);
    layout->addLayout(row);
    layout->addWidget(note);
    layout->addSpacing(10);
    layout->addLayout(buttons);
}

void SavingPath::paintEvent(QPaintEvent* event) {
    m_background.Paint(this);
    QDialog::paintEvent(event);
}

void SavingPath::OnOk() {
    std::string path = m_path->text().left(260).toStdString();
    // A path that does not exist is created, with its missing parents, and then checked again. An
    // empty path, or one that cannot be made into a folder, keeps the dialog open.
    if (path.empty() || (!platform::FolderExists(path) && !platform::CreateFolderPath(path)) ||
        !platform::FolderExists(path)) {
        ShowMessage("Not a valid Destination. Please specify destination.");
        return;
    }
    // In Raw Recovery m_tree is null, so only the destination is recorded and no counting or
    // saving starts here.
    if (theJob.jobMode == kJobRawChosen) {
        theSavingRun.destination = path;
        accept();
        return;
    }
    {
        // The scope matters: FileSize's destructor joins the counting thread before selectedCount
        // and selectedBytes are read below.
        FileSize count(*m_tree, this);
        count.exec();
    }
    // With nothing counted the dialog still closes (accept), but no save runs.
    if (theSavingRun.selectedCount < 1) {
        ShowMessage("You have not selected any file/folder.");
        accept();
        return;
    }
    uint64_t free = platform::SpaceForPath(path).freeBytes;
    // The question is asked when the selection needs at least the free bytes. Answering No returns
    // with the dialog still open, so another path can be chosen.
    if (theSavingRun.selectedBytes >= free &&
        !AskQuestion(FreeSpaceQuestion(theSavingRun.selectedBytes)))
        return;
    theSavingRun.destination = path;
    // SavingDlg is parented to this dialog's parent, so this dialog is hidden rather than shown
    // behind the progress; accept below closes it after saving ends.
    hide();  // it closes when the next step does
    {
        SavingDlg progress(*m_tree, parentWidget());
        progress.exec();
    }
    accept();
}

// ----- size calculation -----

FileSize::FileSize(FolderTree& tree, QWidget* parent) : QDialog(parent), m_tree(tree) {
    setWindowTitle(Text(theJob.windowTitle));
    auto* text = new QLabel(tr("Calculating File Size. Please Wait..."), this);
    m_count = new QLabel(this);
    m_size = new QLabel(this);
    m_stopButton = Button(tr("&Stop"), this);
    connect(m_stopButton, &QPushButton::clicked, this, &FileSize::OnStop);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(tr("Total Files      :-"), this), 0, 0);
    grid->addWidget(m_count, 0, 1);
    grid->addWidget(new QLabel(tr("Total Size      :-"), this), 1, 0);
    grid->addWidget(m_size, 1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addLayout(grid);
    layout->addWidget(m_stopButton, 0, Qt::AlignRight);
    // The file system name is copied by value into the thread, so the worker never reads theJob
    // while the dialog runs.
    std::string fs = theJob.fileSystemName;
    // CountSelection watches m_stop. m_done is set only after it returns, and Poll uses that to
    // close the dialog.
    m_worker = std::thread([this, fs] {
        WithMemoryGuard([&] { CountSelection(m_tree, fs, m_stop); });
        m_done = true;
    });
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &FileSize::Poll);
    timer->start(50);
}

// m_stop makes the walk end at its next folder. The join must finish before the members go,
// because the worker captures this.
FileSize::~FileSize() {
    m_stop = true;
    if (m_worker.joinable()) m_worker.join();
}

// SavingSizeText ends in " size in", so cutting at " in" shows, for example, "12.500 MB size".
void FileSize::Poll() {
    m_count->setText(QString::number(theSavingRun.selectedCount));
    std::string size = SavingSizeText(theSavingRun.selectedBytes);
    m_size->setText(Text(size.substr(0, size.find(" in"))));
    if (m_done) accept();
}

// While counting runs, Escape and the close box go to OnStop. When the Stop button is disabled,
// its question is already showing, so the key is ignored.
void FileSize::reject() {
    if (m_done) QDialog::reject();
    else if (m_stopButton->isEnabled()) OnStop();
}

// Disabling the button first keeps reject from asking a second question. On Yes the counts reached
// so far stay in theSavingRun, and OnOk goes on with them.
void FileSize::OnStop() {
    m_stopButton->setEnabled(false);
    if (AskQuestion("Do you want to terminate this process")) {
        m_stop = true;
        accept();
        return;
    }
    m_stopButton->setEnabled(true);
}

// ----- progress -----

SavingDlg::SavingDlg(FolderTree& tree, QWidget* parent) : QDialog(parent), m_tree(tree) {
    setWindowTitle(Text(theJob.windowTitle));
    auto* note = new QLabel(tr("Selecting \"Hide Progress Details\" will improve performance. You may return to view "
                               "partition recovery progress details at any time by selecting \"Show Progress Details\""),
                            this);
    note->setWordWrap(true);
    // These six rows match, in order, the six Texts fields that Poll copies.
    const char* labels[6] = {"Time Elapsed        :- ", "Time Remaining :-",    "Size Required       :- ",
                             "Size Copied          :- ", "Last Name            :- ", "Directory Name     :- "};
    auto* grid = new QGridLayout;
    for (int i = 0; i < 6; ++i) {
        m_labels[i] = new QLabel(tr(labels[i]), this);
        m_values[i] = new QLabel(this);
        m_values[i]->setTextFormat(Qt::PlainText);
        // Each value label is described by its caption before the colon, for example "Time
        // Elapsed".
        m_values[i]->setAccessibleDescription(QString(labels[i]).section(':', 0, 0).trimmed());  // its name is the value
        grid->addWidget(m_labels[i], i, 0);
        grid->addWidget(m_values[i], i, 1);
    }
    grid->setColumnStretch(1, 1);
    m_current = new QProgressBar(this);
    m_overall = new QProgressBar(this);
    m_current->setAccessibleName(tr("Current Progress"));
    m_overall->setAccessibleName(tr("Overall Progress"));
    m_pause = Button(tr("&Pause"), this);
    QPushButton* stop = Button(tr("&Stop"), this);
    QPushButton* skip = Button(tr("S&kip"), this);
    m_details = Button(tr("Hide Progress Details"), this);
    QPushButton* settings = Button(tr("Settings"), this);
    settings->setEnabled(false);
    connect(m_pause, &QPushButton::clicked, this, &SavingDlg::OnPause);
    connect(stop, &QPushButton::clicked, this, &SavingDlg::OnStop);
    // Only a flag is set. The worker reads skipCurrent while it writes the current file.
    connect(skip, &QPushButton::clicked, this, [] { theSavingRun.skipCurrent = true; });
    connect(m_details, &QPushButton::clicked, this, &SavingDlg::OnDetails);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_details);
    buttons->addWidget(settings);
    buttons->addStretch(1);
    for (QPushButton* b : {m_pause, stop, skip}) buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addLayout(grid);
    layout->addWidget(new QLabel(tr("Current Progress"), this));
    layout->addWidget(m_current);
    layout->addWidget(new QLabel(tr("Overall Progress"), this));
    layout->addWidget(m_overall);
    layout->addLayout(buttons);
    resize(560, 380);

    // These flags may remain from an earlier run, so they are cleared before the worker starts.
    theSavingRun.skipCurrent = false;
    theSavingRun.skipAllWriteErrors = false;
    theSavingRun.abort = false;
    WriteSavingHeader();
    std::string fs = theJob.fileSystemName;
    // The worker opens its own SectorSource on the job's medium and saves the whole selection.
    // ClaimResult lets exactly one of the worker and OnStop write the report and the final
    // message. When Stop has claimed it, the worker returns without reporting.
    m_worker = std::thread([this, fs] {
        WithMemoryGuard([&] {
            SectorSource source(JobMedium());
            SaveSelection(source, m_tree, fs);
            if (!theSavingRun.control.ClaimResult()) return;  // stopped: Stop reports
            WriteSavingReport();
            std::string result = SavingResult();
            // Passing true makes ShowMessage return whether the user asked to view the report.
            bool view = ShowMessage(result, true);
            AppendReportLine(kRecoveryHistory, result);
            if (view) ViewReport(kRecoveryHistory);
        });
        m_done = true;
    });
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &SavingDlg::Poll);
    m_timer->start(100);
}

SavingDlg::~SavingDlg() {
    StopWorker();
}

// Order matters. abort and control.Cancel make the walk and the extraction return, and cancelling
// worker questions answers any question the worker is waiting on; otherwise join could wait
// forever. Questions are enabled again afterwards for later use.
void SavingDlg::StopWorker() {
    if (!m_worker.joinable()) return;
    theSavingRun.abort = true;
    CurrentPrompt().SetWorkerQuestionsCancelled(true);
    theSavingRun.control.Cancel();
    m_worker.join();
    CurrentPrompt().SetWorkerQuestionsCancelled(false);
}

// Shown returns a copy taken under the run's mutex, because the worker updates the texts at the
// same time. Progress bars are read directly.
void SavingDlg::Poll() {
    if (!theSavingRun.detailsHidden) {
        SavingRun::Texts t = theSavingRun.Shown();
        const std::string* values[6] = {&t.timeElapsed, &t.timeRemaining, &t.sizeRequired, &t.sizeCopied, &t.lastName,
                                        &t.directoryName};
        for (int i = 0; i < 6; ++i) m_values[i]->setText(Text(*values[i]));
    }
    m_current->setValue(theSavingRun.currentPercent);
    m_overall->setValue(theSavingRun.overallPercent);
    if (m_done) accept();
}

// Time spent paused is added to pausedSeconds, so the elapsed time leaves it out. For example,
// pausing at second 100 and resuming at 130 adds 30.
void SavingDlg::OnPause() {
    bool pause = !theSavingRun.control.Paused();
    theSavingRun.control.SetPaused(pause);
    int64_t now = static_cast<int64_t>(std::time(nullptr));
    if (pause) m_pausedAt = now;
    else theSavingRun.pausedSeconds += now - m_pausedAt;
    SetButtonText(m_pause, pause ? tr("&Resume") : tr("&Pause"));
}

// The worker is paused while the question is up. On No it resumes only if it was running before,
// so a run the user had paused stays paused.
void SavingDlg::OnStop() {
    bool wasPaused = theSavingRun.control.Paused();
    theSavingRun.control.SetPaused(true);
    if (!AskQuestion("Are you sure you want to stop this process")) {
        if (!wasPaused) theSavingRun.control.SetPaused(false);
        return;
    }
    if (!theSavingRun.control.ClaimResult()) {
        // The run ended while the question was up: its own result stands.
        theSavingRun.control.SetPaused(false);
        return;
    }
    // The worker is joined before the report is written, so no more writes or progress changes
    // happen. The timer is stopped so Poll cannot accept a second time.
    StopWorker();
    m_timer->stop();
    WriteSavingReport();
    bool view = ShowMessage("Saving aborted.", true);
    AppendReportLine(kRecoveryHistory, "Saving aborted.");
    if (view) ViewReport(kRecoveryHistory);
    accept();
}

void SavingDlg::paintEvent(QPaintEvent* event) {
    m_background.Paint(this);
    QDialog::paintEvent(event);
}

// While the run is active, Escape and the close box ask the Stop question; once it is done they
// close normally.
void SavingDlg::reject() {
    if (m_done) QDialog::reject();
    else OnStop();
}

// The caption and value rows are hidden together. While details are hidden, UpdateSavingProgress
// stops refreshing the texts.
void SavingDlg::OnDetails() {
    bool hide = !theSavingRun.detailsHidden;
    theSavingRun.detailsHidden = hide;
    for (int i = 0; i < 6; ++i) {
        m_labels[i]->setVisible(!hide);
        m_values[i]->setVisible(!hide);
    }
    SetButtonText(m_details, hide ? tr("Show Progress Details") : tr("Hide Progress Details"));
}
