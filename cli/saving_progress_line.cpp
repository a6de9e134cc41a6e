/*
 * Draws the saving run's counters on stderr from a thread that the constructor starts. Finish sets
 * m_done and joins that thread, which blanks the line as it exits.
 */
#include "cli/saving_progress_line.h"

#include "found/scan_progress.h"
#include "saving/saving_run.h"

#include <chrono>
#include <cstdio>
#include <unistd.h>

SavingProgressLine::SavingProgressLine() {
    // No thread is started when stderr is not a terminal, so Finish has nothing to join.
    if (!isatty(STDERR_FILENO)) return;
    m_thread = std::thread([this] {
        auto start = std::chrono::steady_clock::now();
        while (!m_done) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            uint64_t bytes = theSavingRun.bytesCopied;
            std::fprintf(stderr, "\r%d of %d files  %s  %s/s   ", theSavingRun.filesSaved.load(),
                         theSavingRun.selectedCount.load(), FormatScanSize(bytes).c_str(),
                         FormatScanSize(seconds > 0 ? static_cast<uint64_t>(bytes / seconds) : 0).c_str());
        }
        std::fprintf(stderr, "\r%*s\r", 70, "");
    });
}

void SavingProgressLine::Finish() {
    m_done = true;
    if (m_thread.joinable()) m_thread.join();
}
