/*
 * Turns the global job state (theJob) into a choice of worker and its display texts, and runs that
 * worker on one thread. ChooseWorker picks the kind and labels, and WorkerAvailable gates it.
 * ScanRunner::Start then maps the kind to a worker function, with log-replaying variants when a
 * scan log was loaded, and runs it with a shared SectorSource, the FoundItemStore and the
 * ScanProgress. The search pass count in theJob is advanced on the NTFS path by ChooseWorker and
 * on the FAT path by Start. ElapsedClock times the step, and the summary writers append its
 * results to the Activity Report.
 */
#include "found/scan_choice.h"

#include "app/prompt.h"
#include "app/recovery_job.h"
#include "app/report.h"
#include "fat/fat_exhaustive_scan.h"
#include "fat/fat_quick_scan.h"
#include "fat/fat_volume.h"
#include "fat/lost_fat_search.h"
#include "found/scan_log.h"
#include "ntfs/ntfs_exhaustive_scan.h"
#include "ntfs/ntfs_quick_scan.h"
#include "ntfs/ntfs_record.h"
#include "partitions/lost_file_systems.h"
#include "imaging/imaging_worker.h"
#include "raw/raw_search.h"
#include "sectors/sector_source.h"

#include <cstdio>
#include <memory>

namespace {

// Mode text shown on the first pass of a lost-file-system search. kScanText below is shown for
// every other scan.
const char kSearchText[] =
    "Vornix is  now  searching  for lost partitions/ file systems. After finishing  it   will   list  you   the  "
    "lost partitions/ file systems.  Click  Next and proceed to Step 2C.";
const char kScanText[] = "Vornix is now searching for files and folders. After finishing it will switch on to Step 4.";

// A search may only be on pass 0 (the search itself) or pass 1 (the transfer of the chosen file
// system). For example, passes 2 returns the default choice with kind None. ScanRunner::Start
// tells pass 1 apart from pass 0; this function does not.
WorkerChoice FatChoice(bool search, bool exhaustive, bool fromLog, int passes) {
    WorkerChoice c;
    if (search && passes != 0 && passes != 1) return c;
    if (search) {
        c.kind = WorkerKind::FatLostSearch;
        // Replaying a log shows the running total size, while reading the disk shows the current
        // sector.
        c.valueLabel = fromLog ? "Total Size              :-" : "Current Sector         :-";
    } else if (exhaustive) {
        c.kind = WorkerKind::FatExhaustive;
        c.valueLabel = fromLog ? "Total Size              :-" : "Current Sector         :-";
    } else {
        c.kind = WorkerKind::FatQuick;
        c.valueLabel = fromLog ? "Total Size              :-" : "Total Size                :-";
        // Only the quick scan hides the status line.
        c.statusHidden = true;
    }
    return c;
}

// Pass 1 of a search becomes the transfer, whose value label stays empty. Pass 0, or any later
// pass, or an exhaustive scan runs the exhaustive scan.
WorkerChoice NtfsChoice(bool search, bool exhaustive, bool fromLog, int passes) {
    WorkerChoice c;
    if (search && passes == 1) {
        c.kind = WorkerKind::NtfsTransfer;
    } else if (search || exhaustive) {
        c.kind = WorkerKind::NtfsExhaustive;
        c.valueLabel = fromLog ? "Total Size                 :-" : "Current Sector         :-";
        // The pass count is advanced here rather than in Start, so the next ChooseWorker of the
        // same search sees pass 1 and picks NtfsTransfer. Each call made during a search advances
        // it again.
        if (search) ++theJob.lostFsSearchPasses;
    } else {
        c.kind = WorkerKind::NtfsQuick;
        c.valueLabel = "Total Size                :-";
        c.statusHidden = true;
    }
    return c;
}

// The workers of a job whose scan comes from a log: the log's body instead
// of the disk, then the end the scan would have signalled (a quick scan's
// stop, the search's Step 2(c), Step 4).
ScanEnd RunLoggedQuickScan(SectorSource&, FoundItemStore& store, ScanProgress& progress) {
    LoadScanLogBody(store, progress);
    // A cancel during loading returns before any end flag is raised, so neither a stop nor a step
    // change is signalled.
    if (progress.Cancelled()) return ScanEnd::Cancelled;
    // Returns Found rather than NothingFound, so ScanRunner never hands a logged quick scan over
    // to the exhaustive scan.
    progress.stopRequested = true;
    progress.Repaint();
    return ScanEnd::Found;
}

ScanEnd RunLoggedScan(SectorSource&, FoundItemStore& store, ScanProgress& progress) {
    LoadScanLogBody(store, progress);
    if (progress.Cancelled()) return ScanEnd::Cancelled;
    (theJob.lostFsSearch ? progress.finishedToStep2c : progress.finishedToStep4) = true;
    progress.Repaint();
    return ScanEnd::Found;
}

// The file system chosen in Step 2(c) of a logged search: its hits become
// its folders; the log held what a scan of them would find.
ScanEnd RunLoggedTransfer(SectorSource&, FoundItemStore& store, ScanProgress& progress) {
    theJob.logLoaded = 0;  // the log is used up: a later choice scans the disk
    // The hits were loaded from the log in the earlier pass, so nothing is read from the disk
    // here.
    store.TransferHits(store.currentFileSystem, theJob.fileSystemName, progress);
    progress.finishedToStep4 = true;
    progress.Repaint();
    return ScanEnd::Found;
}

// Where the NTFS volume's records lie: the quick scan reads them, and the
// saving finds a file's record through it.
void BuildExtentTable(SectorSource& source) {
    // workerGeometry comes from the job's geometry, or from the log header when a log was loaded
    // (Start copies it only in the first case).
    const VolumeGeometry& g = theJob.workerGeometry;
    WithMemoryGuard([&] { BuildMftExtentTable(source, g.cluster0Sector, g.mftSector, g.sectorsPerCluster); });
}

}  // namespace

