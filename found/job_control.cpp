/*
 * Implements the pause, cancel and rearm handshake. A worker blocks in SafePoint on the condition
 * variable while paused. Each setter changes its flags under the mutex and then wakes every
 * waiter.
 */
#include "found/job_control.h"

bool JobControl::SafePoint() {
    if (!m_paused.load()) return !m_cancelled.load();
    std::unique_lock<std::mutex> lock(m_mutex);
    // Wakes on resume or on cancel; a cancel while paused returns false at once.
    m_wake.wait(lock, [this] { return !m_paused.load() || m_cancelled.load(); });
    return !m_cancelled.load();
}

void JobControl::SetPaused(bool paused) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_paused = paused;
    }
    m_wake.notify_all();
}

void JobControl::Cancel() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_cancelled = true;
    }
    m_wake.notify_all();
}

void JobControl::Rearm() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_cancelled = false;
        m_paused = false;
        m_resultClaimed = false;
    }
    m_wake.notify_all();
}
