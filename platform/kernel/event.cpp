#include "platform/kernel/event.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <functional>

namespace tollaven {

// Wakes go out with notify_all, even where one waiter would do: glibc's notify_one can lose a
// wake-up under contention (sourceware bug 25847), and a lost wake-up here stalls a worker for
// good. Waiters are few, so waking them all costs little; each re-checks its event anyway.
struct CEvent::SMultiWaiter {
    std::mutex mutex;
    std::condition_variable woken; // guarded by mutex
    bool signalled = false;        // guarded by mutex

    // Called by an event's Set() after it let go of the event's m_mutex, which the woken thread
    // takes first thing; the notification goes out after this mutex was let go as well. Set()
    // holds a reference, so the waiter stays alive even when its thread has left meanwhile.
    void Wake() {
        {
            std::lock_guard lock(mutex);
            signalled = true;
        }
        woken.notify_all();
    }
};

namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point DeadlineAfter(uint32_t timeoutMs) {
    return Clock::now() + std::chrono::milliseconds(timeoutMs);
}

// Holds two distinct mutexes, always taken in address order so that two threads waiting on the
// same pair in opposite roles cannot deadlock.
class CPairLock {
public:
    CPairLock(std::mutex& a, std::mutex& b)
        : m_low(std::less<std::mutex*>()(&a, &b) ? a : b),
          m_high(std::less<std::mutex*>()(&a, &b) ? b : a) {
        m_low.lock();
        m_high.lock();
    }
    ~CPairLock() {
        m_high.unlock();
        m_low.unlock();
    }
    CPairLock(const CPairLock&) = delete;
    CPairLock& operator=(const CPairLock&) = delete;

private:
    std::mutex& m_low;
    std::mutex& m_high;
};

} // namespace

CEvent::CEvent(bool manualReset, bool initiallySet)
    : m_manualReset(manualReset), m_set(initiallySet) {}

CEvent::~CEvent() {
    assert(m_multiWaiters.empty() && "an event was destroyed while waited on");
}

void CEvent::Set() {
    // Mostly one waiter on two events, which needs no list.
    std::shared_ptr<SMultiWaiter> first;
    std::vector<std::shared_ptr<SMultiWaiter>> others;
    {
        std::lock_guard lock(m_mutex);
        // Every waiter was woken when the event became set, and none sleeps while it is: a
        // second Set has nobody to wake, and skipping the notifications saves the system calls.
        if (m_set)
            return;
        m_set = true;
        // Under the lock: a waiter that returns may destroy the event at once.
        m_changed.notify_all();
        if (!m_multiWaiters.empty()) {
            first = m_multiWaiters.front();
            others.assign(m_multiWaiters.begin() + 1, m_multiWaiters.end());
        }
    }
    if (first != nullptr)
        first->Wake();
    for (const auto& waiter : others) {
        waiter->Wake();
    }
}

void CEvent::Reset() {
    std::lock_guard lock(m_mutex);
    m_set = false;
}

bool CEvent::Wait(uint32_t timeoutMs) {
    std::unique_lock lock(m_mutex);
    auto isSet = [this] { return m_set; };
    if (timeoutMs == kInfinite) {
        m_changed.wait(lock, isSet);
    } else if (timeoutMs != 0) {
        m_changed.wait_until(lock, DeadlineAfter(timeoutMs), isSet);
    }
    return TakeLocked();
}

bool CEvent::TakeLocked() {
    if (!m_set) {
        return false;
    }
    if (!m_manualReset) {
        m_set = false;
    }
    return true;
}

void CEvent::AddMultiWaiterLocked(const std::shared_ptr<SMultiWaiter>& waiter) {
    m_multiWaiters.push_back(waiter);
}

void CEvent::RemoveMultiWaiterLocked(const std::shared_ptr<SMultiWaiter>& waiter) {
    auto found = std::find(m_multiWaiters.begin(), m_multiWaiters.end(), waiter);
    assert(found != m_multiWaiters.end());
    m_multiWaiters.erase(found);
}

int WaitForEither(CEvent& first, CEvent& second, uint32_t timeoutMs) {
    if (&first == &second) {
        return first.Wait(timeoutMs) ? 0 : -1;
    }
    // Both events are checked under both locks, so "first wins when both are set" holds at one
    // instant, and the waiter is listed before the locks are let go, so no Set() slips between
    // the check and the sleep.
    auto takeEither = [&first, &second] {
        return first.TakeLocked() ? 0 : (second.TakeLocked() ? 1 : -1);
    };
    // Shared with the Set() calls that wake it, which let go of the events' locks first; made
    // only when the caller has to sleep.
    std::shared_ptr<CEvent::SMultiWaiter> listed;
    {
        CPairLock both(first.m_mutex, second.m_mutex);
        int which = takeEither();
        if (which >= 0 || timeoutMs == 0) {
            return which;
        }
        listed = std::make_shared<CEvent::SMultiWaiter>();
        first.AddMultiWaiterLocked(listed);
        second.AddMultiWaiterLocked(listed);
    }
    CEvent::SMultiWaiter& waiter = *listed;
    const Clock::time_point deadline = DeadlineAfter(timeoutMs == kInfinite ? 0 : timeoutMs);
    for (;;) {
        bool timedOut = false;
        {
            std::unique_lock lock(waiter.mutex);
            auto isSignalled = [&waiter] { return waiter.signalled; };
            if (timeoutMs == kInfinite) {
                waiter.woken.wait(lock, isSignalled);
            } else {
                timedOut = !waiter.woken.wait_until(lock, deadline, isSignalled);
            }
            // Cleared before the events are looked at: a Set() after the look wakes us again.
            waiter.signalled = false;
        }
        CPairLock both(first.m_mutex, second.m_mutex);
        int which = takeEither();
        if (which >= 0 || timedOut) {
            first.RemoveMultiWaiterLocked(listed);
            second.RemoveMultiWaiterLocked(listed);
            return which;
        }
    }
}

} // namespace tollaven
