#include "cli/interrupt.h"

#include <csignal>
#include <ctime>

namespace {

sigset_t StopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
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
            if (sigtimedwait(&set, nullptr, &tick) < 0) continue;
            if (!m_stopped.exchange(true)) m_stop();
        }
    });
}

StopWatch::~StopWatch() {
    m_done = true;
    m_thread.join();
}
