/*
 * Step 3's dialog, which starts a chosen worker on its own ScanProgress and mirrors that worker's
 * progress. The constructor builds the rows, picks the worker through ChooseWorker and starts it.
 * A 100 ms poll timer (Refresh) copies the snapshot, status and bar into the widgets; a 1 s timer
 * advances the elapsed clock; a 2 s marquee timer moves the bar when the worker knows no total.
 * The worker's repaint queues CheckTransitions onto the dialog's thread, and that call closes
 * toward Step 4, Step 2(c) or raw recovery. Pause, Stop, Back, close and Exit pause the worker
 * through SetPaused while they ask; m_closing stops any second transition once one has begun.
 */
#include "found/search_progress_dialog.h"

#include "app/prompt.h"
#include "app/recovery_job.h"
#include "found/file_display_dialog.h"
#include "widgets/button_text.h"
#include "widgets/picture_button.h"
#include "wizard/menu_bar.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <chrono>

namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }

// The default clock when the caller passes no nowMs: milliseconds of the steady clock.
int64_t SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Indexes into m_labels and m_values, in the grid's row order.
enum Row { kTime, kValue, kFolders, kFiles, kName };

}  // namespace

SearchProgress::SearchProgress(QWidget* parent, std::function<int64_t()> nowMs)
    : StepDialog("\\step3.bmp", {}, parent), m_clock(nowMs ? nowMs : SteadyMs) {
    setWindowTitle(Text(theJob.windowTitle));
    theJob.activeStep = 4;
    MenuBar()->GrayAllBut({kCmdExit, kCmdClearRecoveryHistory, kCmdHelp, kCmdAboutUs});
    NextButton()->hide();
    HelpButton()->setEnabled(false);
    theStore.totalSize = 0;
    theStore.indexBlockHitCount = 0;
    // When Step 2 loaded a log (theJob.logLoaded), the store's current file system is left as the
    // log set it; otherwise the scan starts from the first one.
    if (!theJob.logLoaded) theStore.currentFileSystem = 0;
    m_choice = ChooseWorker();

    auto* wait = new QLabel(tr("Please wait while Vornix recovers your partition"), this);
    QFont bold = wait->font();
    bold.setBold(true);
    wait->setFont(bold);
    auto* hint = new QLabel(tr("Selecting \"Hide Progress Details\" will improve performance. You may return to view "
                               "partition recovery progress details at any time by selecting \"Show Progress Details\""),
                            this);
    hint->setWordWrap(true);
    auto* mode = new QLabel(Text(m_choice.modeText), this);
    mode->setWordWrap(true);
    mode->setObjectName("modeText");

    const QString labels[5] = {"Time Elapsed          :-", Text(m_choice.valueLabel), Text(m_choice.foldersLabel),
                               "Files Found              :-", "Last Name               :-"};
    auto* grid = new QGridLayout;
    for (int i = 0; i < 5; ++i) {
        m_labels[i] = new QLabel(labels[i], this);
        m_values[i] = new QLabel(this);
        // The accessible description is the label's text before its colon, e.g. "Files Found" from
        // "Files Found              :-".
        m_values[i]->setAccessibleDescription(labels[i].section(':', 0, 0).trimmed());  // its name is the value
        m_values[i]->setObjectName(QString("value%1").arg(i));
        grid->addWidget(m_labels[i], i, 0);
        grid->addWidget(m_values[i], i, 1);
    }
    QFont nameFont("MS Sans Sarif", 12);  // a missing family falls back to the desktop's font
    m_values[kName]->setFont(nameFont);
    // Plain text, so a found name containing markup characters shows exactly as found.
    m_values[kName]->setTextFormat(Qt::PlainText);
    grid->setColumnStretch(1, 1);
    m_status = new QLabel(this);
    m_status->setObjectName("status");
    m_status->setVisible(!m_choice.statusHidden);
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 100);
    m_bar->setAccessibleName(tr("Progress"));
    if (m_choice.countsHidden)  // imaging: the Last Name row stays
        for (int row : {kFolders, kFiles}) {
            m_labels[row]->hide();
            m_values[row]->hide();
        }

    m_details = new QPushButton(tr("&Hide Progress Details"), this);
    m_pause = new QPushButton(tr("&Pause"), this);
    m_stop = new QPushButton(tr("&Stop"), this);
    for (QPushButton* b : {m_details, m_pause, m_stop}) b->setAccessibleName(b->text().remove('&'));
    connect(m_details, &QPushButton::clicked, this, &SearchProgress::OnDetails);
    connect(m_pause, &QPushButton::clicked, this, &SearchProgress::OnPause);
    connect(m_stop, &QPushButton::clicked, this, &SearchProgress::OnStop);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_details);
    buttons->addStretch(1);
    buttons->addWidget(m_pause);
    buttons->addWidget(m_stop);

    Content()->addWidget(wait);
    Content()->addWidget(hint);
    Content()->addWidget(mode);
    Content()->addSpacing(8);
    Content()->addLayout(grid);
    Content()->addWidget(m_status);
    Content()->addWidget(m_bar);
    Content()->addStretch(1);
    Content()->addLayout(buttons);

    m_elapsedTimer = new QTimer(this);
    m_marqueeTimer = new QTimer(this);
    m_pollTimer = new QTimer(this);
    connect(m_elapsedTimer, &QTimer::timeout, this, &SearchProgress::OnElapsedTimer);
    connect(m_marqueeTimer, &QTimer::timeout, this, &SearchProgress::OnMarqueeTimer);
    connect(m_pollTimer, &QTimer::timeout, this, &SearchProgress::Refresh);
    runStep4 = [this] {
        FileDisplay step(this);
        step.exec();
        return step.ExhaustiveRequested();
    };
    // The worker calls repaint on its own thread; the queued invocation runs CheckTransitions on
    // the dialog's thread, where the widgets may be touched.
    m_progress.repaint = [this] { QMetaObject::invokeMethod(this, [this] { CheckTransitions(); }, Qt::QueuedConnection); };
    StartWorker();
}

