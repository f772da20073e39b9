#pragma once
// A re-entrant lock: the thread that holds it may take it again, as code written for the
// platform's critical sections expects (a constructor run under a lock may call a getter that
// takes the same lock).
//
// A thread that finds the lock taken spins for up to 50 microseconds before it sleeps: the
// program's locks are held for a few to a few tens of microseconds at a time, and a sleep and a
// wake cost more than that wait and leave the sleeper late when the lock comes free. glibc's
// adaptive mutex alone spins only as long as the lock was held recently, which holds of mixed
// lengths keep short.

#include <pthread.h>

#include <atomic>
#include <cstdint>

namespace tollaven {

class CCriticalSection {
public:
    CCriticalSection();
    ~CCriticalSection();
    CCriticalSection(const CCriticalSection&) = delete;
    CCriticalSection& operator=(const CCriticalSection&) = delete;

    void Lock() {
        const pthread_t self = pthread_self();
        if (m_owner.load(std::memory_order_relaxed) == self) {
            ++m_depth;
            return;
        }
        // Most locks are free when asked for: only a taken one spins and reads the clock.
        if (pthread_mutex_trylock(&m_mutex) != 0 && !SpinToLock())
            pthread_mutex_lock(&m_mutex);
        m_owner.store(self, std::memory_order_relaxed);
        m_depth = 1;
    }
    bool TryLock() {
        const pthread_t self = pthread_self();
        if (m_owner.load(std::memory_order_relaxed) == self) {
            ++m_depth;
            return true;
        }
        if (pthread_mutex_trylock(&m_mutex) != 0)
            return false;
        m_owner.store(self, std::memory_order_relaxed);
        m_depth = 1;
        return true;
    }
    void Unlock() {
        if (--m_depth != 0)
            return;
        m_owner.store(pthread_t{}, std::memory_order_relaxed);
        pthread_mutex_unlock(&m_mutex);
    }

    // For std::lock_guard, std::unique_lock and std::condition_variable_any.
    void lock() { Lock(); }
    bool try_lock() { return TryLock(); }
    void unlock() { Unlock(); }

private:
    // Spins a bounded while for the lock, trying it only when it looks free; false when it
    // stayed taken.
    bool SpinToLock();

    pthread_mutex_t m_mutex;
    // The holder, read without the lock only to learn whether it is the calling thread: only
    // that thread ever stores its own id, so the answer is exact for it.
    std::atomic<pthread_t> m_owner{};
    // Guarded by m_mutex.
    uint32_t m_depth = 0;
};

// Holds a critical section for the lifetime of a scope.
class CScopedLock {
public:
    explicit CScopedLock(CCriticalSection& section) : m_section(section) { m_section.Lock(); }
    ~CScopedLock() { m_section.Unlock(); }
    CScopedLock(const CScopedLock&) = delete;
    CScopedLock& operator=(const CScopedLock&) = delete;

private:
    CCriticalSection& m_section;
};

} // namespace tollaven
