#pragma once
// Events with the behaviour the worker threads, the thread pool, the scheduler and the
// delayed-message service were written against: manual or auto reset, timed waits, and a wait
// for whichever of two events is set first.
//
// Every wait is a sleep on a condition variable with a deadline on the monotonic clock, so a
// change of the wall clock never stretches or cuts a time-out, and nothing spins.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace tollaven {

// A time-out that never runs out.
inline constexpr uint32_t kInfinite = 0xFFFFFFFF;

class CEvent {
public:
    // A manual-reset event stays set until Reset() and releases every waiter; an auto-reset
    // event releases one waiter per Set() and is reset by the wait that it releases.
    CEvent(bool manualReset, bool initiallySet);
    // Nobody may still be waiting on an event that is destroyed.
    ~CEvent();
    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;

    // Setting an event that is already set changes nothing: two quick Set() calls on an
    // auto-reset event may release only one waiter, as callers written for the platform expect.
    void Set();
    void Reset();

    // True when the event was set within timeoutMs (0 only looks, kInfinite waits for ever).
    bool Wait(uint32_t timeoutMs);

private:
    friend int WaitForEither(CEvent& first, CEvent& second, uint32_t timeoutMs);

    // One WaitForEither call in progress; it is listed on both events while that thread sleeps,
    // so that a Set() of either wakes it.
    struct SMultiWaiter;

    // Callers hold m_mutex. True when the event is set; an auto-reset event is reset, since the
    // caller is the waiter it releases.
    bool TakeLocked();
    void AddMultiWaiterLocked(const std::shared_ptr<SMultiWaiter>& waiter);
    void RemoveMultiWaiterLocked(const std::shared_ptr<SMultiWaiter>& waiter);

    const bool m_manualReset;
    // WaitForEither holds the mutexes of both its events at once and takes them in address
    // order; an SMultiWaiter's mutex is never taken with an event's mutex held, and nothing is
    // taken under it (a caller of Set may hold locks of its own).
    std::mutex m_mutex;
    std::condition_variable m_changed;                         // guarded by m_mutex
    bool m_set;                                                // guarded by m_mutex
    std::vector<std::shared_ptr<SMultiWaiter>> m_multiWaiters; // guarded by m_mutex
};

// Waits until first or second is set. Returns 0 or 1 for the event that released the caller
// (first when both are set), -1 when timeoutMs ran out. Only the event returned is consumed
// when it is auto-reset; the other keeps its state.
int WaitForEither(CEvent& first, CEvent& second, uint32_t timeoutMs);

} // namespace tollaven