// The runner is cancelled in the body, before the members it was given (m_progress among them) are
// destroyed.
SearchProgress::~SearchProgress() { m_runner.Cancel(); }

void SearchProgress::StartWorker() {
    m_clock.Start();
    m_values[kTime]->setText(Text(m_clock.Text()));
    m_elapsedTimer->start(1000);
    if (!WorkerAvailable(m_choice.kind)) return;  // the dialog waits for Back, its clock running
    m_pollTimer->start(100);
    m_runner.Start(m_choice.kind, theStore, m_progress);
}

QString SearchProgress::ElapsedText() const { return m_values[kTime]->text(); }

void SearchProgress::OnElapsedTimer() {
    m_clock.Tick();
    m_values[kTime]->setText(Text(m_clock.Text()));
    m_progress.SetElapsed(m_clock.Text());
}

void SearchProgress::OnMarqueeTimer() {
    // The marquee steps 1 to 100 and wraps: at 100, 100 % 100 + 1 gives 1.
    m_marquee = m_marquee % 100 + 1;
    m_bar->setValue(m_marquee);
}

// The worker's values, status and progress bar, as it last published them.
// The quick scan found nothing: the exhaustive scan runs on, timed afresh.
void SearchProgress::TakeHandOver() {
    // The exchange takes the flag once, so one handover from the worker is acted on once.
    // NtfsQuick becomes NtfsExhaustive; any other kind becomes FatExhaustive.
    if (!m_progress.handedOver.exchange(false)) return;
    m_marqueeTimer->stop();
    m_choice.kind = m_choice.kind == WorkerKind::NtfsQuick ? WorkerKind::NtfsExhaustive : WorkerKind::FatExhaustive;
    m_status->setVisible(true);  // the exhaustive scan tells its phases
    theJob.exhaustiveScan = 1;
    // The clock restarts from zero, so the exhaustive scan shows its own elapsed time.
    m_clock.Start();
    m_elapsedTimer->start(1000);
}

