/*
 * Blocks SIGINT, SIGTERM and SIGUSR2 in the calling thread. A StopWatch thread takes them with
 * sigtimedwait and runs the stop action at most once. Its destructor sends SIGUSR2 so that the
 * wait ends without sitting out the tick.
 */
#include "cli/interrupt.h"

#include <csignal>
#include <ctime>

namespace {

// SIGUSR2 only wakes a watch that is ending.
constexpr int kWakeSignal = SIGUSR2;

sigset_t StopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, kWakeSignal);
    return set;
}

}  // namespace

void BlockStopSignals() {
    sigset_t set = StopSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

StopWatch::StopWatch(std::function<void()> stop) : m_stop(std::move(stop)) {
    m_thread = std::thread([this] {
        sigset_t set = StopSignals();
        timespec tick{0, 100'000'000};
        while (!m_done) {
            int signal = sigtimedwait(&set, nullptr, &tick);
            // A result of -1 comes from the 100 ms tick running out, after which m_done is checked
            // again.
            if (signal < 0 || signal == kWakeSignal) continue;
            if (!m_stopped.exchange(true)) m_stop();
        }
    });
}

StopWatch::~StopWatch() {
    m_done = true;
    pthread_kill(m_thread.native_handle(), kWakeSignal);
    m_thread.join();
}