// Raw modes are checked first, then imaging, then the file system name. A name that is neither FAT
// nor NTFS returns the default choice: kind None and empty texts.
WorkerChoice ChooseWorker() {
    WorkerChoice c;
    if (theJob.jobMode == kJobRaw || theJob.jobMode == kJobRawChosen) {
        c.kind = WorkerKind::RawSearch;
        c.modeText = "Vornix  is   now searching for selected extensions and   saving the same.  ";
        c.valueLabel = "Current Sector         :-";
        c.foldersLabel = "Bytes Recovered    :-";
        return c;
    }
    if (theJob.imagingJob) {
        c.kind = WorkerKind::Imaging;
        c.modeText =
            "Vornix is now making the image   file of   your selected disk / partition.  After  finishing go back to "
            "Desktop Recovery and recover the image file by Select Image option. ";
        c.valueLabel = "Current Sector         :-";
        c.countsHidden = true;
        c.statusHidden = theJob.imagingToDisk != 0;  // an image set's rescue tells its passes, bytes and rate
        return c;
    }
    bool search = theJob.lostFsSearch, exhaustive = theJob.exhaustiveScan, fromLog = theJob.logLoaded;
    int passes = theJob.lostFsSearchPasses;
    // The pass count was copied at 180, before NtfsChoice may advance theJob's count. So
    // firstSearch reflects the pass being started: a new NTFS search with passes 0 still shows the
    // search text.
    bool firstSearch = search && passes == 0;
    if (IsFatName(theJob.fileSystemName)) c = FatChoice(search, exhaustive, fromLog, passes);
    else if (theJob.fileSystemName == "NTFS") c = NtfsChoice(search, exhaustive, fromLog, passes);
    else return c;
    c.modeText = firstSearch ? kSearchText : kScanText;
    // Step 2(b)'s banner on the first search pass, Step 3's banner otherwise.
    c.banner = firstSearch ? "\\step2b.bmp" : "\\step3.bmp";
    return c;
}

