#include "platform/kernel/critical_section.h"

#include <chrono>

namespace tollaven {
namespace {

// How long a thread spins for a taken lock before it sleeps: longer than the item lock's usual
// holds (a run of links made under it takes tens of microseconds), short enough that a thread
// whose holder was put to sleep wastes little.
constexpr auto kSpinTime = std::chrono::microseconds(50);
// Pauses between looks at the clock.
constexpr int kPausesPerClockRead = 32;

} // namespace

CCriticalSection::CCriticalSection() {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_ADAPTIVE_NP);
    pthread_mutex_init(&m_mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

CCriticalSection::~CCriticalSection() {
    pthread_mutex_destroy(&m_mutex);
}

bool CCriticalSection::SpinToLock() {
    const auto end = std::chrono::steady_clock::now() + kSpinTime;
    for (;;) {
        for (int pause = 0; pause < kPausesPerClockRead; ++pause) {
            // Only a lock that looks free is tried: the try writes to the lock's cache line,
            // which its holder and the other waiters then have to fetch again.
            if (m_owner.load(std::memory_order_relaxed) == pthread_t{} &&
                pthread_mutex_trylock(&m_mutex) == 0)
                return true;
            __builtin_ia32_pause();
        }
        if (std::chrono::steady_clock::now() >= end)
            return false;
    }
}

} // namespace tollaven
