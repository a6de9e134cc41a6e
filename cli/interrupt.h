#pragma once
// Ctrl-C (SIGINT) and SIGTERM as the Stop of the work in hand. BlockStopSignals()
// runs first in main, before any thread starts, so that no thread is
// interrupted at a random point; a StopWatch then waits for the signals on a
// thread of its own and runs its action once for the first of them.
#include <atomic>
#include <functional>
#include <thread>

void BlockStopSignals();

class StopWatch {
public:
    explicit StopWatch(std::function<void()> stop);
    ~StopWatch();
    // A signal came: the work was stopped.
    bool Stopped() const { return m_stopped; }

private:
    std::function<void()> m_stop;
    std::atomic<bool> m_stopped{false}, m_done{false};
    std::thread m_thread;
};

// The exit code of work stopped by a signal.
constexpr int kStoppedExitCode = 130;