bool WorkerAvailable(WorkerKind kind) {
    // Every kind except None counts as available.
    return kind == WorkerKind::RawSearch || kind == WorkerKind::Imaging || kind == WorkerKind::FatQuick || kind == WorkerKind::FatExhaustive || kind == WorkerKind::FatLostSearch ||
           kind == WorkerKind::NtfsQuick || kind == WorkerKind::NtfsExhaustive || kind == WorkerKind::NtfsTransfer;
}

bool IsQuickScan(WorkerKind kind) { return kind == WorkerKind::FatQuick || kind == WorkerKind::NtfsQuick; }

// Times come from the injected millisecond source, so the clock can be driven by a fake in tests.
void ElapsedClock::Start() {
    m_start = m_now();
    m_paused = 0;
    m_holding = false;
    m_hours = m_minutes = m_seconds = 0;
}

void ElapsedClock::Pause() {
    m_pauseTick = m_now();
    m_holding = true;
}

void ElapsedClock::Resume() {
    // The held span is added to m_paused, and Tick subtracts it from the elapsed time.
    m_paused += m_now() - m_pauseTick;
    m_holding = false;
}

void ElapsedClock::Tick() {
    // While paused the clock stands at the pause, whatever ticks meanwhile.
    int64_t now = m_holding ? m_pauseTick : m_now();
    // Example: start 1000, paused 500, now 46500 gives (46500 - 1000 - 500) / 1000 = 45 seconds.
    m_seconds = static_cast<int>((now - m_start - m_paused) / 1000);
    // A rollover happens only when a tick sees more than 59 seconds. The start moves to this tick
    // and the pause total is cleared, so the next minute is measured afresh from here.
    if (m_seconds > 59) {
        m_start = now;
        m_paused = 0;
        m_seconds -= 60;
        ++m_minutes;
        // Example: 59 minutes plus a rollover gives 60, which becomes hour +1 and minute 0.
        if (m_minutes >= 60) {
            ++m_hours;
            m_minutes -= 60;
        }
    }
}

std::string ElapsedClock::Text() const {
    char text[48];
    // No zero padding: 1 hour, 5 minutes and 9 seconds reads "1 : 5 : 9".
    std::snprintf(text, sizeof text, "%d : %d : %d", m_hours, m_minutes, m_seconds);
    return text;
}

void WriteStep3Summary(const std::string& elapsed, const FoundItemStore& store) {
    auto line = [](const std::string& text) { AppendReportLine(kActivityReport, text); };
    line("\r\n");
    line("Step 3 :");
    line("-------");
    // The mode note is appended only when the job is an exhaustive scan.
    line(std::string("Analysing Files/Directories Information : ") + (theJob.exhaustiveScan ? "Switching to Exhaustive Mode " : ""));
    line("Time Elapsed : " + elapsed);
    line("Total Size : " + FormatScanSize(store.totalSize));
    line("Directories Found : " + std::to_string(store.folderCount.load()));
    line("Files Found : " + std::to_string(store.fileCount.load()));
}

void WriteSearchSummary(const std::string& elapsed, const FoundItemStore& store) {
    // A search reports its raw directory and MFT file hits, not the folders and files of the
    // store.
    for (const std::string& text :
         {std::string("\r\n"), std::string("Step 2 (b) :"), std::string("-------"),
          std::string("Analysing Files/Directories Information : "), "Time Elapsed : " + elapsed,
          "Directories Found : " + std::to_string(store.directoryHits.size()),
          "Files Found : " + std::to_string(store.mftFileHits.size())})
        AppendReportLine(kActivityReport, text);
}

