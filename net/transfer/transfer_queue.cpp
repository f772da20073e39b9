#include "net/transfer/transfer_queue.h"

#include <utility>
#include <vector>

#include "core/tasks/thread_pool.h"
#include "platform/kernel/clock.h"

namespace tollaven {
namespace {

// How often StopAll stops a task again while it waits for its worker.
constexpr uint32_t kStopRepeatMs = 100;

bool IsListIndex(int32_t index) {
    return index >= 0 && index < CTransferQueue::kListCount;
}

// The state changes a thread's CompleteTasks files at its end, each task with a reference.
struct SDeferredFiling {
    CTransferQueue* queue = nullptr;
    std::vector<ITaskItem*> tasks;
};
thread_local SDeferredFiling* t_deferredFiling = nullptr;

bool IsActive(ITaskItem* task) {
    const int32_t state = task->GetState();
    return state == kTaskQueued || state == kTaskRunning || task->HasThread();
}

} // namespace

CTransferQueue::CTransferQueue() = default;

CTransferQueue::~CTransferQueue() {
    std::map<uint32_t, ITaskItem*> tasks;
    {
        CScopedLock mapLock(m_mapLock);
        tasks.swap(m_tasks);
        CScopedLock listLock(m_listLock);
        for (auto& [id, task] : tasks) {
            task->SetOwner(nullptr);
            Unlink(task);
            ForgetOpenLocked(task);
        }
    }
    for (auto& [id, task] : tasks)
        task->Release();
}

uint32_t CTransferQueue::NextStamp(uint32_t previous) {
    const uint32_t now = GetTickCount32();
    // Stamps never repeat and never go back, even within one millisecond; ticks wrap, so they
    // are compared by difference.
    if (previous != 0 && static_cast<int32_t>(now - previous) <= 0)
        return previous + 1;
    return now != 0 ? now : previous + 1;
}

bool CTransferQueue::AddTask(ITaskItem* task) {
    if (task == nullptr)
        return false;
    CScopedLock mapLock(m_mapLock);
    const uint32_t id = task->GetId();
    if (!m_tasks.emplace(id, task).second)
        return false;
    task->AddRef();
    m_lastAddedId = id;
    CScopedLock listLock(m_listLock);
    // The owner is set first, so that a state change on another thread from now on is filed.
    task->SetOwner(this);
    FileLocked(task);
    return true;
}

void CTransferQueue::CompleteTasks(std::span<ITaskItem* const> tasks) {
    SDeferredFiling deferred;
    deferred.queue = this;
    deferred.tasks.reserve(tasks.size());
    // However this is left: the thread's outer deferral back, and what was deferred filed (by
    // the state each has now, as any filing is) and released.
    struct SFileAtEnd {
        CTransferQueue& queue;
        SDeferredFiling& deferred;
        SDeferredFiling* outer;
        ~SFileAtEnd() {
            t_deferredFiling = outer;
            {
                CScopedLock listLock(queue.m_listLock);
                for (ITaskItem* task : deferred.tasks)
                    queue.FileLocked(task);
            }
            for (ITaskItem* task : deferred.tasks)
                task->Release();
        }
    } fileAtEnd{*this, deferred, std::exchange(t_deferredFiling, &deferred)};
    for (ITaskItem* task : tasks)
        task->Complete();
}

bool CTransferQueue::RemoveTask(uint32_t id) {
    ITaskItem* task = nullptr;
    {
        CScopedLock mapLock(m_mapLock);
        auto found = m_tasks.find(id);
        if (found == m_tasks.end())
            return false;
        task = found->second;
        m_tasks.erase(found);
        {
            CScopedLock listLock(m_listLock);
            task->SetOwner(nullptr);
            Unlink(task);
            ForgetOpenLocked(task);
        }
        m_removalStamp = NextStamp(m_removalStamp);
    }
    task->Release();
    return true;
}

int CTransferQueue::RemoveCompletedTasks() {
    // All at once, under one hold of the locks: after a large run the list holds every file.
    std::vector<ITaskItem*> removed;
    {
        CScopedLock mapLock(m_mapLock);
        CScopedLock listLock(m_listLock);
        for (ITaskItem* task = m_lists[kTaskCompleted].head; task != nullptr;) {
            ITaskItem* next = task->GetQueueLinks().next;
            if (!task->GetQueueLinks().open) {
                m_tasks.erase(task->GetId());
                task->SetOwner(nullptr);
                Unlink(task);
                removed.push_back(task);
            }
            task = next;
        }
        if (!removed.empty())
            m_removalStamp = NextStamp(m_removalStamp);
    }
    for (ITaskItem* task : removed)
        task->Release();
    return static_cast<int>(removed.size());
}

int CTransferQueue::GetTasksAfter(uint32_t id, std::vector<ITaskItem*>& out, bool addRef) {
    out.clear();
    if (id == 0xFFFFFFFF)
        return 0;
    CScopedLock mapLock(m_mapLock);
    for (auto it = m_tasks.upper_bound(id); it != m_tasks.end(); ++it) {
        if (addRef)
            it->second->AddRef();
        out.push_back(it->second);
    }
    return static_cast<int>(out.size());
}

void CTransferQueue::StartQueuedTasks(int maxTotal, int maxPerHost, CThreadPool* pool,
                                      ITaskContext* context) {
    // Sleeping workers are woken, and the listeners hear of the starts, after the list lock
    // went: each worker's end takes it.
    std::vector<ITaskItem*> started;
    {
        CThreadPool::CWakeBatch wakes;
        StartWithListLock(maxTotal, maxPerHost, pool, context, started);
    }
    for (ITaskItem* task : started) {
        task->NotifyListeners(kTaskChangedState);
        task->Release();
    }
}

void CTransferQueue::StartWithListLock(int maxTotal, int maxPerHost, CThreadPool* pool,
                                       ITaskContext* context, std::vector<ITaskItem*>& started) {
    CScopedLock listLock(m_listLock);
    int hostsWithRoom = CountHostsWithRoom(maxPerHost);
    std::string hostKey;
    ITaskItem* task = m_lists[kTaskQueued].head;
    while (task != nullptr && hostsWithRoom > 0) {
        if (m_openCount >= maxTotal)
            return;
        // Taken before the task moves to another list.
        ITaskItem* next = task->GetQueueLinks().next;
        hostKey.assign(task->GetQueueLinks().hostKey);
        if (!HasRoom(hostKey, maxPerHost)) {
            task = next;
            continue;
        }
        bool hadWorker = false;
        const bool startable = task->StartQuietly(pool, context, hadWorker);
        if (hadWorker) {
            task->AddRef();
            started.push_back(task);
        }
        FileLocked(task);
        if (!startable)
            return;
        // The host had room and a queued task before; once it has neither it is done for
        // this pass.
        auto counts = m_hosts.find(hostKey);
        if (counts == m_hosts.end() || counts->second.queued == 0 || !HasRoom(hostKey, maxPerHost))
            --hostsWithRoom;
        task = next;
    }
}

int CTransferQueue::StopAll(bool wait, uint32_t waitLimitMs) {
    std::vector<ITaskItem*> tasks;
    {
        // A task that is neither queued nor running and has no worker has nothing to stop or
        // wait for; at exit the queue still holds every finished transfer of the session, and
        // their states are read without a lock.
        CScopedLock mapLock(m_mapLock);
        for (auto& [id, task] : m_tasks) {
            if (IsActive(task)) {
                task->AddRef();
                tasks.push_back(task);
            }
        }
    }
    for (ITaskItem* task : tasks)
        task->Stop();
    const int64_t start = GetMillisecondsSinceStart();
    int running = 0;
    for (ITaskItem* task : tasks) {
        if (wait) {
            task->Stop();
            while (!task->WaitForThread(kStopRepeatMs, nullptr)) {
                if (waitLimitMs != kInfinite &&
                    GetMillisecondsSinceStart() - start >= static_cast<int64_t>(waitLimitMs))
                    break;
                task->Stop();
            }
        }
        running += task->HasThread() ? 1 : 0;
    }
    for (ITaskItem* task : tasks)
        task->Release();
    return running;
}

void CTransferQueue::OnTaskStateChanged(ITaskItem* task) {
    if (SDeferredFiling* deferred = t_deferredFiling;
        deferred != nullptr && deferred->queue == this) {
        task->AddRef();
        deferred->tasks.push_back(task);
        return;
    }
    CScopedLock listLock(m_listLock);
    FileLocked(task);
}

void CTransferQueue::FileLocked(ITaskItem* task) {
    // A task removed meanwhile is no longer ours to file.
    if (task->GetOwner() != this)
        return;
    const int32_t state = task->GetState();
    if (IsListIndex(state) && state != task->GetQueueLinks().listIndex) {
        Unlink(task);
        Append(task, state);
    }
    UpdateOpenLocked(task);
}

void CTransferQueue::Unlink(ITaskItem* task) {
    CTaskQueueLinks& links = task->GetQueueLinks();
    if (!IsListIndex(links.listIndex))
        return;
    SList& list = m_lists[links.listIndex];
    if (links.previous != nullptr)
        links.previous->GetQueueLinks().next = links.next;
    else
        list.head = links.next;
    if (links.next != nullptr)
        links.next->GetQueueLinks().previous = links.previous;
    else
        list.tail = links.previous;
    --list.count;
    list.stamp = NextStamp(list.stamp);
    if (links.listIndex == kTaskQueued)
        AddHostCounts(links.hostKey, 0, -1);
    links.next = nullptr;
    links.previous = nullptr;
    links.listIndex = -1;
}

void CTransferQueue::Append(ITaskItem* task, int32_t state) {
    CTaskQueueLinks& links = task->GetQueueLinks();
    SList& list = m_lists[state];
    links.previous = list.tail;
    links.next = nullptr;
    if (list.tail != nullptr)
        list.tail->GetQueueLinks().next = task;
    else
        list.head = task;
    list.tail = task;
    ++list.count;
    list.stamp = NextStamp(list.stamp);
    links.listIndex = state;
    // Recomputed on every move; an open task is counted under the key it had when it opened.
    task->CopyHostKey(links.hostKey);
    if (state == kTaskQueued)
        AddHostCounts(links.hostKey, 0, 1);
}

void CTransferQueue::UpdateOpenLocked(ITaskItem* task) {
    // A new or queued task never has a worker; only the others need the look at it.
    CTaskQueueLinks& links = task->GetQueueLinks();
    const int32_t list = links.listIndex;
    const bool open = list == kTaskRunning ||
                      (list != kTaskNew && list != kTaskQueued && list != -1 && task->HasThread());
    if (open && !links.open) {
        links.open = true;
        links.openHostKey = links.hostKey;
        ++m_openCount;
        AddHostCounts(links.openHostKey, 1, 0);
    } else if (!open && links.open) {
        ForgetOpenLocked(task);
    }
}

void CTransferQueue::ForgetOpenLocked(ITaskItem* task) {
    CTaskQueueLinks& links = task->GetQueueLinks();
    if (!links.open)
        return;
    links.open = false;
    --m_openCount;
    AddHostCounts(links.openHostKey, -1, 0);
}

void CTransferQueue::AddHostCounts(const std::string& hostKey, int32_t open, int32_t queued) {
    SHostCounts& counts = m_hosts[hostKey];
    counts.open += open;
    counts.queued += queued;
    if (counts.open <= 0 && counts.queued <= 0)
        m_hosts.erase(hostKey);
}

bool CTransferQueue::HasRoom(const std::string& hostKey, int maxPerHost) {
    if (hostKey.empty())
        return true;
    auto counts = m_hosts.find(hostKey);
    return counts == m_hosts.end() || counts->second.open < maxPerHost;
}

int CTransferQueue::CountHostsWithRoom(int maxPerHost) {
    int hosts = 0;
    for (const auto& [hostKey, counts] : m_hosts) {
        if (counts.queued > 0 && (hostKey.empty() || counts.open < maxPerHost))
            ++hosts;
    }
    return hosts;
}

uint32_t CTransferQueue::GetLastAddedId() {
    CScopedLock mapLock(m_mapLock);
    return m_lastAddedId;
}

uint32_t CTransferQueue::GetRemovalStamp() {
    CScopedLock mapLock(m_mapLock);
    return m_removalStamp;
}

int CTransferQueue::GetTaskCount() {
    CScopedLock mapLock(m_mapLock);
    return static_cast<int>(m_tasks.size());
}

int CTransferQueue::GetListCount(int state) {
    CScopedLock listLock(m_listLock);
    return IsListIndex(state) ? m_lists[state].count : 0;
}

uint32_t CTransferQueue::GetListStamp(int state) {
    CScopedLock listLock(m_listLock);
    return IsListIndex(state) ? m_lists[state].stamp : 0;
}

std::vector<ITaskItem*> CTransferQueue::GetListTasks(int state) {
    std::vector<ITaskItem*> tasks;
    CScopedLock listLock(m_listLock);
    if (!IsListIndex(state))
        return tasks;
    for (ITaskItem* task = m_lists[state].head; task != nullptr; task = task->GetQueueLinks().next)
        tasks.push_back(task);
    return tasks;
}

int CTransferQueue::GetOpenCount() {
    CScopedLock listLock(m_listLock);
    return m_openCount;
}

int CTransferQueue::GetOpenCount(const std::string& hostKey) {
    CScopedLock listLock(m_listLock);
    auto counts = m_hosts.find(hostKey);
    return counts == m_hosts.end() ? 0 : counts->second.open;
}

} // namespace tollaven
