#pragma once
// The state of one saving run and the walk that writes the ticked folders
// and files of the Step 4 tree to the destination.
#include "app/prompt.h"
#include "found/folder_tree.h"
#include "found/job_control.h"
#include "saving/saving_options.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class CopyQueue;
class SectorSource;

struct SavingRun {
    std::string destination;
    std::atomic<int> selectedCount{0};
    std::atomic<uint64_t> selectedBytes{0};
    std::atomic<uint64_t> bytesCopied{0};
    std::atomic<int> filesSaved{0};
    ReplaceChoice replaceChoice = ReplaceChoice::Yes;
    std::atomic<bool> skipCurrent{false};
    std::atomic<bool> skipAllWriteErrors{false};
    std::atomic<bool> abort{false};
    // Pause before every file and between blocks, Stop, and the run's one result.
    JobControl control;
    // The files copied on a second thread, while a saving walk runs.
    CopyQueue* copies = nullptr;

    // What the progress dialog shows.
    std::atomic<int> currentPercent{0};
    std::atomic<int> overallPercent{0};
    std::atomic<bool> detailsHidden{false};
    int refreshCounter = 0;
    std::atomic<int64_t> elapsedBase{0};    // seconds since 1970 at the start of the run
    std::atomic<int64_t> pausedSeconds{0};
    struct Texts {
        std::string timeElapsed = "00:00:00", timeRemaining = "00:00:00", sizeRequired, sizeCopied, lastName,
                    directoryName;
    };
    Texts Shown() const;
    void SetShown(const Texts& texts);

    // The state a new destination dialog starts from.
    void Reset();

    // A file damaged on the way ("Damaged File") or not saved at all ("Not
    // Saved"), with what happened; each is a line of the Recovery History.
    void NoteProblem(const std::string& kind, const std::string& path, const std::string& what);
    std::vector<std::string> Problems() const;

private:
    mutable std::mutex m_mutex;
    Texts m_texts;
    std::vector<std::string> m_problems;
};

extern SavingRun theSavingRun;

// "%.3f MB size in" up to 2^30 bytes, else "%.3f GB size in".
std::string SavingSizeText(uint64_t bytes);

// "Insufficient free space on destination drive. Selected file/folder requires
// ... of free space. Press Yes if you want continue with it."
std::string FreeSpaceQuestion(uint64_t bytes);

// The size calculation: files and bytes the run will write, by the same
// tests as the walk. `stop` ends the count early.
void CountSelection(FolderTree& tree, const std::string& fileSystemName, const std::atomic<bool>& stop);
// The saving walk of the whole tree into theSavingRun.destination, reading
// the medium through `source`.
void SaveSelection(SectorSource& source, FolderTree& tree, const std::string& fileSystemName);
// The progress update after every block.
void UpdateSavingProgress(uint64_t writtenOfFile, uint64_t fileSize);

// Recovery History: the start lines, the run report and its result line.
void WriteSavingHeader();
// "Saving completed successfully.", or "Saving not completed successfully."
// followed, when files are damaged or not saved, by how many.
std::string SavingResult();
void WriteSavingReport();
