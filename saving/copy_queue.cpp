/*
 * Runs copy jobs on one background thread, and the posting thread takes over whenever the queue
 * passes 32 MiB or 256 jobs. A job whose work returns false is kept, and its fallback runs later,
 * outside the lock, on whichever thread calls Post or Drain. Per-path counts let Settle wait only
 * while that path still has jobs queued, running or awaiting a fallback.
 */
#include "saving/copy_queue.h"

namespace {

constexpr uint64_t kQueuedBytes = 32ull << 20;
constexpr size_t kQueuedJobs = 256;  // small files: each holds descriptors and names

}  // namespace

CopyQueue::CopyQueue() : m_thread([this] { Loop(); }) {}

CopyQueue::~CopyQueue() {
    Drain();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closing = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void CopyQueue::Post(Job job) {
    bool wake = false;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The caller runs the oldest jobs itself until this one fits. An empty queue always
        // accepts, so a job larger than the byte limit still goes in.
        while (!m_queue.empty() && (m_bytes + job.bytes > kQueuedBytes || m_queue.size() >= kQueuedJobs))
            RunOne(lock);
        ++m_pending[job.path];
        m_bytes += job.bytes;
        m_queue.push_back(std::move(job));
        wake = m_sleeping;
    }
    if (wake) m_wake.notify_one();
    RunFallbacks();
}

void CopyQueue::Drain() {
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_queue.empty()) RunOne(lock);
        // Jobs the worker took before the queue emptied may still be running.
        m_idle.wait(lock, [this] { return m_running == 0; });
    }
    RunFallbacks();
}

void CopyQueue::Settle(const std::string& path) {
    bool pending = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        pending = m_pending.count(path) != 0;
    }
    if (pending) Drain();
}

// Takes the oldest job and runs it with the lock released.
void CopyQueue::RunOne(std::unique_lock<std::mutex>& lock) {
    Job job = std::move(m_queue.front());
    m_queue.pop_front();
    ++m_running;
    lock.unlock();
    bool done = job.work();
    lock.lock();
    --m_running;
    m_bytes -= job.bytes;
    // A failed job keeps its path counted until its fallback has run.
    if (done) Forget(job.path);
    else m_failed.push_back(std::move(job));
    if (m_running == 0) m_idle.notify_all();
}

void CopyQueue::RunFallbacks() {
    std::vector<Job> failed;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        failed.swap(m_failed);
    }
    for (Job& job : failed) {
        job.fallback();
        std::lock_guard<std::mutex> lock(m_mutex);
        Forget(job.path);
    }
}

void CopyQueue::Forget(const std::string& path) {
    auto it = m_pending.find(path);
    if (it != m_pending.end() && --it->second == 0) m_pending.erase(it);
}

void CopyQueue::Loop() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_sleeping = true;
        m_wake.wait(lock, [this] { return m_closing || !m_queue.empty(); });
        m_sleeping = false;
        // The wait only ends on an empty queue when closing is set, and the destructor's Drain has
        // already emptied it by then.
        if (m_queue.empty()) return;
        RunOne(lock);
    }
}
