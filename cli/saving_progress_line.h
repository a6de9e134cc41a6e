#pragma once
// The saving run's progress on a terminal (stderr), as the scan shows its
// own: files saved of those selected, bytes copied and the rate, refreshed
// five times a second on one line; nothing when stderr is not a terminal.
#include <atomic>
#include <thread>

class SavingProgressLine {
public:
    SavingProgressLine();
    ~SavingProgressLine() { Finish(); }
    // Stops and clears the line.
    void Finish();

private:
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};
