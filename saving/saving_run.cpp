/*
 * Counts and saves the selected part of the folder tree, and keeps the shared run state that the
 * dialogs poll. CountSelection (on FileSize's worker) and SaveSelection (on SavingDlg's worker)
 * both take the root's files first, then walk the taken folders depth first. Saving opens each
 * destination folder through OpenPath and hands each file to SaveFatFile or SaveNtfsFile. A
 * CopyQueue reached through theSavingRun.copies lives for one saving walk. The shown texts and the
 * problem list are guarded by a mutex, because the interface reads them while the worker writes.
 */
#include "saving/saving_run.h"

#include "app/recovery_job.h"
#include "app/report.h"
#include "platform/folders.h"
#include "platform/text_codec.h"
#include "saving/copy_queue.h"
#include "saving/destination_folder.h"
#include "saving/file_extraction.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

SavingRun theSavingRun;

namespace {

// File lists are read only for these file systems; for any other, the walks visit folders but
// count or save no files.
bool IsScannedFileSystem(const std::string& fs) {
    return fs == "FAT12" || fs == "FAT16" || fs == "FAT32" || fs == "NTFS";
}

// The files of one folder that pass the walk's tests, in store order.
template <typename Visit>
void ForEachTakenFile(uint32_t folderId, const std::string& fs, Visit visit) {
    // Only the selection and date filters apply here. When visit returns false, the rest of the
    // folder is skipped.
    for (uint32_t index : theStore.ChildFiles(folderId)) {
        const FoundFile& file = theStore.Files()[index];
        if (!FileSelectedByOptions(file, theSavingOptions) || !PassesDateRanges(file, fs, theSavingOptions)) continue;
        if (!visit(file)) return;
    }
}

void CountFolderFiles(uint32_t folderId, const std::string& fs) {
    ForEachTakenFile(folderId, fs, [&](const FoundFile& file) {
        std::u16string name = DisplayNameOf(file.shortName, file.longName);
        // Counting also applies the deleted and extension filters, and adds each passing file's
        // size to the total.
        if (PassesDeletedFilter(file.deleted, theSavingOptions) && PassesExtensionFilter(name, theSavingOptions)) {
            ++theSavingRun.selectedCount;
            theSavingRun.selectedBytes += file.size;
        }
        return true;
    });
}

// Visits the folders of the tree that the walk takes, depth first, each
// after its parent, without recursion: visit(node) returns false to leave a
// folder's subtree out, leave(node) runs when its subtree is done.
template <typename Visit, typename Leave>
void WalkTakenFolders(FolderTree& tree, Visit visit, Leave leave) {
    // Each frame holds a node and the index of its next child. Node 0 is the root: it is neither
    // visited nor left.
    struct Frame {
        size_t node;
        size_t next;
    };
    std::vector<Frame> stack{{0, 0}};
    while (!stack.empty()) {
        Frame& frame = stack.back();
        const std::vector<size_t>& children = tree.Node(frame.node).children;
        if (frame.next == children.size()) {
            if (frame.node != 0) leave(frame.node);
            stack.pop_back();
            continue;
        }
        size_t child = children[frame.next++];
        // An item the options do not take is skipped together with its whole subtree.
        if (!ItemTakenByOptions(tree.Node(child).ticked, theSavingOptions)) continue;
        // A refused folder is not pushed, so its subtree is skipped and leave is not called for
        // it. When the refusal comes from abort, the walk ends at once.
        if (visit(child)) stack.push_back({child, 0});
        else if (theSavingRun.abort) return;
    }
}

// Under Selected, an unticked root means nothing is counted or saved.
bool TakesRoot(FolderTree& tree) {
    return theSavingOptions.filesToSave != FilesToSave::Selected || tree.Node(0).ticked;
}

void SaveFolderFiles(SectorSource& source, const DestinationFolder& opened, const std::string& folder,
                     uint32_t folderId, const std::string& fs) {
    SavingRun& run = theSavingRun;
    if (run.abort) return;
    ForEachTakenFile(folderId, fs, [&](const FoundFile& file) {
        // The file's display name is made safe before use. The folder opened by the walk is passed
        // along so the file is created through it.
        SaveTarget target{folder, SafeFileName(DisplayNameOf(file.shortName, file.longName)), &opened};
        if (fs == "NTFS")
            SaveNtfsFile(source, target, file, RecordSectorOf(file), true);
        else
            SaveFatFile(source, target, file, true);
        return !run.abort;
    });
}

// The folders of the current path below the destination, opened (and made)
// one by one. The first kKeptOpen stay open while their subtrees are saved;
// a deeper one is reached from its parent when that is the folder opened
// last, else again from the deepest open one, so that a deep tree neither
// uses up the process's descriptors nor walks its whole path per folder.
class OpenPath {
public:
    // m_open holds the destination plus at most this many folders below it.
    static constexpr size_t kKeptOpen = 64;
    explicit OpenPath(const std::string& destination) : m_path(destination) { m_open.emplace_back(destination); }

