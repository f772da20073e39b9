/*
 * Posts window messages after a delay, from one background thread per service. Schedule lists an
 * entry under m_lock and starts the thread if there is none; ThreadLoop then wakes at every poll
 * step and lets PostDueLocked post what is due, until Shutdown changes m_generation. The free
 * functions use the process-wide service. CDelayedMessage keeps the id of one scheduled message
 * and posts at once when scheduling fails.
 */
#include "core/tasks/delayed_message_service.h"

#include <atomic>
#include <chrono>
#include <mutex>

#include "core/tasks/singleton.h"

namespace tollaven {
namespace {

// Sets how late a message can be: with polls at 50, 100 and 150 ms, a delay of 120 is served at
// 150.
constexpr auto kPollStep = std::chrono::milliseconds(50);

constinit CLazySingleton<CDelayedMessageService> g_delayedMessageService;

// Shared by all services, each with its own lock, hence atomic; an id from one service does not
// turn up in another until the counter wraps.
std::atomic<uint32_t> g_nextDelayedMessageId{kFirstDelayedMessageId};

} // namespace

CDelayedMessageService::CDelayedMessageService(IClockSource* clock)
    : m_clock(clock != nullptr ? clock : &GetSystemClockSource()) {}

// The thread uses this object's members, so it has to end before they are destroyed.
CDelayedMessageService::~CDelayedMessageService() {
    Shutdown();
}

CDelayedMessageService* CDelayedMessageService::GetInstance() {
    return g_delayedMessageService.Get();
}

CDelayedMessageService* CDelayedMessageService::PeekInstance() {
    return g_delayedMessageService.Peek();
}

uint32_t CDelayedMessageService::Schedule(WindowHandle window, uint32_t message, WParam wParam,
                                          LParam lParam, int32_t delayMs, int32_t repeatCount) {
    CScopedLock lock(m_lock);
    const uint32_t id = TakeIdLocked();
    const int64_t now = m_clock->GetMillisecondsSinceStart();
    m_messages[id] = SScheduled{window, message, wParam, lParam, delayMs, repeatCount, now};
    // The lock is still held, so a thread started here cannot look at the list until Schedule
    // returns. If it cannot start, the entry is taken back, and 0 tells the caller that nothing is
    // scheduled.
    if (m_thread == nullptr && !StartThreadLocked()) {
        m_messages.erase(id);
        return 0;
    }
    return id;
}

bool CDelayedMessageService::Cancel(uint32_t id) {
    CScopedLock lock(m_lock);
    // True just while the entry is listed; a message already posted is not recalled.
    return m_messages.erase(id) != 0;
}

bool CDelayedMessageService::IsPending(uint32_t id) {
    CScopedLock lock(m_lock);
    return m_messages.contains(id);
}

void CDelayedMessageService::Shutdown() {
    std::unique_ptr<CThread> thread;
    {
        CScopedLock lock(m_lock);
        m_messages.clear();
        // A thread ends when this differs from the number it was started with. Schedule may start
        // a new thread before the old one has ended, and the old one still sees that it is
        // retired, which a shared stop flag reset for the new thread could hide.
        ++m_generation;
        thread = std::move(m_thread);
        m_wake.notify_all();
    }
    // Joined here, without the lock, which the thread needs to see that it must end.
}

uint32_t CDelayedMessageService::TakeIdLocked() {
    uint32_t id = 0;
    // After a wrap the counter skips 0 and any id still listed.
    do {
        id = g_nextDelayedMessageId.fetch_add(1);
    } while (id == 0 || m_messages.contains(id));
    return id;
}

bool CDelayedMessageService::StartThreadLocked() {
    const uint64_t generation = m_generation;
    auto thread = std::make_unique<CThread>([this, generation] { ThreadLoop(generation); });
    if (!thread->Start(kPriorityLowest)) {
        return false;
    }
    // Stored after a successful start, so that after a failure the next Schedule tries again.
    m_thread = std::move(thread);
    return true;
}

void CDelayedMessageService::ThreadLoop(uint64_t generation) {
    std::unique_lock lock(m_lock);
    auto retired = [this, generation] { return m_generation != generation; };
    while (!retired()) {
        PostDueLocked();
        // The wait releases the lock, which lets Schedule and Cancel in between passes, and ends
        // early when the generation changes.
        m_wake.wait_for(lock, kPollStep, retired);
    }
}

void CDelayedMessageService::PostDueLocked() {
    const int64_t now = m_clock->GetMillisecondsSinceStart();
    for (auto it = m_messages.begin(); it != m_messages.end();) {
        SScheduled& entry = it->second;
        if (!IsWindow(entry.window)) {
            it = m_messages.erase(it);
            continue;
        }
        // The delay must be exceeded, not just reached: at exactly 100 ms a delay of 100 waits for
        // the next pass.
        if (now - entry.startMs <= entry.delayMs) {
            ++it;
            continue;
        }
        PostMessage(entry.window, entry.message, entry.wParam, entry.lParam);
        // The next delay counts from this pass, not from the time the message was due, so lateness
        // adds up and missed repeats are not made up for.
        entry.startMs = now;
        // A negative count repeats until it is cancelled or the window is gone. 0 and 1 post once;
        // 3 goes to 2, then 1, and is erased after the third post.
        if (entry.repeatCount < 0) {
            ++it;
        } else if (entry.repeatCount <= 1) {
            it = m_messages.erase(it);
        } else {
            --entry.repeatCount;
            ++it;
        }
    }
}

uint32_t PostDelayedMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam,
                            int32_t delayMs, int32_t repeatCount) {
    return CDelayedMessageService::GetInstance()->Schedule(window, message, wParam, lParam, delayMs,
                                                           repeatCount);
}

