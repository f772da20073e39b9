#pragma once
// The abstract, reference-counted base of every queued job (the transfer task derives from it).
// A task has a process-wide id, a state and a result code, a retry deadline, progress figures,
// the worker thread that runs it, the links by which its queue files it by state, and
// listeners that are told of every change.
//
// States: new -> queued (Queue) -> running (Start, once a worker was had) -> finished (the run
// ended with result 0) or stopped (a nonzero result, or Stop); the owner then completes it
// (Complete, from any state) or queues it again. Stop makes a running task "stopped" while its
// worker still runs, so its queue counts it out of the running tasks (and out of its host's
// connections) a moment before its connection closes.
//
// Locks, each task its own: the state lock guards the changes of state, result, worker, deadline
// and progress; the listener lock guards the listener array. State, result and worker are also
// kept as atomics, so that the many looks at them (is the task finished, has it a worker) take
// no lock; every change is still made under the state lock, so that a change that depends on
// more than one of them sees them together. The operation is an atomic of its own. No code
// holds the state or listener locks of two tasks at once. Order: a queue's list lock, then the task
// state lock. Start hands the task to the thread pool (its lock) after it let go of the state lock,
// having claimed the task under it. The owner notifier and the listeners are called with no task
// lock held, on the thread that made the change; a listener only records or posts the change (it
// runs under the task's listener lock) and never holds a lock of its own while it adds or removes
// itself.

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/base/stop_signal.h"
#include "core/tasks/clock_source.h"
#include "platform/kernel/critical_section.h"
#include "platform/kernel/event.h"

namespace tollaven {

class CThreadPool;
class ITaskItem;

// The numbers are stored and shown by the views, so they never change.
enum ETaskState : int32_t {
    kTaskNew = 0,
    kTaskStopped = 1,
    kTaskQueued = 2,
    kTaskRunning = 3,
    kTaskFinished = 4, // the run ended with result 0; the task waits for its owner
    kTaskCompleted = 5,
};

enum ETaskOperation : int32_t {
    kTaskOperationNone = 0,
    kTaskOperationDownload = 1,
    kTaskOperationUpload = 2,
    kTaskOperationFileInfo = 6,
};

// Listener codes; listeners test them as bits.
enum ETaskChange : int32_t {
    kTaskChangedState = 1, // state or result code
    // Always with 1: the task reached an end (its run ended, or it was stopped or completed),
    // so a listener that waits for ends need not read the state of every change.
    kTaskChangedEnd = 2,
    kTaskChangedProgress = 4,
    kTaskRequestReplaced = 32,
    kTaskRequestReplacedWithLog = 48, // and a new log was made for it
};

inline constexpr uint32_t kFirstTaskId = 1000;
// How long a task that could not get a thread waits before it is tried again.
inline constexpr int64_t kTaskStartRetryMs = 10000;

// A snapshot of what the views show of a task. The initial values are those of a task that
// was never read.
struct CTaskStatus {
    int32_t operation = kTaskOperationNone;
    int32_t state = kTaskNew;
    int32_t result = 0;
    int32_t reserved = 0;
    int64_t localBytes = 0;
    int64_t remoteBytes = -1; // -1 unknown
    int32_t speed = -1;       // bytes per second, -1 unknown
    int32_t elapsedSeconds = 0;
    int32_t secondsLeft = -1; // -1 unknown
};

class ITaskListener {
public:
    virtual ~ITaskListener() = default;
    virtual int32_t AddRef() = 0;
    virtual int32_t Release() = 0;
    // False drops the listener (and the task's reference of it).
    virtual bool OnTaskChanged(ITaskItem* task, int32_t code) = 0;
};

// What started a task (the transfer manager): woken when a run ends, so the next task can
// start at once.
class ITaskContext {
public:
    virtual ~ITaskContext() = default;
    virtual int32_t AddRef() = 0;
    virtual int32_t Release() = 0;
    virtual void Wake() = 0;
};

// The queue that holds a task: told after every state change so that it files the task in
// the list of its new state.
class ITaskOwner {
public:
    virtual ~ITaskOwner() = default;
    virtual void OnTaskStateChanged(ITaskItem* task) = 0;
};

// Where the queue keeps a task in its lists. These belong to the queue and are guarded by its
// list lock; the task only gives them room.
struct CTaskQueueLinks {
    ITaskItem* next = nullptr;
    ITaskItem* previous = nullptr;
    int32_t listIndex = -1;
    std::string hostKey;
    // Whether the queue counts the task as holding a connection, and under which host key.
    bool open = false;
    std::string openHostKey;
};

// The process-wide lock of the transfer manager's observers; not taken here.
CCriticalSection& GetTransferObserverLock();

class ITaskItem {
public:
    ITaskItem();
    ITaskItem(const ITaskItem&) = delete;
    ITaskItem& operator=(const ITaskItem&) = delete;

    virtual int32_t AddRef();
    // Deletes the task when the count reaches 0.
    virtual int32_t Release();
    // New, stopped or finished, with no worker: the task becomes queued.
    virtual void Queue();
    // Queued or running: the task becomes stopped with result 1. A running worker goes on
    // until its run notices.
    virtual void Stop();
    // From any state but completed: the owner has taken the result.
    virtual void Complete();
    // The work, on the worker thread. A derived task does its work and calls OnThreadEnd at
    // the end; the base only ends the run.
    virtual void Run();
    // Calls the listeners from the last to the first under the task's listener lock.
    virtual void NotifyListeners(int32_t code);
    // Asked by Start under the task's state lock: 0 starts the task, a positive value skips it
    // for now (Start returns true), a negative one refuses (Start returns false).
    virtual int32_t PreStartCheck();
    // The key of the per-host connection limit.
    virtual std::string GetHostKey() = 0;
    // The same key written into `out`, whose room is reused: the queue asks at every move of
    // the task between its lists.
    virtual void CopyHostKey(std::string& out) { out = GetHostKey(); }