    const DestinationFolder& Root() const { return m_open.front(); }
    const std::string& Path() const { return m_path; }
    // The folder `name` below the current one; nullptr when it cannot be
    // made or opened (Leave it all the same). When something that is not a
    // folder (a link, a file) holds the name, the first free numbered name
    // is taken instead: name0, name1 ... name9999.
    const DestinationFolder* Enter(const std::string& name) {
        // n = -1 tries the plain name. If the name is held by a non-folder, Leave undoes that
        // attempt and name0, name1 and so on are tried; for example "docs" held by a file gives
        // "docs0". Any other failure, or failure at 9999, returns with the name still pushed, so
        // the caller must Leave.
        for (int n = -1; n <= 9999; ++n) {
            const DestinationFolder* folder = EnterAs(n < 0 ? name : name + std::to_string(n));
            if (folder || !m_nameTaken || n == 9999) return folder;
            Leave();
        }
        return nullptr;
    }
    // m_open is larger than m_names only when this depth's folder was kept open. m_last is
    // forgotten once the path no longer reaches its depth. m_path goes back to its length before
    // the name.
    void Leave() {
        if (m_open.size() > m_names.size()) m_open.pop_back();
        m_names.pop_back();
        if (m_lastDepth > m_names.size()) m_last = DestinationFolder();
        m_path.resize(m_lengths.back());
        m_lengths.pop_back();
    }

private:
    const DestinationFolder* EnterAs(const std::string& name) {
        // The length and name are pushed before anything can fail, so Leave always has something
        // to undo.
        m_lengths.push_back(m_path.size());
        m_path = platform::JoinPath(m_path, name);
        m_names.push_back(name);
        // A queued copy may still be writing a file at this path, so it is settled before a folder
        // is made there.
        if (theSavingRun.copies) theSavingRun.copies->Settle(m_path);  // a file still taking this name
        size_t depth = m_names.size();
        // When m_last is the parent, only the new name is opened from it. Otherwise the names are
        // opened from the deepest kept-open folder. For example, at depth 70 with 65 open, names
        // 64 to 69 are opened from m_open[64].
        bool fromLast = m_last.Ok() && m_lastDepth + 1 == depth;
        size_t from = fromLast ? depth - 1 : m_open.size() - 1;
        DestinationFolder folder(fromLast ? m_last : m_open.back(), m_names.begin() + from, m_names.end());
        m_nameTaken = folder.NameTaken();
        if (!folder.Ok()) return nullptr;
        // A folder stays open only if its parent is the last one kept open and it is no deeper
        // than kKeptOpen.
        if (m_open.size() == depth && depth <= kKeptOpen) {
            m_open.push_back(std::move(folder));
            return &m_open.back();
        }
        m_last = std::move(folder);
        m_lastDepth = depth;
        return &m_last;
    }