// Cancelling first keeps at most one worker thread. m_result stays Cancelled until the worker
// assigns a result, so a run that starts nothing or is cut short reads as cancelled.
void ScanRunner::Start(WorkerKind kind, FoundItemStore& store, ScanProgress& progress) {
    Cancel();
    if (!theJob.logLoaded) {
        theJob.workerGeometry = theJob.jobGeometry;
        theJob.workerGeometry.fileSystemName = theJob.fileSystemName;
    }
    m_progress = &progress;
    m_finished = false;
    m_result = ScanEnd::Cancelled;
    ScanEnd (*worker)(SectorSource&, FoundItemStore&, ScanProgress&) = nullptr;
    // The shared pointer is copied into the thread, so the source lives as long as the worker even
    // after Start returns.
    auto source = std::make_shared<SectorSource>(JobMedium());
    // Raw searches and imaging always read the disk, even with a log loaded.
    bool logged = theJob.logLoaded && kind != WorkerKind::RawSearch && kind != WorkerKind::Imaging;
    if (kind == WorkerKind::RawSearch) {
        worker = RunRawSearch;
    } else if (kind == WorkerKind::Imaging) {
        worker = RunImaging;
    } else if (kind == WorkerKind::FatLostSearch && theJob.lostFsSearchPasses == 1) {
        // Step 2(c) chose a file system: its folders, then their scan (none
        // when they came from a log).
        store.currentFileSystem = CandidateNumber(theJob.selectedLabel);
        worker = logged ? RunLoggedTransfer : RunLostFatTransfer;
    } else if (logged && kind != WorkerKind::NtfsTransfer) {
        // The log's body instead of the disk's structures.
        if (kind == WorkerKind::FatLostSearch) ++theJob.lostFsSearchPasses;
        worker = IsQuickScan(kind) ? RunLoggedQuickScan : RunLoggedScan;
        // A logged NTFS quick scan still builds the extent table, because saving finds each file's
        // record through it.
        if (kind == WorkerKind::NtfsQuick) BuildExtentTable(*source);
    } else if (kind == WorkerKind::FatQuick) {
        worker = RunFatQuickScan;
    } else if (kind == WorkerKind::FatExhaustive) {
        worker = RunFatExhaustiveScan;
    } else if (kind == WorkerKind::FatLostSearch) {
        ++theJob.lostFsSearchPasses;
        worker = RunLostFatSearch;
    } else if (kind == WorkerKind::NtfsQuick) {
        BuildExtentTable(*source);
        worker = RunNtfsQuickScan;
    } else if (kind == WorkerKind::NtfsExhaustive) {
        worker = RunNtfsExhaustiveScan;
    } else if (kind == WorkerKind::NtfsTransfer) {
        // NtfsTransfer reaches this branch whether or not a log is loaded, since the logged branch
        // above excludes it.
        store.currentFileSystem = CandidateNumber(theJob.selectedLabel);
        worker = RunNtfsTransfer;
    }
    // Kind None starts nothing: Running() stays false and Finished() never becomes true.
    if (!worker) return;
    // store and progress are captured by reference, so the caller must keep them alive until the
    // worker finishes or Cancel returns; the destructor calls Cancel.
    m_thread = std::thread([this, kind, worker, source, &store, &progress] {
        WithMemoryGuard([&] {
            m_result = worker(*source, store, progress);
            // Only a quick scan that found nothing hands over to the exhaustive scan.
            if (!IsQuickScan(kind) || m_result != ScanEnd::NothingFound) return;
            if (progress.stopRequested || progress.Cancelled()) return;  // the user's Stop or Back comes first
            // Nothing found: the exhaustive scan of the volume goes on from here.
            progress.marqueeWanted = false;
            progress.SetValueCaption("Current Sector         :-");
            progress.handedOver = true;
            m_result = (kind == WorkerKind::FatQuick ? RunFatExhaustiveScan : RunNtfsExhaustiveScan)(*source, store,
                                                                                                     progress);
        });
        // m_finished is set and notified under the mutex, so WaitFinished cannot check the
        // predicate and then miss the notification.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_finished = true;
        m_ended.notify_all();
    });
}

bool ScanRunner::WaitFinished(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // Returns true as soon as the worker has finished, or false if the timeout passes first.
    return m_ended.wait_for(lock, timeout, [this] { return m_finished.load(); });
}

void ScanRunner::Cancel() {
    // A finished thread is still joinable, so this also joins a worker that has already returned.
    if (!m_thread.joinable()) return;
    // The flag is raised only for the duration of the join and cleared again afterwards.
    CurrentPrompt().SetWorkerQuestionsCancelled(true);
    m_progress->Cancel();
    m_thread.join();
    CurrentPrompt().SetWorkerQuestionsCancelled(false);
}
