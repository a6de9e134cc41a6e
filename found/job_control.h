#pragma once
// Pause, stop and the one result of a job that runs on a worker thread (a
// scan, the size count, the saving run). The worker passes SafePoint()
// between units of work: there it waits while paused and learns that it must
// leave. The job ends with exactly one result: whoever reports it first (the
// worker at its end, or the user's Stop) claims it.
#include <atomic>
#include <condition_variable>
#include <mutex>

class JobControl {
public:
    // Waits while paused; false when the worker must leave now.
    bool SafePoint();
    void SetPaused(bool paused);
    bool Paused() const { return m_paused.load(); }
    void Cancel();
    bool Cancelled() const { return m_cancelled.load(); }
    // Neither paused nor cancelled, and the result not yet claimed, for a new run.
    void Rearm();
    // True for the first caller only.
    bool ClaimResult() { return !m_resultClaimed.exchange(true); }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::atomic<bool> m_paused{false}, m_cancelled{false}, m_resultClaimed{false};
};