    std::string m_path;
    std::vector<std::string> m_names;       // below the destination
    std::vector<size_t> m_lengths;          // of m_path before each name
    std::vector<DestinationFolder> m_open;  // the destination, then the first folders of m_names
    DestinationFolder m_last;               // the deep folder opened last, m_lastDepth names down
    size_t m_lastDepth = 0;
    bool m_nameTaken = false;               // the last EnterAs met a name held by a non-folder
};

// For example, 125 seconds gives "2 Min 5 Sec".
std::string MinutesSeconds(int64_t seconds) {
    return std::to_string(seconds / 60) + " Min " + std::to_string(seconds % 60) + " Sec";
}

// The saving walk: the root's files, then each taken folder and its files.
void SaveTree(SectorSource& source, FolderTree& tree, const std::string& fs) {
    SavingRun& run = theSavingRun;
    OpenPath open(run.destination);
    // If the destination cannot be opened, nothing is saved and one problem is noted.
    if (!open.Root().Ok()) {
        run.NoteProblem("Not Saved", run.destination, "folder cannot be created");
        return;
    }
    SaveFolderFiles(source, open.Root(), run.destination, tree.RootId(), fs);
    WalkTakenFolders(
        tree,
        [&](size_t node) {
            if (run.abort) return false;
            // The label is turned into UTF-16 and back so that SafeFileName can work on it.
            std::string name = platform::Utf16ToUtf8(SafeFileName(platform::Utf8ToUtf16(tree.Label(node))));
            std::string path = platform::JoinPath(open.Path(), name);
            // Names or paths the system would refuse are noted without trying to create them.
            std::string problem = PathLimitProblem(path, name);
            const DestinationFolder* folder = problem.empty() ? open.Enter(name) : nullptr;
            if (!folder) {
                // Leave is called only when Enter ran, since Enter pushed the name. The walk skips
                // leave for a refused folder.
                if (problem.empty()) open.Leave();
                run.NoteProblem("Not Saved", path, problem.empty() ? "folder cannot be created" : problem);
                return false;
            }
            uint32_t id = tree.FolderId(node);
            // A node with folder id 0 gets its folder created, but no files are saved into it.
            if (IsScannedFileSystem(fs) && id != 0) SaveFolderFiles(source, *folder, open.Path(), id, fs);
            return true;
        },
        [&](size_t) { open.Leave(); });
}

}  // namespace

SavingRun::Texts SavingRun::Shown() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_texts;
}

void SavingRun::SetShown(const Texts& texts) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_texts = texts;
}

// replaceChoice goes back to Yes, and elapsedBase to the current time. control.Rearm prepares the
// pause, cancel and claim state for a new run.
void SavingRun::Reset() {
    destination.clear();
    selectedCount = 0;
    selectedBytes = 0;
    bytesCopied = 0;
    filesSaved = 0;
    replaceChoice = ReplaceChoice::Yes;
    skipCurrent = false;
    skipAllWriteErrors = false;
    abort = false;
    currentPercent = 0;
    overallPercent = 0;
    refreshCounter = 0;
    pausedSeconds = 0;
    elapsedBase = static_cast<int64_t>(std::time(nullptr));
    SetShown(Texts());
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_problems.clear();
    }
    control.Rearm();
}

// Sizes up to 1 GiB are given in MB, larger ones in GB; for example, 1572864 bytes gives "1.500 MB
// size in". Callers cut off the trailing words they do not need.
std::string SavingSizeText(uint64_t bytes) {
    char text[48];
    if (bytes <= (1ull << 30)) std::snprintf(text, sizeof text, "%.3f MB size in", bytes / 1048576.0);
    else std::snprintf(text, sizeof text, "%.3f GB size in", bytes / 1073741824.0);
    return text;
}

// Cutting before " size" leaves, for example, "requires 1.500 MB of free space".
std::string FreeSpaceQuestion(uint64_t bytes) {
    std::string size = SavingSizeText(bytes);
    return "Insufficient free space on destination drive. Selected file/folder requires " +
           size.substr(0, size.find(" size")) + " of free space. Press Yes if you want continue with it.";
}

void CountSelection(FolderTree& tree, const std::string& fs, const std::atomic<bool>& stop) {
    // The counts are zeroed first, so a stopped count leaves the partial total reached so far.
    theSavingRun.selectedCount = 0;
    theSavingRun.selectedBytes = 0;
    if (!TakesRoot(tree)) return;
    CountFolderFiles(tree.RootId(), fs);
    WalkTakenFolders(
        tree,
        [&](size_t node) {
            if (stop) return false;
            if (IsScannedFileSystem(fs)) CountFolderFiles(tree.FolderId(node), fs);
            return true;
        },
        [](size_t) {});
}