    // Runs the task on a pool worker (on a thread of its own without a pool). False when no
    // thread could be had (the task stays queued and may be tried again after 10000 ms) or
    // PreStartCheck refused; true otherwise, also when nothing was to be done (a worker is
    // attached, the task is not queued or its retry deadline has not passed).
    bool Start(CThreadPool* pool, ITaskContext* context);
    // Start without telling the listeners of the start: `started` says whether a worker was
    // had, and the caller then tells them (NotifyListeners with code 1) once it let go of its
    // own locks. The queue starts tasks under its list lock, which every worker's end takes.
    bool StartQuietly(CThreadPool* pool, ITaskContext* context, bool& started);
    // The end of a run: result 0 gives finished, another result stopped; a task stopped or
    // completed meanwhile keeps its state and gets result 1 if it had none. The worker is
    // dropped and whoever waits for it is woken.
    void OnThreadEnd();
    void SetResult(int32_t code);

    uint32_t GetId() const { return m_id; }
    // 0 and 0xFFFFFFFF mean no log.
    uint32_t GetLogId() const { return m_logId.load(); }
    void SetLogId(uint32_t logId) { m_logId.store(logId); }
    int32_t GetState() const { return m_state.load(); }
    int32_t GetResult() const { return m_result.load(); }
    void SetOperation(int32_t operation) { m_operation.store(operation); }
    // Sets the progress figures together and tells the listeners (code 4).
    void SetProgress(int64_t localBytes, int64_t remoteBytes, int32_t speed, int32_t elapsedSeconds,
                     int32_t secondsLeft);
    // Fills every field under the task's state lock.
    void GetStatus(CTaskStatus& status);

    // Stopped or completed.
    bool IsFinished() const {
        const int32_t state = m_state.load();
        return state == kTaskCompleted || state == kTaskStopped;
    }
    bool IsQueued() const { return m_state.load() == kTaskQueued; }
    bool IsCompleted() const { return m_state.load() == kTaskCompleted; }
    bool HasThread() const { return m_worker.load() != 0; }
    // The kernel id of the worker thread, 0 when none.
    pid_t GetThreadHandle() const { return m_worker.load(); }

    // The retry deadline becomes now + ms.
    void SetRetryDelay(int64_t ms);
    // Milliseconds until the retry deadline, 0 once it has passed.
    int64_t GetRetryDelayLeft();
    // The clock of the retry deadline; tests give one they move by hand.
    void SetClockSource(IClockSource* clock) { m_clock.store(clock); }

    // Adds a reference and appends; null is ignored.
    void AddListener(ITaskListener* listener);
    // Removes every entry of the listener, releasing one reference per entry.
    void RemoveListener(ITaskListener* listener);
    void RemoveAllListeners();

    // Waits for the task to be started (while it is queued) and then for its worker to end.
    // True when the task has no worker (any more); false on time-out (kInfinite waits for
    // ever) or when the stop signal (may be null) asks to stop, which is asked at least every
    // 300 ms. Never call it with the task's state lock held.
    bool WaitForThread(uint32_t timeoutMs, IStopSignal* stop);

    // The queue's links and the queue itself. The owner stays set while the queue moves the
    // task between its lists, so that no state change goes unfiled.
    CTaskQueueLinks& GetQueueLinks() { return m_queueLinks; }
    ITaskOwner* GetOwner() const { return m_owner.load(); }
    void SetOwner(ITaskOwner* owner) { m_owner.store(owner); }

protected:
    virtual ~ITaskItem();
    // A new id and no log, deadline, worker or links.
    void Init();
    // The task's state lock, for what a derived task guards together with its state.
    CCriticalSection& GetStateLock() { return m_stateLock; }

private:
    struct SStartedJob;
    static void RunStartedJob(void* parameter);

    int64_t NowMs();
    // Both with the state lock held.
    int64_t GetRetryDelayLeftLocked();
    void ChangedLocked() { m_changed.notify_all(); }
    // Tells the owner and the listeners (code 1, with kTaskChangedEnd for an end) of a state
    // change; no task lock held.
    void NotifyStateChanged(bool ended);

    std::atomic<int32_t> m_refCount{1};
    uint32_t m_id = 0;
    std::atomic<uint32_t> m_logId{0};
    std::atomic<IClockSource*> m_clock;
    std::atomic<int32_t> m_operation{kTaskOperationNone};

    CCriticalSection m_stateLock;
    // Changed under m_stateLock only; read without it.
    std::atomic<int32_t> m_state{kTaskNew};
    std::atomic<int32_t> m_result{0};
    std::atomic<pid_t> m_worker{0};
    // Guarded by m_stateLock.
    int64_t m_retryDeadline = 0;
    int64_t m_localBytes = 0;
    int64_t m_remoteBytes = -1;
    int32_t m_speed = -1;
    int32_t m_elapsedSeconds = 0;
    int32_t m_secondsLeft = -1;
    // Notified, under m_stateLock, on every change of state or worker.
    std::condition_variable_any m_changed;

    CCriticalSection m_listenerLock;
    std::vector<ITaskListener*> m_listeners; // guarded by m_listenerLock

    CTaskQueueLinks m_queueLinks;
    std::atomic<ITaskOwner*> m_owner{nullptr};
};

// Waits for each task in turn with one shared time-out (the time each wait took is taken from
// it, never below 0); stops early when the stop signal asks. Returns how many tasks had no
// worker (any more).
int32_t WaitForTasks(std::span<ITaskItem* const> tasks, uint32_t timeoutMs, IStopSignal* stop);

} // namespace tollaven
