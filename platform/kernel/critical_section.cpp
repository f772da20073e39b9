#include "platform/kernel/critical_section.h"

#include <chrono>

#include "platform/kernel/spin_wait.h"

namespace tollaven {
namespace {

// How long a thread spins for a taken lock before it sleeps: longer than the item lock's usual
// holds (a run of links made under it takes tens of microseconds), short enough that a thread
// whose holder was put to sleep wastes little.
constexpr auto kSpinTime = std::chrono::microseconds(50);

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
    // Only a lock that looks free is tried: the try writes to the lock's cache line, which its
    // holder and the other waiters then have to fetch again.
    return SpinFor(kSpinTime, [this] {
        return m_owner.load(std::memory_order_relaxed) == pthread_t{} &&
               pthread_mutex_trylock(&m_mutex) == 0;
    });
}

} // namespace tollaven
