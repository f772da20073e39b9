#pragma once
// The process-wide owner of every transfer task: it files the tasks in its queue, runs the
// scheduler thread that starts queued tasks on its thread pool within the connection limits,
// and tells its observers when tasks enter or leave the queue.
//
// The scheduler passes once at every Wake (a worker at the end of each run, the views after a
// change) and at least once a second. A pool worker at the end of its run makes the pass itself
// when no other pass is under way, and the first task it starts runs on it next: the next small
// file then waits neither for the scheduler thread nor for another worker to be woken. The
// walker, after adding tasks, makes the pass on its own thread as well (WakeIfRoom), so that a
// task waits for one wake, its worker's. Once a second, however often it is woken, the scheduler
// also closes sockets whose deadline has passed, removes the completed tasks and closes sessions
// idle for longer than "Connections/Session Idle Time". While connections are open it removes the
// completed tasks every 10 ms as well, or every 100 ms once a tenth of a second brought none: a
// walk completes a task for every file it fetched, and each one holds its request and what its
// session learnt of the file until the queue lets go of it. Removing them often keeps each removal
// small: letting go at once of the thousands of tasks a walk of small files completes in a tenth
// of a second slowed its fetches for several milliseconds each time.
//
// Observers are called on the scheduler thread under the transfer observer lock; they only
// record or post the change.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "core/tasks/task_item.h"
#include "core/tasks/thread_pool.h"
#include "core/tasks/worker_thread.h"
#include "net/http/settings_copy.h"
#include "net/transfer/transfer_queue.h"
#include "platform/kernel/event.h"

namespace tollaven {

// Codes of ITransferObserver::OnQueueChanged.
enum ETransferQueueChange : int32_t {
    kTransferTasksRemoved = 0,
    kTransferTasksAdded = 1,
};

class ITransferObserver {
public:
    virtual ~ITransferObserver() = default;
    virtual int32_t AddRef() = 0;
    virtual int32_t Release() = 0;
    // False drops the observer (and the manager's reference of it).
    virtual bool OnQueueChanged(int32_t code) = 0;
};

class CTransferManager : public ITaskContext {
public:
    // A manager with one reference, its pool stopped and no scheduler running.
    CTransferManager();
    CTransferManager(const CTransferManager&) = delete;
    CTransferManager& operator=(const CTransferManager&) = delete;

    int32_t AddRef() override;
    // Deletes the manager at 0 (stopping it first).
    int32_t Release() override;

    // Files the task (a reference is taken); a task already held is ignored.
    virtual void AddTask(ITaskItem* task);
    // Makes the scheduler pass at once.
    void Wake() override;
    // Wake for tasks just queued, made only when a connection is free: while every connection
    // is taken nothing can start before a run ends, and the end of every run makes a pass
    // anyway. The walker queues a file for every one that ends, and would otherwise wake the
    // scheduler thread for each. The pass is made on the calling thread (as a worker makes it
    // at the end of its run), which may therefore wait for another pass to let go: never from
    // the user-interface thread, and never with a lock held that a pass or a task takes.
    void WakeIfRoom();
    // Starts the scheduler thread.
    virtual void Start();
    // Stops every task and waits for their workers, then stops the scheduler thread, which
    // shuts the pool down.
    virtual void Stop();
    // Stops every task and waits for their workers (re-stopping each every 100 ms), then wakes
    // the scheduler. Returns how many tasks still had a worker after `waitLimitMs`.
    virtual int StopAll(uint32_t waitLimitMs = kDefaultStopWaitMs);
    virtual bool IsStopRequested();
    // 0: the id of the task added last; 1: the stamp of the last removal; any other index 0.
    virtual uint32_t GetQueueStamp(int index);
    // Empties `tasks` and appends every task with an id above `id` (in id order), each with a
    // reference when `addRef` is set; 0xFFFFFFFF gives none. Returns the number appended.
    virtual int GetTasksAfter(uint32_t id, std::vector<ITaskItem*>& tasks, bool addRef);

