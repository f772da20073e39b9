#include "core/tasks/thread_pool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <utility>

#include "platform/kernel/spin_wait.h"
#include "platform/kernel/thread.h"

namespace tollaven {
namespace {

// How often Shutdown wakes the workers again while it waits for them to leave.
constexpr auto kShutdownRecheck = std::chrono::milliseconds(200);

// The pool whose worker the calling thread is, if any.
thread_local CThreadPool* t_ownPool = nullptr;
// The pool whose CFollowUpScope lives on the calling thread, if any.
thread_local CThreadPool* t_followUpPool = nullptr;
// The innermost CWakeBatch open on the calling thread, if any.
thread_local CThreadPool::CWakeBatch* t_wakeBatch = nullptr;

enum EWorkerBusy : int { kWorkerIdle = 0, kWorkerHasJob = 1, kWorkerEnding = 2 };

} // namespace

struct CThreadPool::SWorker {
    pid_t threadId = 0;
    // Set by the worker's own CFollowUpScope, cleared under m_mutex as its job returns: the job
    // is about to return, so a job handed to it as its follow-up needs no wake.
    std::atomic<bool> finishing{false};
    // The next six are guarded by the pool's m_mutex.
    JobProcedure procedure = nullptr;
    void* parameter = nullptr;
    int busy = kWorkerIdle;
    // Set with busy = kWorkerHasJob while the worker is idle, cleared as it takes the job: what
    // the worker watches while it looks for a job without the lock.
    std::atomic<bool> handed{false};
    // While the worker looks for a job before it sleeps; a job handed to it then needs no wake.
    std::atomic<bool> looking{false};
    // The follow-up job, run when the current one returns.
    JobProcedure nextProcedure = nullptr;
    void* nextParameter = nullptr;
    // Shared with Submit, which notifies after it let go of m_mutex (a worker woken under the
    // lock would only block on it again); the record itself may be gone by then.
    std::shared_ptr<std::condition_variable> wake = std::make_shared<std::condition_variable>();
    // Last, so that it is destroyed (joined) first.
    std::unique_ptr<CThread> thread;
};

CThreadPool::CThreadPool(uint32_t idleTimeoutMs, std::chrono::microseconds lookTime)
    : m_idleTimeoutMs(idleTimeoutMs), m_lookTime(lookTime) {}

CThreadPool::SWorker*& CThreadPool::OwnWorker() {
    thread_local SWorker* own = nullptr;
    return own;
}

CThreadPool::CFollowUpScope::CFollowUpScope() : m_previous(t_followUpPool) {
    t_followUpPool = t_ownPool;
    if (SWorker* own = OwnWorker()) {
        own->finishing.store(true);
    }
}

CThreadPool::CFollowUpScope::~CFollowUpScope() {
    t_followUpPool = m_previous;
    // What the job does after the scope (releasing what it held) may take a while: jobs of
    // other threads go to idle workers again. One handed over already still runs here.
    if (SWorker* own = OwnWorker(); own != nullptr && m_previous == nullptr) {
        own->finishing.store(false);
    }
}

CThreadPool::CWakeBatch::CWakeBatch() : m_previous(t_wakeBatch) {
    t_wakeBatch = this;
}

CThreadPool::CWakeBatch::~CWakeBatch() {
    t_wakeBatch = m_previous;
    for (auto& wake : m_wakes) {
        wake->notify_all();
    }
}

CThreadPool::~CThreadPool() {
    Shutdown();
}

void CThreadPool::Start() {
    std::lock_guard lock(m_mutex);
    m_stopping = false;
}

void CThreadPool::Stop() {
    std::lock_guard lock(m_mutex);
    m_stopping = true;
    WakeAllLocked();
}

void CThreadPool::Shutdown() {
    if (t_ownPool == this) {
        Stop();
        return;
    }
    {
        std::unique_lock lock(m_mutex);
        m_stopping = true;
        WakeAllLocked();
        while (!m_workers.empty()) {
            m_workerLeft.wait_for(lock, kShutdownRecheck);
            // A Start from another thread may have come between: stop again.
            m_stopping = true;
            WakeAllLocked();
        }
    }
    JoinEnded();
}

pid_t CThreadPool::Submit(JobProcedure procedure, void* parameter) {
    // Declared before the lock, so that the ended workers are joined after it went.
    std::vector<std::unique_ptr<SWorker>> ended;
    std::shared_ptr<std::condition_variable> wake;
    pid_t threadId = 0;
    {
        std::lock_guard lock(m_mutex);
        ended.swap(m_ended);
        if (m_stopping || procedure == nullptr) {
            return 0;
        }
        if (SWorker* own = OwnWorker(); own != nullptr && IsFollowUpThread()) {
            if (own->nextProcedure == nullptr) {
                own->nextProcedure = procedure;
                own->nextParameter = parameter;
                return own->threadId;
            }
        }
        if (SWorker* finishing = FindFinishingLocked()) {
            finishing->nextProcedure = procedure;
            finishing->nextParameter = parameter;
            return finishing->threadId;
        }
        SWorker* idle = FindIdleLocked();
        if (idle == nullptr) {
            return StartWorkerLocked(procedure, parameter);
        }
        idle->procedure = procedure;
        idle->parameter = parameter;
        idle->busy = kWorkerHasJob;
        idle->handed.store(true);
        wake = idle->wake;
        threadId = idle->threadId;
    }
    // The worker re-checks its job under m_mutex before it sleeps, so a wake that comes after
    // the lock went (or, in a batch, later still) is never lost.
    if (t_wakeBatch != nullptr) {
        t_wakeBatch->m_wakes.push_back(std::move(wake));
    } else {
        wake->notify_all();
    }
    return threadId;
}

CThreadPool::SWorker* CThreadPool::FindFinishingLocked() {
    for (auto& worker : m_workers) {
        if (worker->busy == kWorkerHasJob && worker->nextProcedure == nullptr &&
            worker->finishing.load()) {
            return worker.get();
        }
    }
    return nullptr;
}

CThreadPool::SWorker* CThreadPool::FindIdleLocked() {
    SWorker* first = nullptr;
    for (auto& worker : m_workers) {
        if (worker->busy != kWorkerIdle)
            continue;
        if (worker->looking.load())
            return worker.get();
        if (first == nullptr)
            first = worker.get();
    }
    return first;
}

bool CThreadPool::IsFollowUpThread() const {
    return t_followUpPool == this && t_ownPool == this;
}

int CThreadPool::GetWorkerCount() {
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_workers.size());
}