void SearchProgress::Refresh() {
    TakeHandOver();
    // Held by Pause, or by the Stop or Back question: the marquee rests.
    if (m_progress.marqueeWanted && !m_marqueeTimer->isActive() && !m_progress.Paused())
        m_marqueeTimer->start(2000);
    ScanProgress::Values v = m_progress.Snapshot();
    // The value row's label changes only when the worker has set a caption.
    if (!v.valueCaption.empty()) m_labels[kValue]->setText(Text(v.valueCaption));
    // While the values are hidden, the labels keep their last text; showing details again brings
    // the current snapshot on the next poll.
    if (!v.hidden && !m_progress.detailsHidden) {
        m_values[kValue]->setText(Text(v.value));
        m_values[kFolders]->setText(Text(v.folders));
        m_values[kFiles]->setText(Text(v.files));
        m_values[kName]->setText(Text(v.lastName));
    }
    m_status->setText(Text(m_progress.Status()));
    // The bar follows progressValue only without a marquee; otherwise OnMarqueeTimer owns it.
    if (!m_progress.marqueeWanted) m_bar->setValue(m_progress.progressValue);
    // Checking here as well means an end flag is seen within one poll even if its repaint was
    // missed.
    CheckTransitions();
}

void SearchProgress::Hold(bool elapsed, bool marquee) {
    // Pauses the worker; each timer is stopped only when the caller asks for it.
    m_progress.SetPaused(true);
    if (elapsed) m_elapsedTimer->stop();
    if (marquee) m_marqueeTimer->stop();
}

void SearchProgress::Rearm(int elapsedMs, bool marquee) {
    m_elapsedTimer->start(elapsedMs);
    if (marquee && m_progress.marqueeWanted) m_marqueeTimer->start(2000);
}

void SearchProgress::OnPause() {
    bool quick = IsQuickScan(m_choice.kind);
    if (!m_paused) {
        m_paused = true;
        SetButtonText(m_pause, tr("&Resume"));
        m_stop->setEnabled(false);
        // During an exhaustive scan the elapsed timer keeps running while the clock is paused; the
        // marquee is held only for a quick scan. Stop is disabled so that no stop question can
        // open over a pause.
        Hold(!Exhaustive(), quick);
        m_clock.Pause();
        return;
    }
    m_paused = false;
    SetButtonText(m_pause, tr("&Pause"));
    m_stop->setEnabled(true);
    m_progress.SetPaused(false);
    m_clock.Resume();
    if (!Exhaustive()) Rearm(2000, quick);
}

// The time the question stays open counts as elapsed time: only a pause is
// taken off the clock.
void SearchProgress::OnStop() {
    bool quick = IsQuickScan(m_choice.kind);
    Hold(!Exhaustive(), quick);
    // Other kinds are released after a yes, and CheckTransitions leaves only once their worker
    // sets an end flag, because stopRequested alone goes to Step 4 only for a quick scan.
    if (AskQuestion("Are you sure you want to stop this process")) {
        m_progress.stopRequested = true;
        // A quick scan stays held; the dialog goes on to Step 4 with what was found.
        if (!quick) m_progress.SetPaused(false);
        CheckTransitions();
        return;
    }
    m_progress.SetPaused(false);
    if (!Exhaustive()) Rearm(2000, quick);
}

void SearchProgress::OnDetails() {
    bool hide = !m_progress.detailsHidden;
    // detailsHidden and hidePending are set together; ShowScanProgress takes hidePending once to
    // publish the hidden state.
    m_progress.detailsHidden = hide;
    m_progress.hidePending = hide;
    for (int i = 0; i < 5; ++i) {
        bool countRow = i == kFolders || i == kFiles;
        // Count rows stay hidden whenever the choice hides counts, even with details shown.
        bool shown = !hide && !(countRow && m_choice.countsHidden);
        m_labels[i]->setVisible(shown);
        m_values[i]->setVisible(shown);
    }
    if (hide) m_elapsedTimer->stop();
    else m_elapsedTimer->start(1000);
    SetButtonText(m_details, hide ? tr("&Show Progress Details") : tr("&Hide Progress Details"));
}

