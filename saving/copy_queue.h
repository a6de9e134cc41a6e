#pragma once
// Whole files copied on a second thread while the saving walk goes on to
// the next ones. Only work that needs no question of the user is queued:
// the kernel copying a file's bytes, its time and its name. When that work
// cannot finish (a stretch that does not arrive whole), its fallback runs
// later on the walk's own thread, where the Bad Sectors rules may ask.
// When the queue holds more than a few megabytes or a few hundred files,
// the walk's thread copies too, so that both cores work and a pause or a
// stop waits for little.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

class CopyQueue {
public:
    struct Job {
        std::string path;  // the file's final path, pending until the job is done
        uint64_t bytes = 0;
        std::function<bool()> work;      // on either thread; false: run the fallback
        std::function<void()> fallback;  // on the walk's thread
    };

    CopyQueue();
    ~CopyQueue();  // drains the queue
    CopyQueue(const CopyQueue&) = delete;
    CopyQueue& operator=(const CopyQueue&) = delete;

    void Post(Job job);
    // Waits for every job, and runs the fallbacks of those that failed.
    void Drain();
    // Drains when a file of this path is still pending, so that the walk
    // sees it before it looks at the name.
    void Settle(const std::string& path);

private:
    void RunOne(std::unique_lock<std::mutex>& lock);
    void RunFallbacks();
    void Forget(const std::string& path);
    void Loop();

    std::mutex m_mutex;
    std::condition_variable m_wake, m_idle;
    std::deque<Job> m_queue;
    std::vector<Job> m_failed;
    std::unordered_map<std::string, int> m_pending;  // path -> jobs not yet done
    uint64_t m_bytes = 0;                            // of the jobs queued or running
    int m_running = 0;
    bool m_closing = false;
    bool m_sleeping = false;  // the thread waits for work
    std::thread m_thread;
};