    // Null is ignored. Remove drops every entry of the observer, one reference each.
    void AddObserver(ITransferObserver* observer);
    void RemoveObserver(ITransferObserver* observer);
    // From the last observer to the first, under the observer lock.
    void NotifyObservers(int32_t code);

    CTransferQueue& GetQueue() { return *m_queue; }

    // Longer than any wait a stopped worker can be in (a question to the user waits 60 s).
    static constexpr uint32_t kDefaultStopWaitMs = 90000;
    // The slice of the scheduler's wait and the period of its sweep.
    static constexpr uint32_t kSweepIntervalMs = 1000;
    // The period of the removal of completed tasks while tasks are at work (see above), and
    // while the removals of the last 100 ms found some.
    static constexpr uint32_t kReleaseIntervalMs = 100;
    static constexpr uint32_t kBusyReleaseIntervalMs = 10;

protected:
    virtual ~CTransferManager();

private:
    class CSchedulerThread : public CWorkerThread {
    public:
        explicit CSchedulerThread(CTransferManager& manager) : m_manager(manager) {}
        CEvent& StopEvent() { return GetStopEvent(); }

    protected:
        void OnStopRequested() override {}
        int32_t Run() override;

    private:
        CTransferManager& m_manager;
    };

    void SchedulerLoop();
    // Wakes the scheduler thread unless a wake is pending already.
    void WakeScheduler();
    // One start of the queued tasks within the limits; with m_passLock held.
    void PassLocked();
    // The pass on a pool worker that ends its run, or, while another pass holds the pass lock,
    // the wish for one left with that pass; false when it could not be made there.
    bool PassOnWorker();
    // Passes again for as long as a wish for a pass was left; with m_passLock held.
    void PassWhileWanted();
    // Tells the observers of additions and removals since the last look.
    void NotifyQueueChanges();
    // Waits for a wake, a stop or the next sweep or removal of completed tasks; sweeps or
    // removes them whenever one is due.
    void WaitForWake();
    // When the completed tasks are next to be removed: soon while connections are open,
    // otherwise at the sweep.
    int64_t GetReleaseDue();
    // Notes what a removal of completed tasks found, for the interval to the next.
    void CountRelease(int removed);
    void Sweep();

    std::atomic<int32_t> m_refCount{1};
    std::unique_ptr<CTransferQueue> m_queue;
    std::unique_ptr<CThreadPool> m_pool;
    CEvent m_wake{false, false};
    // Set by the first Wake after the scheduler began a pass, cleared as the next pass begins:
    // the ends of a batch of runs that come while a pass is due cost one wake, not one each.
    std::atomic<bool> m_wakePending{false};
    // One pass at a time, on the scheduler or on a worker. Lock order: this lock, then the
    // queue's list lock (and the task locks after it).
    std::mutex m_passLock;
    // Set by a thread that wants a pass; taken by the holder of m_passLock, which passes again
    // and looks once more after it lets go, so that a wish never waits for the next wake.
    std::atomic<bool> m_passWanted{false};
    CSettingsCopy m_passSettings; // guarded by m_passLock
    // The connection limits read from m_passSettings, and the copy they were read from; all
    // guarded by m_passLock.
    uint32_t m_passLimitsCopy = 0;
    int32_t m_passMaxTotal = 1;
    int32_t m_passMaxPerHost = 1;
    std::unique_ptr<CSchedulerThread> m_scheduler;
    // Guarded by the transfer observer lock.
    std::vector<ITransferObserver*> m_observers;
    // The size of m_observers, readable without the lock.
    std::atomic<int32_t> m_observerCount{0};
    // While the scheduler waits with no run open, so for the sweep only (WaitForWake).
    std::atomic<bool> m_sleepsUntilSweep{false};

    // Scheduler thread only.
    uint32_t m_seenAddedId = 0;
    uint32_t m_seenRemovalStamp = 0;
    int64_t m_lastSweep = 0;
    int64_t m_lastRelease = 0;
    uint32_t m_emptyReleases = 0; // removals in a row that found no completed task
};

// The process-wide manager, made on first use (starting nothing); at exit it is stopped and
// released.
CTransferManager* GetTransferManager();

} // namespace tollaven
