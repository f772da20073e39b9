#include "links/walk/walk_batch.h"

#include <algorithm>

#include "links/tree/link_item.h"
#include "net/transfer/transfer_task.h"
#include "platform/kernel/spin_wait.h"

namespace tollaven {

CWalkBatch::CWalkBatch(size_t capacity)
    : m_owner(std::this_thread::get_id()), m_capacity(capacity) {
    // Workers record ends under the lock: a vector that grows there makes them wait for each
    // other's allocations, so it starts with room for a batch and keeps it.
    m_changed.reserve(std::min<size_t>(capacity, kChangedRoom));
}

CWalkBatch::~CWalkBatch() {
    RemoveAll();
}

bool CWalkBatch::CListener::OnTaskChanged(ITaskItem* task, int32_t code) {
    if ((code & kTaskChangedEnd) != 0 && std::this_thread::get_id() != m_batch.m_owner)
        m_batch.Record(task);
    return true;
}

void CWalkBatch::Record(ITaskItem* task) {
    {
        std::lock_guard lock(m_changedLock);
        m_changed.push_back(task);
        m_changedCount.store(m_changed.size(), std::memory_order_release);
        // One wake a sleep: the ends after it find the thread awake, and each Set would take
        // the event's lock, which the ends of the other workers then queue on. None while the
        // thread looks: it sees the count itself, and the last end is then the likely waker.
        if (m_looking) {
            m_waker = task;
            return;
        }
        if (m_changed.size() < m_endsToWake.load(std::memory_order_relaxed) || m_wakeSent)
            return;
        m_wakeSent = true;
        m_waker = task;
        // Set under the lock, once a sleep: a wait that finds these ends and resets the event
        // under it cannot come between this decision and the Set, which would leave the event
        // set for an idle pass (a wake that lands after a sleep timed out still may, once).
        m_changedEvent.Set();
    }
}

void CWalkBatch::SetConnectionLimit(int32_t connections) {
    m_connections = connections > 1 ? static_cast<size_t>(connections) : 1;
    UpdateEndsToWake();
}

void CWalkBatch::UpdateEndsToWake() {
    m_full.store(m_entries.size() >= m_capacity);
    const size_t spare = 2 * m_connections;
    const size_t tasks = m_entries.size() - m_taskless;
    // An empty batch waits for a parse or the bounded wait: an end that a task which left it
    // told of afterwards stays recorded until the next pass, and would end every wait at once.
    const size_t count = m_entries.empty() ? SIZE_MAX
                         : m_taskless > 0  ? 0
                         : tasks > spare   ? tasks - spare
                                           : 1;
    // Read by the workers' ends without a hold of the lock: only this thread writes it, between
    // its waits, and Wait compares the ends with it under the lock before it sleeps.
    m_endsToWake.store(count, std::memory_order_relaxed);
}

void CWalkBatch::Add(CLinkItem* node) {
    SEntry entry;
    entry.node = node;
    entry.task = node->GetTask(true);
    if (entry.task != nullptr) {
        entry.task->AddListener(&m_listener);
        // A task that ended before the listener came would otherwise never be looked at.
        const int32_t state = entry.task->GetState();
        if (state != kTaskQueued && state != kTaskRunning)
            Record(entry.task);
    } else {
        ++m_taskless;
    }
    m_entries.push_back(entry);
    UpdateEndsToWake();
}

CWalkBatch::SEntry CWalkBatch::TakeOut(size_t index) {
    SEntry entry = m_entries[index];
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(index));
    if (entry.task == nullptr)
        --m_taskless;
    UpdateEndsToWake();
    return entry;
}

void CWalkBatch::Release(const SEntry& entry, CListener& listener) {
    if (entry.task != nullptr) {
        entry.task->RemoveListener(&listener);
        entry.task->Release();
    }
    entry.node->Release();
}

void CWalkBatch::Remove(size_t index) {
    Release(TakeOut(index), m_listener);
}