// elapsedBase is set again here, so time spent in the dialogs before saving is not counted.
void SaveSelection(SectorSource& source, FolderTree& tree, const std::string& fs) {
    SavingRun& run = theSavingRun;
    run.elapsedBase = static_cast<int64_t>(std::time(nullptr));
    if (!TakesRoot(tree)) return;
    CopyQueue copies;
    run.copies = &copies;
    SaveTree(source, tree, fs);
    // The queue is drained before run.copies is cleared, so every pending copy ends before the
    // report is written.
    copies.Drain();
    run.copies = nullptr;
}

// Percentages change only for non-zero values. The texts are refreshed every 1000th call or when
// the file reaches 100%, and never while details are hidden. Paused time is left out of the
// elapsed time. For example, 50 MB copied in 10 s gives 5 MB/s, so 100 MB left shows "0 Min 20
// Sec". With a zero rate the times stay unchanged.
void UpdateSavingProgress(uint64_t written, uint64_t fileSize) {
    SavingRun& run = theSavingRun;
    int current = run.currentPercent;
    if (written != 0 && fileSize != 0) current = static_cast<int>(std::min<uint64_t>(written * 100 / fileSize, 100));
    run.currentPercent = current;
    uint64_t copied = run.bytesCopied;
    if (copied != 0 && run.selectedBytes != 0)
        run.overallPercent = static_cast<int>(std::min<uint64_t>(copied * 100 / run.selectedBytes, 100));
    if (++run.refreshCounter <= 999 && current != 100) return;
    run.refreshCounter = 0;
    if (run.detailsHidden) return;
    SavingRun::Texts shown = run.Shown();
    shown.sizeCopied = SavingSizeText(copied);
    int64_t elapsed = static_cast<int64_t>(std::time(nullptr)) - run.pausedSeconds - run.elapsedBase;
    if (elapsed <= 0) {
        shown.timeElapsed = shown.timeRemaining = "00:00:00";
    } else if (uint64_t rate = copied / static_cast<uint64_t>(elapsed); rate != 0) {
        uint64_t left = run.selectedBytes > copied ? run.selectedBytes - copied : 0;
        shown.timeRemaining = MinutesSeconds(static_cast<int64_t>(left / rate));
        shown.timeElapsed = MinutesSeconds(elapsed);
    }
    run.SetShown(shown);
}

// Starts this run's section of the Recovery History with the job's title, version text and start
// stamp.
void WriteSavingHeader() {
    AppendReportLine(kRecoveryHistory, "-----------------------Start--------------------------");
    AppendReportLine(kRecoveryHistory, theJob.windowTitle);
    AppendReportLine(kRecoveryHistory, theJob.versionText);
    AppendReportLine(kRecoveryHistory, theJob.startStamp);
}

// Success needs no problems and every selected byte copied; otherwise the problem count is added
// when there is one.
std::string SavingResult() {
    size_t problems = theSavingRun.Problems().size();
    if (problems == 0 && theSavingRun.bytesCopied == theSavingRun.selectedBytes) return "Saving completed successfully.";
    std::string result = "Saving not completed successfully.";
    if (problems > 0)
        result += " " + std::to_string(problems) + (problems == 1 ? " file is" : " files are") +
                  " damaged or not saved (see the Recovery History).";
    return result;
}

// Each problem is one line, for example "Not Saved : <path> : folder cannot be created".
void SavingRun::NoteProblem(const std::string& kind, const std::string& path, const std::string& what) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_problems.push_back(kind + " : " + path + " : " + what);
}

std::vector<std::string> SavingRun::Problems() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_problems;
}

// Writes the last shown texts, then the problem lines, to the Recovery History.
void WriteSavingReport() {
    SavingRun::Texts shown = theSavingRun.Shown();
    auto line = [](const std::string& text) { AppendReportLine(kRecoveryHistory, text); };
    line("");
    line("Saving Report :");
    line("--------------");
    line("Time Elapsed : " + shown.timeElapsed);
    line("Time Remaining : " + shown.timeRemaining);
    line("Size Required : " + shown.sizeRequired);
    line("Size Copied : " + shown.sizeCopied);
    line("Last Name : " + shown.lastName);
    line("Directory Name : " + shown.directoryName);
    std::vector<std::string> problems = theSavingRun.Problems();
    if (problems.empty()) return;
    line("Damaged Or Not Saved : " + std::to_string(problems.size()));
    for (const std::string& problem : problems) line(problem);
}
