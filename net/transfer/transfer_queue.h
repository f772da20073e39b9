#pragma once
// The transfer manager's queue: every task it holds, filed by state in six lists, and the
// connections open per host, so that the scheduler can start queued tasks oldest first within
// the overall and per-host limits.
//
// A task counts as an open connection from the moment it enters the running list until its
// worker has ended, whatever its state meanwhile: a task that was stopped still holds its
// connection until its run notices, and its host's limit must hold until then.
//
// Locks, in this order: the map lock, the list lock, then a task's state lock (the queue starts
// tasks with the list lock held, and tells their listeners once it went). Workers reach the
// queue only through OnTaskStateChanged, which takes the list lock alone.

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/tasks/task_item.h"
#include "platform/kernel/critical_section.h"

namespace tollaven {

class CThreadPool;

class CTransferQueue : public ITaskOwner {
public:
    static constexpr int kListCount = 6;

    CTransferQueue();
    // Unlinks and releases every task.
    ~CTransferQueue() override;
    CTransferQueue(const CTransferQueue&) = delete;
    CTransferQueue& operator=(const CTransferQueue&) = delete;

    // Takes a reference and files the task by its state; false (nothing done) for null or a
    // task whose id is held already. The last added id becomes the task's id.
    bool AddTask(ITaskItem* task);
    // Completes each task in turn, as its own Complete does, and files all of them in one hold
    // of the list lock once the last one's listeners were told: a walk completes the tasks of
    // every file it looked at in one pass.
    void CompleteTasks(std::span<ITaskItem* const> tasks);
    // Drops the task of that id from the map and its list and releases it; false when absent.
    bool RemoveTask(uint32_t id);
    // Removes the completed tasks whose worker has ended (one that still runs stays until a
    // later sweep, so that its connection is counted until it closes). Returns how many.
    int RemoveCompletedTasks();

    // Empties `out` and appends every task with an id above `id`, in id order, each with a
    // reference when `addRef` is set. 0xFFFFFFFF gives none. Returns the number appended.
    int GetTasksAfter(uint32_t id, std::vector<ITaskItem*>& out, bool addRef);

    // One scheduling pass: starts queued tasks, oldest first, while fewer than `maxTotal`
    // connections are open, passing over tasks whose host has `maxPerHost` open. Ends early
    // when a task could get no thread, and as soon as no host has room left. The listeners of
    // a started task hear of its start once the list lock went.
    void StartQueuedTasks(int maxTotal, int maxPerHost, CThreadPool* pool, ITaskContext* context);

    // Stops every task. With `wait`, keeps stopping each task every 100 ms until its worker has
    // ended or `waitLimitMs` has passed in all; no queue lock is held meanwhile. Returns how many
    // tasks still had a worker at the end.
    int StopAll(bool wait, uint32_t waitLimitMs = kInfinite);

    // Files the task in the list of its state and keeps its host's open count (inside
    // CompleteTasks on its thread, once all of them are complete).
    void OnTaskStateChanged(ITaskItem* task) override;

    uint32_t GetLastAddedId();
    uint32_t GetRemovalStamp();

    // What tests and the views read.
    int GetTaskCount();
    int GetListCount(int state);
    uint32_t GetListStamp(int state);
    // The tasks of a list from its head (no references added; for checks under a quiet queue).
    std::vector<ITaskItem*> GetListTasks(int state);
    int GetOpenCount();
    int GetOpenCount(const std::string& hostKey);

private:
    struct SList {
        ITaskItem* head = nullptr;
        ITaskItem* tail = nullptr;
        int32_t count = 0;
        uint32_t stamp = 0;
    };
    struct SHostCounts {
        int32_t open = 0;   // tasks that hold a connection (see above)
        int32_t queued = 0; // tasks in the queued list
    };

    // The pass; takes the list lock. The tasks that got a worker are appended to `started`,
    // each with a reference.
    void StartWithListLock(int maxTotal, int maxPerHost, CThreadPool* pool, ITaskContext* context,
                           std::vector<ITaskItem*>& started);
    // All with the list lock held.
    void Unlink(ITaskItem* task);
    void Append(ITaskItem* task, int32_t state);
    void FileLocked(ITaskItem* task);
    // Counts the task as open or not, by its list and its worker.
    void UpdateOpenLocked(ITaskItem* task);
    void ForgetOpenLocked(ITaskItem* task);
    void AddHostCounts(const std::string& hostKey, int32_t open, int32_t queued);
    bool HasRoom(const std::string& hostKey, int maxPerHost);
    // Hosts with queued tasks and room for one more; the empty key (no per-host limit) counts
    // as one host.
    int CountHostsWithRoom(int maxPerHost);
    static uint32_t NextStamp(uint32_t previous);

    // Guards m_tasks, m_lastAddedId and m_removalStamp.
    CCriticalSection m_mapLock;
    std::map<uint32_t, ITaskItem*> m_tasks;
    uint32_t m_lastAddedId = 0;
    uint32_t m_removalStamp = 0;

    // Guards the lists, the host counts, the open count and the tasks' queue links.
    CCriticalSection m_listLock;
    SList m_lists[kListCount];
    std::unordered_map<std::string, SHostCounts> m_hosts;
    // The tasks counted as open; each knows it from its links.
    int32_t m_openCount = 0;
};

} // namespace tollaven