void CWalkBatch::Leave(size_t index) {
    m_left.push_back(TakeOut(index));
}

void CWalkBatch::ReleaseLeft() {
    for (const SEntry& entry : m_left)
        Release(entry, m_listener);
    // Kept with its room: every pass leaves a few.
    m_left.clear();
}

void CWalkBatch::RemoveAll() {
    while (!m_entries.empty())
        Remove(m_entries.size() - 1);
    ReleaseLeft();
}

void CWalkBatch::Wake() {
    // Told first, so that a thread looking for ends stops looking when the wake is under way.
    m_wakeAsked.store(true, std::memory_order_release);
    m_changedEvent.Set();
}

bool CWalkBatch::Wait(CEvent& stop, uint32_t timeoutMs) {
    bool look = false;
    {
        std::lock_guard lock(m_changedLock);
        // Ends recorded from here on wake the thread again (a Set already under way at most
        // brings one idle pass).
        m_wakeSent = false;
        if (HasEndsToWakeLocked()) {
            // The pass that follows sees these ends and whatever a parse queued before its
            // wake: a wake left set would only bring an idle pass.
            m_wakeAsked.store(false, std::memory_order_relaxed);
            m_changedEvent.Reset();
            return true;
        }
        // A wait that may not sleep has no time to look, one for tasks that all told of their
        // ends already (a batch without tasks waits for a parse) has nothing to look for, and
        // one that a parse's wake already ends need not.
        const size_t tasks = m_entries.size() - m_taskless;
        const bool asked = m_wakeAsked.exchange(false, std::memory_order_relaxed);
        look = timeoutMs > 0 && !asked && tasks > m_changed.size() && m_lookPolicy.ShouldLook();
        m_looking = look;
    }
    if (look && LookForEnds())
        return true;
    const int woken = WaitForEither(stop, m_changedEvent, timeoutMs);
    // A parse's wake that ended the sleep is answered; the next wait may look again.
    if (woken == 1)
        m_wakeAsked.store(false, std::memory_order_relaxed);
    return woken >= 0;
}

bool CWalkBatch::HasEndsToWakeLocked() const {
    return m_changed.size() >= m_endsToWake.load(std::memory_order_relaxed);
}

bool CWalkBatch::LookForEnds() {
    SpinFor(kLookTime, [this] {
        return m_changedCount.load(std::memory_order_acquire) >=
                   m_endsToWake.load(std::memory_order_relaxed) ||
               m_wakeAsked.load(std::memory_order_acquire);
    });
    std::lock_guard lock(m_changedLock);
    m_looking = false;
    // Counted under the lock, so that an end that came as the look gave up is not missed: the
    // ends during the look set no wake, and from here on they do.
    const bool found = HasEndsToWakeLocked();
    // A wake asked for meanwhile ended the look too (the wait that follows finds its event
    // set); such a look says nothing of whether looks pay.
    const bool asked = m_wakeAsked.exchange(false, std::memory_order_relaxed);
    if (found || !asked)
        m_lookPolicy.Record(found);
    if (!found) {
        // Only an end that sets the wake from here on wakes the thread.
        m_waker = nullptr;
        return false;
    }
    // As after a wake: the ends during the pass that follows set none, and a parse's wake
    // meanwhile would only bring an idle pass (the pass sees what it queued).
    m_wakeSent = true;
    m_changedEvent.Reset();
    return true;
}

std::vector<ITaskItem*> CWalkBatch::TakeChanged(ITaskItem** waker) {
    std::vector<ITaskItem*> changed;
    changed.reserve(kChangedRoom);
    {
        std::lock_guard lock(m_changedLock);
        // Copied rather than swapped, so that the recorded list keeps its room.
        changed.assign(m_changed.begin(), m_changed.end());
        m_changed.clear();
        m_changedCount.store(0, std::memory_order_relaxed);
        if (waker != nullptr)
            *waker = m_waker;
        m_waker = nullptr;
    }
    std::sort(changed.begin(), changed.end());
    return changed;
}

} // namespace tollaven
