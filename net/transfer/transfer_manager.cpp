#include "net/transfer/transfer_manager.h"

#include <algorithm>
#include <cstdint>

#include "core/settings/setting_ids.h"
#include "core/settings/settings_store.h"
#include "core/tasks/singleton.h"
#include "net/socket/socket_deadlines.h"
#include "net/transfer/session_pool.h"
#include "platform/kernel/clock.h"

namespace tollaven {
namespace {
constexpr int32_t kDefaultSessionIdleMs = 60000;
constexpr int32_t kMaxConnectLimit = 200;

int32_t ReadLimit(const CPropertyMap& settings, uint16_t id) {
    return std::clamp(settings.GetIntValue(id), 1, kMaxConnectLimit);
}

int32_t ReadLimit(uint16_t id) {
    return ReadLimit(*GetSettingsStore(), id);
}

int32_t ReadSessionIdleSeconds() {
    int32_t value = GetSettingsStore()->GetIntValue(kSettingSessionIdleTime);
    if (value <= 0)
        value = kDefaultSessionIdleMs;
    return std::max(value / 1000, 1);
}

struct StopAndRelease {
    void operator()(CTransferManager* manager) const {
        manager->Stop();
        manager->Release();
    }
};

constinit CLazySingleton<CTransferManager, StopAndRelease> g_transferManager;

} // namespace

CTransferManager::CTransferManager()
    : m_queue(std::make_unique<CTransferQueue>()), m_pool(std::make_unique<CThreadPool>()),
      m_scheduler(std::make_unique<CSchedulerThread>(*this)) {}

CTransferManager::~CTransferManager() {
    Stop();
    std::vector<ITransferObserver*> observers;
    {
        CScopedLock lock(GetTransferObserverLock());
        observers.swap(m_observers);
        m_observerCount.store(0);
    }
    for (ITransferObserver* observer : observers)
        observer->Release();
}

int32_t CTransferManager::AddRef() {
    return m_refCount.fetch_add(1) + 1;
}

int32_t CTransferManager::Release() {
    const int32_t count = m_refCount.fetch_sub(1) - 1;
    if (count == 0)
        delete this;
    return count;
}

void CTransferManager::AddTask(ITaskItem* task) {
    m_queue->AddTask(task);
}

void CTransferManager::Wake() {
    if (m_pool->IsFollowUpThread() && PassOnWorker())
        return;
    WakeScheduler();
}

void CTransferManager::WakeIfRoom() {
    // Read after the tasks were queued: a run that ended before counts no more, and one that
    // ends after passes and finds them.
    if (m_queue->GetOpenCount() >= ReadLimit(kSettingMaxConnects))
        return;
    // The pass made here hands each task straight to a worker: one wake before it runs, not
    // the scheduler's wake and then the worker's.
    if (!PassOnWorker()) {
        Wake();
        return;
    }
    // The scheduler tells the observers of the additions, and one that went to sleep until the
    // sweep while nothing was open must now remove completed tasks at the shorter interval again;
    // otherwise its next look does as well.
    if (m_observerCount.load() > 0 || m_sleepsUntilSweep.load())
        WakeScheduler();
}

void CTransferManager::WakeScheduler() {
    if (!m_wakePending.exchange(true))
        m_wake.Set();
}

bool CTransferManager::PassOnWorker() {
    // Never waits: while another pass is under way, the wish is left with it. The ends of
    // runs on several workers at once then cost passes on the workers, not wakes of the
    // scheduler.
    m_passWanted.store(true);
    while (m_passWanted.load()) {
        std::unique_lock lock(m_passLock, std::try_to_lock);
        if (!lock.owns_lock())
            return true;
        if (IsStopRequested())
            return false;
        PassWhileWanted();
    }
    return true;
}

void CTransferManager::PassWhileWanted() {
    while (m_passWanted.exchange(false))
        PassLocked();
}

void CTransferManager::PassLocked() {
    // Every end of a run passes: the limits come from a copy of the settings, which asks the
    // shared store only whether it changed, and are read from it again only when it was taken
    // again.
    const CPropertyMap& settings = m_passSettings.Get();
    if (m_passLimitsCopy != m_passSettings.GetCopyCount()) {
        m_passMaxTotal = ReadLimit(settings, kSettingMaxConnects);
        m_passMaxPerHost = ReadLimit(settings, kSettingMaxConnectsPerSite);
        m_passLimitsCopy = m_passSettings.GetCopyCount();
    }
    m_queue->StartQueuedTasks(m_passMaxTotal, m_passMaxPerHost, m_pool.get(), this);
}

void CTransferManager::Start() {
    // Reset before the thread runs: a wake that comes after this must not be lost.
    m_wakePending.store(false);
    m_wake.Reset();
    // Before the thread runs: a pass made on another thread from now on finds the workers.
    m_pool->Start();
    m_scheduler->Start();
}

void CTransferManager::Stop() {
    StopAll();
    m_scheduler->Stop();
}

int CTransferManager::StopAll(uint32_t waitLimitMs) {
    const int running = m_queue->StopAll(true, waitLimitMs);
    m_wake.Set();
    return running;
}

bool CTransferManager::IsStopRequested() {
    return m_scheduler->IsStopRequested();
}

uint32_t CTransferManager::GetQueueStamp(int index) {
    switch (index) {
    case 0:
        return m_queue->GetLastAddedId();
    case 1:
        return m_queue->GetRemovalStamp();
    default:
        return 0;
    }
}

int CTransferManager::GetTasksAfter(uint32_t id, std::vector<ITaskItem*>& tasks, bool addRef) {
    return m_queue->GetTasksAfter(id, tasks, addRef);
}

void CTransferManager::AddObserver(ITransferObserver* observer) {
    if (observer == nullptr)
        return;
    CScopedLock lock(GetTransferObserverLock());
    observer->AddRef();
    m_observers.push_back(observer);
    m_observerCount.store(static_cast<int32_t>(m_observers.size()));
}

void CTransferManager::RemoveObserver(ITransferObserver* observer) {
    if (observer == nullptr)
        return;
    CScopedLock lock(GetTransferObserverLock());
    for (size_t i = m_observers.size(); i-- > 0;) {
        if (m_observers[i] == observer) {
            m_observers.erase(m_observers.begin() + static_cast<ptrdiff_t>(i));
            observer->Release();
        }
    }
    m_observerCount.store(static_cast<int32_t>(m_observers.size()));
}

void CTransferManager::NotifyObservers(int32_t code) {
    CScopedLock lock(GetTransferObserverLock());
    for (size_t i = m_observers.size(); i-- > 0;) {
        ITransferObserver* observer = m_observers[i];
        if (!observer->OnQueueChanged(code)) {
            m_observers.erase(m_observers.begin() + static_cast<ptrdiff_t>(i));
            observer->Release();
        }
    }
    m_observerCount.store(static_cast<int32_t>(m_observers.size()));
}

int32_t CTransferManager::CSchedulerThread::Run() {
    m_manager.SchedulerLoop();
    return OnThreadExit(0);
}

void CTransferManager::SchedulerLoop() {
    m_pool->Start();
    // Workers for as many runs as may go at once, made here rather than one by one by the
    // first passes under the queue's lock; unused, they end after the pool's idle time.
    m_pool->MakeIdleWorkers(ReadLimit(kSettingMaxConnects));
    m_seenAddedId = 0;
    m_seenRemovalStamp = 0;
    m_lastSweep = GetMillisecondsSinceStart();
    m_lastRelease = m_lastSweep;
    m_emptyReleases = 0;
    for (;;) {
        // Cleared before the pass reads the queue: a change made after this point wakes the
        // scheduler again, one made before is seen by this pass.
        m_wakePending.exchange(false);
        NotifyQueueChanges();
        if (IsStopRequested())
            break;
        {
            std::lock_guard lock(m_passLock);
            m_passWanted.store(false);
            PassLocked();
            PassWhileWanted();
        }
        // A wish left while this pass let go of the lock is not left waiting for a wake.
        if (m_passWanted.load())
            PassOnWorker();
        if (IsStopRequested())
            break;
        WaitForWake();
    }
    {
        // A worker's pass that began before the stop ends before the pool stops; later ones
        // see the stop and leave the tasks queued.
        std::lock_guard lock(m_passLock);
        m_pool->Stop();
    }
    m_queue->StopAll(true, kDefaultStopWaitMs);
    m_pool->Shutdown();
}

void CTransferManager::NotifyQueueChanges() {
    const uint32_t addedId = m_queue->GetLastAddedId();
    if (addedId != m_seenAddedId) {
        m_seenAddedId = addedId;
        NotifyObservers(kTransferTasksAdded);
    }
    const uint32_t removalStamp = m_queue->GetRemovalStamp();
    if (removalStamp != m_seenRemovalStamp) {
        m_seenRemovalStamp = removalStamp;
        NotifyObservers(kTransferTasksRemoved);
    }
}

void CTransferManager::WaitForWake() {
    // The sweep runs once a second however often the scheduler is woken: a busy queue wakes it
    // many times a second for as long as a walk lasts, and deadlines must hold all the while.
    // A pass follows every sweep, so that tasks whose retry deadline passed are started even
    // when nothing wakes the scheduler.
    const int64_t now = GetMillisecondsSinceStart();
    const int64_t sweepDue = m_lastSweep + kSweepIntervalMs;
    // Told before the open count is read: a pass on another thread that opens a run after that
    // read finds it set and wakes the scheduler (WakeIfRoom).
    m_sleepsUntilSweep.store(true);
    const int64_t releaseDue = GetReleaseDue();
    m_sleepsUntilSweep.store(releaseDue == INT64_MAX);
    const int64_t due = std::min(sweepDue, releaseDue);
    const bool woken = now < due && WaitForEither(m_wake, m_scheduler->StopEvent(),
                                                  static_cast<uint32_t>(due - now)) >= 0;
    m_sleepsUntilSweep.store(false);
    if (woken)
        return;
    if (IsStopRequested())
        return;
    m_lastRelease = GetMillisecondsSinceStart();
    if (m_lastRelease < sweepDue) {
        CountRelease(m_queue->RemoveCompletedTasks());
        return;
    }
    m_lastSweep = m_lastRelease;
    Sweep();
}

int64_t CTransferManager::GetReleaseDue() {
    // Only while transfers run: an idle queue is not woken ten times a second, and a task
    // completed meanwhile waits for the sweep. The next run starts at the short interval.
    if (m_queue->GetOpenCount() == 0) {
        m_emptyReleases = 0;
        return INT64_MAX;
    }
    // Tasks that complete one after another go every 10 ms; once a tenth of a second brought
    // none (long downloads), every 100 ms is soon enough.
    const bool busy = m_emptyReleases < kReleaseIntervalMs / kBusyReleaseIntervalMs;
    return m_lastRelease + (busy ? kBusyReleaseIntervalMs : kReleaseIntervalMs);
}

void CTransferManager::CountRelease(int removed) {
    m_emptyReleases = removed > 0 ? 0 : m_emptyReleases + 1;
}

void CTransferManager::Sweep() {
    GetSocketDeadlineTable()->Sweep();
    CountRelease(m_queue->RemoveCompletedTasks());
    if (CSessionPool* pool = PeekSessionPool())
        pool->CloseSessions(ReadSessionIdleSeconds());
}

CTransferManager* GetTransferManager() {
    return g_transferManager.Get();
}

} // namespace tollaven
