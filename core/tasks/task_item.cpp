#include "core/tasks/task_item.h"

#include <memory>

#include "core/base/result_code.h"
#include "core/tasks/task_thread.h"
#include "core/tasks/thread_pool.h"

namespace tollaven {
namespace {

std::atomic<uint32_t> g_nextTaskId{kFirstTaskId};

// The worker of a task that Start is handing to a thread; no thread has this id.
constexpr pid_t kWorkerBeingStarted = -1;

} // namespace

// Made on first use and never destroyed: a manager may be released by a static destructor at
// exit.
CCriticalSection& GetTransferObserverLock() {
    static CCriticalSection* lock = new CCriticalSection;
    return *lock;
}

// One start's references to its task and its context, handed to the worker.
struct ITaskItem::SStartedJob {
    ITaskItem* task;
    ITaskContext* context;
};

ITaskItem::ITaskItem() : m_clock(&GetSystemClockSource()) {
    Init();
}

ITaskItem::~ITaskItem() {
    RemoveAllListeners();
}

void ITaskItem::Init() {
    m_id = g_nextTaskId.fetch_add(1);
    m_logId.store(0);
    CScopedLock lock(m_stateLock);
    m_retryDeadline = 0;
    m_worker = 0;
    m_queueLinks = CTaskQueueLinks{};
    m_owner.store(nullptr);
}

int32_t ITaskItem::AddRef() {
    return m_refCount.fetch_add(1) + 1;
}

int32_t ITaskItem::Release() {
    const int32_t count = m_refCount.fetch_sub(1) - 1;
    if (count == 0) {
        delete this;
    }
    return count;
}

void ITaskItem::Queue() {
    {
        CScopedLock lock(m_stateLock);
        if (m_worker != 0 || m_state == kTaskCompleted || m_state == kTaskRunning ||
            m_state == kTaskQueued) {
            return;
        }
        m_state = kTaskQueued;
        ChangedLocked();
    }
    NotifyStateChanged(false);
}

void ITaskItem::Stop() {
    {
        CScopedLock lock(m_stateLock);
        if (m_state != kTaskRunning && m_state != kTaskQueued) {
            return;
        }
        m_state = kTaskStopped;
        m_result = kResultStopped;
        ChangedLocked();
    }
    NotifyStateChanged(true);
}

void ITaskItem::Complete() {
    {
        CScopedLock lock(m_stateLock);
        if (m_state == kTaskCompleted) {
            return;
        }
        m_state = kTaskCompleted;
        ChangedLocked();
    }
    NotifyStateChanged(true);
}

void ITaskItem::Run() {
    OnThreadEnd();
}

int32_t ITaskItem::PreStartCheck() {
    return 0;
}

void ITaskItem::SetResult(int32_t code) {
    {
        CScopedLock lock(m_stateLock);
        m_result = code;
    }
    NotifyListeners(kTaskChangedState);
}

bool ITaskItem::Start(CThreadPool* pool, ITaskContext* context) {
    bool started = false;
    const bool result = StartQuietly(pool, context, started);
    if (started) {
        NotifyListeners(kTaskChangedState);
    }
    return result;
}

bool ITaskItem::StartQuietly(CThreadPool* pool, ITaskContext* context, bool& started) {
    started = false;
    std::unique_ptr<SStartedJob> job;
    {
        CScopedLock lock(m_stateLock);
        if (m_worker != 0 || m_state != kTaskQueued || GetRetryDelayLeftLocked() >= 1) {
            return true;
        }
        const int32_t check = PreStartCheck();
        if (check != 0) {
            return check > 0;
        }
        AddRef();
        if (context != nullptr) {
            context->AddRef();
        }
        job = std::make_unique<SStartedJob>(SStartedJob{this, context});
        // The task is claimed before the hand-off, which runs without the state lock (waking a
        // worker is a system call): no other Start takes it meanwhile, and a run that ends
        // before its thread id is recorded finds the task running.
        m_worker = kWorkerBeingStarted;
        m_state = kTaskRunning;
        ChangedLocked();
    }
    SStartedJob* handed = job.release(); // the worker owns it once the hand-off succeeds
    const pid_t worker = pool != nullptr ? pool->Submit(&RunStartedJob, handed)
                                         : StartTaskThread(&RunStartedJob, handed);
    if (worker != 0) {
        // A run that ended already dropped its worker; its end stands. Nobody waits for the
        // worker to become known, only for it to go, so no wait needs waking.
        pid_t claimed = kWorkerBeingStarted;
        m_worker.compare_exchange_strong(claimed, worker);
        started = true;
        return true;
    }
    job.reset(handed);
    {
        CScopedLock lock(m_stateLock);
        m_worker = 0;
        // Queued again, unless a Stop or a Complete came meanwhile; nobody was told of the
        // running state, so nobody is told of its end.
        if (m_state == kTaskRunning) {
            m_state = kTaskQueued;
        }
        m_retryDeadline = NowMs() + kTaskStartRetryMs;
        ChangedLocked();
    }
    // No thread: the caller holds its own references, so neither goes to 0 here.
    if (context != nullptr) {
        context->Release();
    }
    Release();
    return false;
}

void ITaskItem::RunStartedJob(void* parameter) {
    std::unique_ptr<SStartedJob> job(static_cast<SStartedJob*>(parameter));
    job->task->Run();
    if (job->context != nullptr) {
        // The run is over and no lock is held: a task that the wake starts on this thread may
        // run here next.
        CThreadPool::CFollowUpScope followUp;
        job->context->Wake();
        job->context->Release();
    }
    job->task->Release();
}

void ITaskItem::OnThreadEnd() {
    {
        CScopedLock lock(m_stateLock);
        if (m_state == kTaskCompleted || m_state == kTaskStopped) {
            if (m_result == 0) {
                m_result = kResultStopped;
            }
        } else {
            m_state = m_result != 0 ? kTaskStopped : kTaskFinished;
        }
        m_worker = 0;
        ChangedLocked();
    }
    NotifyStateChanged(true);
}

void ITaskItem::SetProgress(int64_t localBytes, int64_t remoteBytes, int32_t speed,
                            int32_t elapsedSeconds, int32_t secondsLeft) {
    {
        CScopedLock lock(m_stateLock);
        m_localBytes = localBytes;
        m_remoteBytes = remoteBytes;
        m_speed = speed;
        m_elapsedSeconds = elapsedSeconds;
        m_secondsLeft = secondsLeft;
    }
    NotifyListeners(kTaskChangedProgress);
}

void ITaskItem::GetStatus(CTaskStatus& status) {
    CScopedLock lock(m_stateLock);
    status.operation = m_operation;
    status.state = m_state;
    status.result = m_result;
    status.reserved = 0;
    status.localBytes = m_localBytes;
    status.remoteBytes = m_remoteBytes;
    status.speed = m_speed;
    status.elapsedSeconds = m_elapsedSeconds;
    status.secondsLeft = m_secondsLeft;
}

void ITaskItem::SetRetryDelay(int64_t ms) {
    CScopedLock lock(m_stateLock);
    m_retryDeadline = NowMs() + ms;
}

int64_t ITaskItem::GetRetryDelayLeft() {
    CScopedLock lock(m_stateLock);
    return GetRetryDelayLeftLocked();
}

int64_t ITaskItem::GetRetryDelayLeftLocked() {
    const int64_t left = m_retryDeadline - NowMs();
    return left > 0 ? left : 0;
}

int64_t ITaskItem::NowMs() {
    return m_clock.load()->GetMillisecondsSinceStart();
}

void ITaskItem::NotifyStateChanged(bool ended) {
    if (ITaskOwner* owner = m_owner.load()) {
        owner->OnTaskStateChanged(this);
    }
    NotifyListeners(ended ? kTaskChangedState | kTaskChangedEnd : kTaskChangedState);
}

} // namespace tollaven