std::unique_ptr<CThreadPool::SWorker> CThreadPool::MakeWorker() {
    auto worker = std::make_unique<SWorker>();
    SWorker* raw = worker.get();
    worker->thread = std::make_unique<CThread>([this, raw] { WorkerLoop(raw); });
    if (!worker->thread->Start(kPriorityLowest, true)) {
        return nullptr;
    }
    worker->threadId = worker->thread->GetThreadId();
    return worker;
}

pid_t CThreadPool::StartWorkerLocked(JobProcedure procedure, void* parameter) {
    std::unique_ptr<SWorker> worker = MakeWorker();
    if (worker == nullptr) {
        return 0;
    }
    worker->procedure = procedure;
    worker->parameter = parameter;
    worker->busy = kWorkerHasJob;
    return AddWorkerLocked(std::move(worker));
}

pid_t CThreadPool::AddWorkerLocked(std::unique_ptr<SWorker> worker) {
    SWorker* raw = worker.get();
    m_workers.push_back(std::move(worker));
    raw->thread->Resume();
    return raw->threadId;
}

void CThreadPool::MakeIdleWorkers(int count) {
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping || CountIdleLocked() >= count) {
                return;
            }
        }
        // Made without the lock: a thread takes a fifth of a millisecond to make.
        std::unique_ptr<SWorker> worker = MakeWorker();
        if (worker == nullptr) {
            return;
        }
        std::lock_guard lock(m_mutex);
        // Another thread may have made workers meanwhile; a surplus thread, still suspended,
        // goes without running as its record does, after the lock.
        if (m_stopping || CountIdleLocked() >= count) {
            return;
        }
        AddWorkerLocked(std::move(worker));
    }
}

int CThreadPool::CountIdleLocked() const {
    return static_cast<int>(
        std::count_if(m_workers.begin(), m_workers.end(),
                      [](const auto& worker) { return worker->busy == kWorkerIdle; }));
}

void CThreadPool::WorkerLoop(SWorker* worker) {
    t_ownPool = this;
    OwnWorker() = worker;
    std::unique_lock lock(m_mutex);
    ServeJobs(worker, lock);
    worker->busy = kWorkerEnding;
    auto found = std::find_if(m_workers.begin(), m_workers.end(),
                              [worker](const auto& entry) { return entry.get() == worker; });
    m_ended.push_back(std::move(*found));
    m_workers.erase(found);
    m_workerLeft.notify_all();
    // Nothing of the record is touched after the lock goes: whoever joins it may free it.
}

void CThreadPool::ServeJobs(SWorker* worker, std::unique_lock<std::mutex>& lock) {
    const auto idleTimeout = std::chrono::milliseconds(m_idleTimeoutMs);
    bool ranJob = false;
    for (;;) {
        // A job handed over is run before a stop is honoured, so no job is ever lost.
        if (worker->busy == kWorkerHasJob) {
            JobProcedure procedure = worker->procedure;
            void* parameter = worker->parameter;
            worker->handed.store(false);
            lock.unlock();
            procedure(parameter);
            lock.lock();
            worker->finishing.store(false);
            worker->procedure = std::exchange(worker->nextProcedure, nullptr);
            worker->parameter = std::exchange(worker->nextParameter, nullptr);
            worker->busy = worker->procedure != nullptr ? kWorkerHasJob : kWorkerIdle;
            ranJob = true;
            continue;
        }
        if (m_stopping) {
            return;
        }
        // Only right after a job: a worker that slept already has no reason to expect one.
        if (std::exchange(ranJob, false) && LookForJob(worker, lock)) {
            continue;
        }
        const bool woken = worker->wake->wait_for(lock, idleTimeout, [this, worker] {
            return worker->busy == kWorkerHasJob || m_stopping;
        });
        if (!woken) {
            return; // idle for the whole idle time
        }
    }
}

bool CThreadPool::LookForJob(SWorker* worker, std::unique_lock<std::mutex>& lock) {
    if (m_lookTime.count() <= 0 || !m_lookPolicy.ShouldLook()) {
        return false;
    }
    worker->looking.store(true);
    lock.unlock();
    SpinFor(m_lookTime, [worker] { return worker->handed.load(); });
    lock.lock();
    worker->looking.store(false);
    const bool found = worker->busy == kWorkerHasJob;
    m_lookPolicy.Record(found);
    return found;
}

void CThreadPool::WakeAllLocked() {
    for (auto& worker : m_workers) {
        worker->wake->notify_all();
    }
}

void CThreadPool::JoinEnded() {
    std::vector<std::unique_ptr<SWorker>> ended;
    {
        std::lock_guard lock(m_mutex);
        ended.swap(m_ended);
    }
    // Each CThread joins as its record goes; the threads have left the loop already.
}

} // namespace tollaven
