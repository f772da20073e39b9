#pragma once
// A set of reusable threads that run short jobs (the runs of transfer tasks). A job goes to an
// idle worker, or to a new thread when none is idle; a worker with nothing to do ends after the
// idle time (5000 ms unless the owner gives another). There is no limit on the number of
// threads: the transfer manager's connection limits bound how many jobs run at once.
//
// A worker whose job returned without a follow-up looks for the next job a short while (the
// look time, 100 us unless the owner gives another) before it sleeps, and a job goes to such a
// worker before one that sleeps: a sleeping worker takes tens of microseconds to wake, and a
// walk hands the next small file over about that soon after a run ends. Otherwise the first
// idle worker in order takes it. While most looks are in vain the workers rest from looking
// (CLookPolicy), so that their spinning does not slow the threads that would hand jobs over.
//
// A job handed to a worker always runs, even when the pool is stopped right after: the task it
// runs counts as running until its run ends, and whoever waits for that must not wait for ever.
// Workers never join themselves: one that ends is joined by the next Submit or by Shutdown.
// A worker's follow-up job (CFollowUpScope) counts as handed to it: it runs even after a stop.
// Submit prefers, in this order, the calling worker's own follow-up, a worker about to be free
// (in its CFollowUpScope), an idle worker (one still looking, else one woken), a new thread.

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "core/tasks/look_policy.h"

namespace tollaven {

class CThread;

class CThreadPool {
public:
    using JobProcedure = void (*)(void* parameter);

    static constexpr uint32_t kDefaultIdleTimeoutMs = 5000;
    static constexpr std::chrono::microseconds kDefaultLookTime{100};

    // A new pool accepts no job until Start.
    explicit CThreadPool(uint32_t idleTimeoutMs = kDefaultIdleTimeoutMs,
                         std::chrono::microseconds lookTime = kDefaultLookTime);
    // Shuts the pool down: waits for every job in progress.
    ~CThreadPool();
    CThreadPool(const CThreadPool&) = delete;
    CThreadPool& operator=(const CThreadPool&) = delete;

    void Start();
    // Refuses new jobs and wakes every idle worker so that it ends; does not wait.
    void Stop();
    // Stop, then wait until every worker has run its job and ended, and join them all. From a
    // job of this pool it only stops, since that worker cannot wait for its own end.
    void Shutdown();

    // Hands the job to a worker at the lowest priority. Returns the kernel id of the thread
    // that will run it (the task's worker token), 0 when the pool is stopping or no thread can
    // be had.
    pid_t Submit(JobProcedure procedure, void* parameter);

    // Makes idle workers until `count` are idle (fewer when the pool stops or no thread can be
    // had), each thread made without the pool's lock: the first jobs of a run then find workers
    // waiting rather than each making one, under whatever lock its submitter holds. They end
    // after the idle time like any worker.
    void MakeIdleWorkers(int count);

    // Workers that have not left yet, busy or idle.
    int GetWorkerCount();
    // Whether the calling thread is a worker of this pool inside a CFollowUpScope: its job is
    // about to return and it holds no lock of its caller.
    bool IsFollowUpThread() const;

    // Opened by a job on a pool worker when all that is left of it is to let go: the first job
    // that worker then submits is kept for it and runs as soon as its job returns, instead of
    // waking another thread for it. Until its job returns, a job that another thread submits
    // may also become its follow-up, again without a wake, while it has none: when several runs
    // end at once and one of their workers starts the next tasks for all of them, each goes to
    // a worker that is about to be free rather than to one that sleeps. Other jobs are handed
    // out as ever. On a thread of no pool it changes nothing.
    class CFollowUpScope {
    public:
        CFollowUpScope();
        ~CFollowUpScope();
        CFollowUpScope(const CFollowUpScope&) = delete;
        CFollowUpScope& operator=(const CFollowUpScope&) = delete;

    private:
        CThreadPool* m_previous;
    };

    // Opened around Submits made under a lock of the caller's: the idle workers they hand jobs
    // to are woken as it closes, once the caller let go of its lock, rather than at once, so
    // that a sleeping worker's wake (a system call) does not lengthen the caller's hold. Only
    // Submits on the thread that opened it are held back; no code may wait for a job submitted
    // within it before it closes.
    class CWakeBatch {
    public:
        CWakeBatch();
        ~CWakeBatch();
        CWakeBatch(const CWakeBatch&) = delete;
        CWakeBatch& operator=(const CWakeBatch&) = delete;

    private:
        friend class CThreadPool;
        CWakeBatch* m_previous;
        std::vector<std::shared_ptr<std::condition_variable>> m_wakes;
    };

private:
    struct SWorker;
    // The record of the worker that the calling thread is, if any.
    static SWorker*& OwnWorker();

    void WorkerLoop(SWorker* worker);
    // Runs the worker's jobs until it is told to end or stays idle for the idle time; called
    // and returning with m_mutex held.
    void ServeJobs(SWorker* worker, std::unique_lock<std::mutex>& lock);
    // A worker whose thread is made but suspended until it joins the pool.
    std::unique_ptr<SWorker> MakeWorker();
    pid_t StartWorkerLocked(JobProcedure procedure, void* parameter);
    // Joins the worker to the pool and lets its thread run; returns its thread id.
    pid_t AddWorkerLocked(std::unique_ptr<SWorker> worker);
    int CountIdleLocked() const;
    // A worker whose job is in its CFollowUpScope and has no follow-up job yet.
    SWorker* FindFinishingLocked();
    // An idle worker: one that still looks for a job before it sleeps (it needs no wake), else
    // the first.
    SWorker* FindIdleLocked();
    // Looks a short while, without the lock, for a job handed to the worker before it sleeps;
    // called and returning with m_mutex held. True when one was handed.
    bool LookForJob(SWorker* worker, std::unique_lock<std::mutex>& lock);
    void WakeAllLocked();
    // Joins the workers that have ended.
    void JoinEnded();

    const uint32_t m_idleTimeoutMs;
    const std::chrono::microseconds m_lookTime;
    // Guards everything below. A job runs without it.
    std::mutex m_mutex;
    bool m_stopping = true;
    CLookPolicy m_lookPolicy;
    // Notified whenever a worker leaves m_workers.
    std::condition_variable m_workerLeft;
    // In array order: Submit gives a job to the first idle one.
    std::vector<std::unique_ptr<SWorker>> m_workers;
    // Workers that left m_workers and whose thread is ending or has ended.
    std::vector<std::unique_ptr<SWorker>> m_ended;
};

} // namespace tollaven