void SearchProgress::CheckTransitions() {
    // Queued repaints and polls can still arrive after a transition has begun; m_closing makes
    // them do nothing.
    if (m_closing) return;
    TakeHandOver();
    // Runs once: the elapsed timer is stopped before Refresh calls back into CheckTransitions, so
    // the nested call skips this block.
    if (m_progress.ended && m_elapsedTimer->isActive()) {
        // The result is being told: the time stands, the last values show.
        OnElapsedTimer();
        m_elapsedTimer->stop();
        m_marqueeTimer->stop();
        Refresh();
    }
    // This is checked before the finished flags, so a close request wins if several are set.
    if (m_progress.closeRequested) {
        // Raw Recovery has said how it ended: back to its Step 2(b).
        m_closing = true;
        m_elapsedTimer->stop();
        m_marqueeTimer->stop();
        m_pollTimer->stop();
        m_runner.Cancel();
        accept();
        return;
    }
    if (m_progress.finishedToStep2c) {
        // The search is done: its caller, Step 2(a), shows Step 2(c).
        m_closing = true;
        m_elapsedTimer->stop();
        m_pollTimer->stop();
        OnElapsedTimer();
        // The summary gets the final time, after one last tick.
        WriteSearchSummary(m_clock.Text(), theStore);
        m_runner.Cancel();
        accept();
        return;
    }
    bool quick = IsQuickScan(m_choice.kind);
    // Step 4 follows a quick scan that was stopped, by Stop or by EndQuickScan, or any worker that
    // finished to Step 4.
    bool toStep4 = (m_progress.stopRequested && quick) || m_progress.finishedToStep4;
    if (!toStep4) return;
    m_closing = true;
    m_elapsedTimer->stop();
    m_marqueeTimer->stop();
    m_pollTimer->stop();
    OnElapsedTimer();
    WriteStep3Summary(m_clock.Text(), theStore);
    hide();  // it closes when the next step does
    // Step 4 runs modally from here; whether it asked for an exhaustive scan is kept in m_rerun.
    m_rerun = runStep4();
    m_runner.Cancel();
    m_progress.stopRequested = false;
    m_progress.finishedToStep4 = false;
    accept();
}

bool SearchProgress::GoBack() {
    // The user's own pause is remembered, so a "no" answer does not resume a scan the user had
    // paused.
    bool wasPaused = m_paused;
    m_progress.SetPaused(true);
    if (!Exhaustive()) m_marqueeTimer->stop();
    if (!AskQuestion("Are you sure you want to go back to Step 2")) {
        if (!Exhaustive() && m_progress.marqueeWanted) m_marqueeTimer->start(2000);
        if (!wasPaused) m_progress.SetPaused(false);
        return false;
    }
    m_closing = true;
    m_runner.Cancel();
    // The scan of a file system a search found keeps the search's folders
    // (they are all it has), so that Step 2(c) can choose again.
    bool searchKept = theJob.lostFsSearch && theJob.lostFsSearchPasses == 1 && theJob.fileSystemName != "NTFS";
    if (searchKept) theStore.ClearFoundFiles();
    else theStore.ClearFoundItems();
    theJob.exhaustiveScan = 0;
    // A loaded log is used up by going back; Step 2 has to load it again.
    theJob.logLoaded = 0;
    return true;
}

// Clear Recovery History, Help and About Us as everywhere; Exit asks with
// the scan paused, and leaves after the worker.
void SearchProgress::OnCommand(int command) {
    if (command != kCmdExit) {
        HandleStep1Command(command, this);
        return;
    }
    bool wasPaused = m_paused;
    m_progress.SetPaused(true);
    if (AskQuestion("Are you sure you want to exit")) {
        m_closing = true;
        m_runner.Cancel();
        ExitProgram();
        return;
    }
    if (!wasPaused) m_progress.SetPaused(false);
}

void SearchProgress::OnBack() {
    if (GoBack()) StepDialog::reject();
}

void SearchProgress::closeEvent(QCloseEvent* event) {
    // Closing the window asks the Back question unless a transition is already closing the dialog.
    if (m_closing || GoBack()) event->accept();
    else event->ignore();
}

void SearchProgress::reject() {
    // Escape and other rejects go through OnBack as well, so they ask first; once closing, they
    // close directly.
    if (m_closing) StepDialog::reject();
    else OnBack();
}