bool CancelDelayedMessage(uint32_t id) {
    // Peek, because cancelling needs no service to be created; if there is none, nothing is
    // pending.
    CDelayedMessageService* service = CDelayedMessageService::PeekInstance();
    return service != nullptr && service->Cancel(id);
}

bool IsDelayedMessagePending(uint32_t id) {
    CDelayedMessageService* service = CDelayedMessageService::PeekInstance();
    return service != nullptr && service->IsPending(id);
}

CDelayedMessage::CDelayedMessage(CDelayedMessageService* service) : m_service(service) {}

CDelayedMessage::~CDelayedMessage() {
    Cancel();
}

// Without `restart`, a message still pending stays as it was scheduled and the new arguments are
// dropped. A delay of zero or less cancels the pending one and posts immediately.
bool CDelayedMessage::Post(int32_t delayMs, WindowHandle window, uint32_t message, WParam wParam,
                           LParam lParam, bool restart) {
    if (delayMs > 0) {
        if (restart) {
            Cancel();
        } else if (IsPending()) {
            return true; // the pending one will arrive; a second would only repeat it
        }
        const uint32_t id = GetService(true)->Schedule(window, message, wParam, lParam, delayMs, 1);
        if (id != 0) {
            m_id = id;
            return true;
        }
    }
    // Also reached when scheduling failed: the message then goes out early rather than being lost,
    // and an old id is cleared.
    Cancel();
    return PostMessage(window, message, wParam, lParam);
}

bool CDelayedMessage::Cancel() {
    if (m_id == 0) {
        return false;
    }
    CDelayedMessageService* service = GetService(false);
    const bool cancelled = service != nullptr && service->Cancel(m_id);
    // Cleared whether or not the entry was still listed, so a second Cancel returns false without
    // asking the service.
    m_id = 0;
    return cancelled;
}

bool CDelayedMessage::IsPending() {
    if (m_id == 0) {
        return false;
    }
    CDelayedMessageService* service = GetService(false);
    return service != nullptr && service->IsPending(m_id);
}

// A service given to the constructor wins over the process-wide one. With `create` false the
// result may be null, which callers check.
CDelayedMessageService* CDelayedMessage::GetService(bool create) {
    if (m_service != nullptr) {
        return m_service;
    }
    return create ? CDelayedMessageService::GetInstance() : CDelayedMessageService::PeekInstance();
}

} // namespace tollaven
