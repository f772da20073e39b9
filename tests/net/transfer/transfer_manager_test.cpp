#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/settings/setting_ids.h"
#include "core/settings/settings_store.h"
#include "core/tasks/task_item.h"
#include "core/tasks/thread_pool.h"
#include "net/socket/socket_deadlines.h"
#include "net/socket/socket_handle.h"
#include "net/transfer/transfer_manager.h"
#include "net/transfer/transfer_queue.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/event.h"
#include "tests/support/wait_until.h"

namespace tollaven {

using testing::WaitUntil;
namespace {
// Bounds only end a test that would otherwise hang.
constexpr int64_t kLongWaitMs = 10000;

// A task of a chosen host whose run holds its worker until the test opens the gate. With
// `endsOnStop` a Stop opens the gate too, as a real transfer aborts its session.
class CGateTask : public ITaskItem {
public:
    explicit CGateTask(std::string host, bool endsOnStop = true)
        : m_host(std::move(host)), m_endsOnStop(endsOnStop) {}

    std::string GetHostKey() override { return m_host; }
    void Run() override {
        runs.fetch_add(1);
        started.Set();
        gate.Wait(kInfinite);
        OnThreadEnd();
    }
    void Stop() override {
        ITaskItem::Stop();
        if (m_endsOnStop)
            gate.Set();
    }

    CEvent gate{true, false};
    CEvent started{true, false};
    std::atomic<int> runs{0};

private:
    std::string m_host;
    bool m_endsOnStop;
};

using TaskPtr = std::unique_ptr<CGateTask, void (*)(CGateTask*)>;

TaskPtr MakeTask(const std::string& host, bool endsOnStop = true) {
    return TaskPtr(new CGateTask(host, endsOnStop), [](CGateTask* task) {
        // A queued task is waited for until it starts; a stopped one is not.
        task->Stop();
        task->gate.Set();
        task->WaitForThread(kLongWaitMs, nullptr);
        task->Release();
    });
}

void SetLimits(int32_t total, int32_t perSite) {
    GetSettingsStore()->SetInt(kSettingMaxConnects, total);
    GetSettingsStore()->SetInt(kSettingMaxConnectsPerSite, perSite);
}

// The queue on its own, driven pass by pass on the test thread.
class TransferQueueTest : public ::testing::Test {
protected:
    void SetUp() override { m_pool->Start(); }
    // Workers are joined before the queue goes: a worker that has just ended still tells the
    // queue of its last state change.
    void TearDown() override {
        for (auto& task : m_tasks) {
            task->Stop();
            task->gate.Set();
        }
        for (auto& task : m_tasks)
            ASSERT_TRUE(task->WaitForThread(kLongWaitMs, nullptr));
        m_pool->Shutdown();
        m_tasks.clear();
        m_queue.reset();
    }

    CGateTask* Add(const std::string& host) {
        m_tasks.push_back(MakeTask(host));
        CGateTask* task = m_tasks.back().get();
        m_queue->AddTask(task);
        task->Queue();
        return task;
    }
    std::vector<int> Running() {
        std::vector<int> running;
        for (size_t i = 0; i < m_tasks.size(); ++i) {
            if (m_tasks[i]->GetState() == kTaskRunning)
                running.push_back(static_cast<int>(i));
        }
        return running;
    }

    std::unique_ptr<CThreadPool> m_pool = std::make_unique<CThreadPool>();
    std::unique_ptr<CTransferQueue> m_queue = std::make_unique<CTransferQueue>();
    std::vector<TaskPtr> m_tasks;
};

struct SLimitCase {
    const char* name;
    int maxTotal;
    int maxPerHost;
    std::vector<std::string> hosts;
    std::vector<int> started;
};

TEST_F(TransferQueueTest, OnePassStartsTheOldestTasksWithinTheLimits) {
    const SLimitCase cases[] = {
        {"two of three", 2, 10, {"http://a", "http://b", "http://c"}, {0, 1}},
        {"per host one", 10, 1, {"http://a", "http://a", "http://b"}, {0, 2}},
        {"per host two", 10, 2, {"http://a", "http://a", "http://a", "http://b"}, {0, 1, 3}},
        {"no host key has no host limit", 10, 1, {"", "", "http://a"}, {0, 1, 2}},
        {"total before host", 1, 5, {"http://a", "http://b"}, {0}},
    };
    for (const SLimitCase& limit : cases) {
        SCOPED_TRACE(limit.name);
        for (const std::string& host : limit.hosts)
            Add(host);
        m_queue->StartQueuedTasks(limit.maxTotal, limit.maxPerHost, m_pool.get(), nullptr);
        EXPECT_EQ(Running(), limit.started);
        EXPECT_EQ(m_queue->GetListCount(kTaskRunning), static_cast<int>(limit.started.size()));
        EXPECT_EQ(m_queue->GetOpenCount(), static_cast<int>(limit.started.size()));
        TearDown();
        m_queue = std::make_unique<CTransferQueue>();
        m_pool = std::make_unique<CThreadPool>();
        m_pool->Start();
    }
}

TEST_F(TransferQueueTest, TheNextTaskStartsOnceARunningOneHasEnded) {
    CGateTask* first = Add("http://a");
    Add("http://b");
    CGateTask* third = Add("http://c");
    m_queue->StartQueuedTasks(2, 10, m_pool.get(), nullptr);
    EXPECT_EQ(third->GetState(), kTaskQueued);
    first->gate.Set();
    // The worker files its end a moment after it lets go of the task.
    ASSERT_TRUE(WaitUntil([&] { return m_queue->GetListCount(kTaskFinished) == 1; }));
    m_queue->StartQueuedTasks(2, 10, m_pool.get(), nullptr);
    EXPECT_EQ(third->GetState(), kTaskRunning);
}

TEST_F(TransferQueueTest, ATaskWaitingForItsRetryTimeIsPassedOver) {
    CGateTask* waiting = Add("http://a");
    waiting->SetRetryDelay(60000);
    CGateTask* next = Add("http://b");
    m_queue->StartQueuedTasks(10, 10, m_pool.get(), nullptr);
    EXPECT_EQ(waiting->GetState(), kTaskQueued);
    EXPECT_EQ(next->GetState(), kTaskRunning);
}

TEST_F(TransferQueueTest, NoThreadEndsThePassAndTheTaskWaitsTenSeconds) {
    m_pool->Stop();
    CGateTask* first = Add("http://a");
    Add("http://b");
    m_queue->StartQueuedTasks(10, 10, m_pool.get(), nullptr);
    EXPECT_EQ(m_queue->GetListCount(kTaskQueued), 2);
    EXPECT_GT(first->GetRetryDelayLeft(), 9000);
    EXPECT_EQ(m_queue->GetOpenCount(), 0);
}

// A stopped task leaves the running list at once, but its connection closes only when its run
// ends: its host's limit must hold until then.
TEST_F(TransferQueueTest, AStoppedTaskCountsAgainstItsHostUntilItsWorkerEnds) {
    auto lingering = MakeTask("http://a", false);
    m_queue->AddTask(lingering.get());
    lingering->Queue();
    CGateTask* next = Add("http://a");
    m_queue->StartQueuedTasks(10, 1, m_pool.get(), nullptr);
    ASSERT_EQ(lingering->GetState(), kTaskRunning);
    lingering->Stop();
    EXPECT_EQ(m_queue->GetListCount(kTaskStopped), 1);
    EXPECT_EQ(m_queue->GetOpenCount("http://a"), 1);
    m_queue->StartQueuedTasks(10, 1, m_pool.get(), nullptr);
    EXPECT_EQ(next->GetState(), kTaskQueued);

    lingering->gate.Set();
    ASSERT_TRUE(WaitUntil([&] { return m_queue->GetOpenCount("http://a") == 0; }));
    m_queue->StartQueuedTasks(10, 1, m_pool.get(), nullptr);
    EXPECT_EQ(next->GetState(), kTaskRunning);
    lingering->Complete();
    EXPECT_EQ(m_queue->RemoveCompletedTasks(), 1);
}

TEST_F(TransferQueueTest, CompletedTasksLeaveOnlyOnceTheirWorkerHasEnded) {
    CGateTask* task = Add("http://a");
    m_queue->StartQueuedTasks(10, 10, m_pool.get(), nullptr);
    ASSERT_TRUE(task->started.Wait(kLongWaitMs));
    const uint32_t stamp = m_queue->GetRemovalStamp();
    task->Complete();
    EXPECT_EQ(m_queue->RemoveCompletedTasks(), 0);
    task->gate.Set();
    ASSERT_TRUE(WaitUntil([&] { return m_queue->GetOpenCount() == 0; }));
    EXPECT_EQ(m_queue->RemoveCompletedTasks(), 1);
    EXPECT_NE(m_queue->GetRemovalStamp(), stamp);
    EXPECT_EQ(m_queue->GetTaskCount(), 0);
    // A removed task's later changes are no longer filed.
    task->Queue();
    EXPECT_EQ(m_queue->GetListCount(kTaskQueued), 0);
}

TEST_F(TransferQueueTest, TasksAfterAnIdComeInIdOrderAndTwiceAddedOnce) {
    CGateTask* a = Add("http://a");
    CGateTask* b = Add("http://b");
    CGateTask* c = Add("http://c");
    EXPECT_FALSE(m_queue->AddTask(b));
    EXPECT_EQ(m_queue->GetTaskCount(), 3);
    EXPECT_EQ(m_queue->GetLastAddedId(), c->GetId());

    std::vector<ITaskItem*> tasks;
    EXPECT_EQ(m_queue->GetTasksAfter(a->GetId(), tasks, true), 2);
    EXPECT_EQ(tasks, (std::vector<ITaskItem*>{b, c}));
    for (ITaskItem* task : tasks)
        task->Release();
    EXPECT_EQ(m_queue->GetTasksAfter(0, tasks, false), 3);
    EXPECT_EQ(m_queue->GetTasksAfter(0xFFFFFFFF, tasks, false), 0);
    EXPECT_TRUE(tasks.empty());
}

TEST_F(TransferQueueTest, StopAllEndsEveryWorkerAndGivesUpOnOneThatIgnoresIt) {
    Add("http://a");
    Add("http://b");
    m_queue->StartQueuedTasks(10, 10, m_pool.get(), nullptr);
    EXPECT_EQ(m_queue->StopAll(true), 0);
    EXPECT_EQ(m_queue->GetListCount(kTaskStopped), 2);

    auto stubborn = MakeTask("http://c", false);
    m_queue->AddTask(stubborn.get());
    stubborn->Queue();
    m_queue->StartQueuedTasks(10, 10, m_pool.get(), nullptr);
    ASSERT_TRUE(stubborn->started.Wait(kLongWaitMs));
    EXPECT_EQ(m_queue->StopAll(true, 300), 1);
    stubborn->gate.Set();
    ASSERT_TRUE(stubborn->WaitForThread(kLongWaitMs, nullptr));
}

// A worker is waited for even when its task was stopped before; a task that is neither queued
// nor running keeps its state.
TEST_F(TransferQueueTest, StopAllWaitsForEveryWorkerAndLeavesIdleTasksAlone) {
    auto idle = MakeTask("http://a");
    m_queue->AddTask(idle.get());
    CGateTask* finished = Add("http://b");
    auto stubborn = MakeTask("http://c", false);
    m_queue->AddTask(stubborn.get());
    stubborn->Queue();
    m_queue->StartQueuedTasks(10, 10, m_pool.get(), nullptr);
    finished->gate.Set();
    ASSERT_TRUE(finished->WaitForThread(kLongWaitMs, nullptr));
    ASSERT_TRUE(stubborn->started.Wait(kLongWaitMs));
    stubborn->Stop();
    CGateTask* queued = Add("http://d");

    EXPECT_EQ(m_queue->StopAll(true, 300), 1);
    EXPECT_EQ(idle->GetState(), kTaskNew);
    EXPECT_EQ(finished->GetState(), kTaskFinished);
    EXPECT_EQ(queued->GetState(), kTaskStopped);
    EXPECT_EQ(stubborn->GetState(), kTaskStopped);
    stubborn->gate.Set();
    ASSERT_TRUE(stubborn->WaitForThread(kLongWaitMs, nullptr));
}

// Random sequences of every operation keep the lists, counts and host counts consistent.
// Records, for each end it is told of, whether the queue had filed the task as completed yet.
class CFilingListener : public ITaskListener {
public:
    explicit CFilingListener(CTransferQueue& queue) : m_queue(queue) {}
    int32_t AddRef() override { return 1; }
    int32_t Release() override { return 1; }
    bool OnTaskChanged(ITaskItem* task, int32_t code) override {
        if ((code & kTaskChangedEnd) != 0)
            ends.push_back({task, m_queue.GetListCount(kTaskCompleted)});
        return true;
    }
    std::vector<std::pair<ITaskItem*, int>> ends;

private:
    CTransferQueue& m_queue;
};

// Completing tasks together leaves the queue as completing them one by one does: each task in
// the completed list, its host's open connection kept while its worker runs, a task of another
// queue filed there; and each is told of its end once, before the queue files any of them.
TEST_F(TransferQueueTest, TasksCompletedTogetherAreFiledAsOneByOne) {
    CGateTask* a = Add("http://a");
    CGateTask* b = Add("http://b");
    CGateTask* c = Add("http://a");
    // One per host: the second task of "a" waits for its host.
    m_queue->StartQueuedTasks(10, 1, m_pool.get(), nullptr);
    EXPECT_EQ(Running(), (std::vector<int>{0, 1}));
    ASSERT_TRUE(a->started.Wait(kLongWaitMs));
    b->gate.Set();
    ASSERT_TRUE(WaitUntil([&] { return m_queue->GetListCount(kTaskFinished) == 1; }));
    ASSERT_TRUE(b->WaitForThread(kLongWaitMs, nullptr));

    CTransferQueue other;
    m_tasks.push_back(MakeTask("http://d"));
    CGateTask* d = m_tasks.back().get();
    other.AddTask(d);
    CFilingListener listener(*m_queue);
    const std::vector<ITaskItem*> tasks{a, b, c, d};
    for (ITaskItem* task : tasks)
        task->AddListener(&listener);
    m_queue->CompleteTasks(tasks);
    EXPECT_EQ(listener.ends,
              (std::vector<std::pair<ITaskItem*, int>>{{a, 0}, {b, 0}, {c, 0}, {d, 0}}));
    for (ITaskItem* task : tasks)
        task->RemoveListener(&listener);
    EXPECT_EQ(m_queue->GetListTasks(kTaskCompleted), (std::vector<ITaskItem*>{a, b, c}));
    EXPECT_EQ(m_queue->GetListCount(kTaskQueued) + m_queue->GetListCount(kTaskRunning) +
                  m_queue->GetListCount(kTaskFinished),
              0);
    EXPECT_EQ(other.GetListCount(kTaskCompleted), 1);
    other.RemoveTask(d->GetId());
    // The running one keeps its connection until its worker ends, and stays until then.
    EXPECT_EQ(m_queue->GetOpenCount("http://a"), 1);
    EXPECT_EQ(m_queue->RemoveCompletedTasks(), 2);
    a->gate.Set();
    ASSERT_TRUE(WaitUntil([&] { return m_queue->GetOpenCount() == 0; }));
    EXPECT_EQ(m_queue->RemoveCompletedTasks(), 1);
    // Later changes are filed at once again.
    CGateTask* e = Add("http://e");
    EXPECT_EQ(m_queue->GetListTasks(kTaskQueued), std::vector<ITaskItem*>{e});
}

TEST_F(TransferQueueTest, RandomOperationsKeepTheListsConsistent) {
    std::mt19937 random(12345);
    const char* hosts[] = {"http://a", "http://b", "", "http://c"};
    std::vector<CGateTask*> live;
    for (int step = 0; step < 400; ++step) {
        const int action = static_cast<int>(random() % 7);
        CGateTask* task = live.empty() ? nullptr : live[random() % live.size()];
        switch (action) {
        case 0:
            live.push_back(Add(hosts[random() % 4]));
            break;
        case 1:
            if (task != nullptr)
                task->Queue();
            break;
        case 2:
            m_queue->StartQueuedTasks(3, 2, m_pool.get(), nullptr);
            break;
        case 3:
            if (task != nullptr)
                task->Stop();
            break;
        case 4:
            if (task != nullptr)
                task->gate.Set();
            break;
        case 5:
            if (task != nullptr)
                task->Complete();
            break;
        case 6:
            m_queue->RemoveCompletedTasks();
            break;
        }
        // Let the workers that were let go end and their last changes be filed, then check.
        ASSERT_TRUE(WaitUntil([&] {
            for (CGateTask* each : live) {
                if (each->gate.Wait(0) && each->HasThread())
                    return false;
            }
            for (int state = 0; state < CTransferQueue::kListCount; ++state) {
                for (ITaskItem* each : m_queue->GetListTasks(state)) {
                    if (each->GetState() != state)
                        return false;
                }
            }
            return true;
        }));
        int total = 0;
        std::map<std::string, int> open;
        for (int state = 0; state < CTransferQueue::kListCount; ++state) {
            const std::vector<ITaskItem*> list = m_queue->GetListTasks(state);
            ASSERT_EQ(static_cast<int>(list.size()), m_queue->GetListCount(state));
            for (ITaskItem* each : list) {
                ASSERT_EQ(each->GetState(), state);
                if (state == kTaskRunning || each->HasThread())
                    ++open[each->GetHostKey()];
            }
            total += static_cast<int>(list.size());
        }
        ASSERT_EQ(total, m_queue->GetTaskCount());
        int openTotal = 0;
        for (const auto& [host, count] : open) {
            if (!host.empty()) {
                ASSERT_LE(count, 2) << host;
            }
            ASSERT_EQ(m_queue->GetOpenCount(host), count) << host;
            openTotal += count;
        }
        ASSERT_EQ(m_queue->GetOpenCount(), openTotal);
        ASSERT_LE(openTotal, 3);
    }
}

class CRecordingObserver : public ITransferObserver {
public:
    explicit CRecordingObserver(bool stay = true) : m_stay(stay) {}
    int32_t AddRef() override { return refs.fetch_add(1) + 1; }
    int32_t Release() override { return refs.fetch_sub(1) - 1; }
    bool OnQueueChanged(int32_t code) override {
        (code == kTransferTasksAdded ? added : removed).fetch_add(1);
        return m_stay;
    }
    std::atomic<int32_t> refs{1};
    std::atomic<int> added{0};
    std::atomic<int> removed{0};

private:
    bool m_stay;
};

// The manager with its scheduler thread.
class TransferManagerTest : public ::testing::Test {
protected:
    void SetUp() override { SetLimits(10, 4); }
    void TearDown() override {
        m_manager->Stop();
        m_tasks.clear();
        m_manager->Release();
    }

    // Queues a task of `host` and wakes the manager (only when a connection is free with
    // `ifRoom`).
    CGateTask* Add(const std::string& host, bool ifRoom = false) {
        m_tasks.push_back(MakeTask(host));
        CGateTask* task = m_tasks.back().get();
        m_manager->AddTask(task);
        task->Queue();
        if (ifRoom)
            m_manager->WakeIfRoom();
        else
            m_manager->Wake();
        return task;
    }
    int CountRunning() {
        return static_cast<int>(std::count_if(m_tasks.begin(), m_tasks.end(),
                                              [](auto& task) { return task->HasThread(); }));
    }

    CTransferManager* m_manager = new CTransferManager();
    std::vector<TaskPtr> m_tasks;
};

TEST_F(TransferManagerTest, LimitsAreReadEachPassAndClampedTo1To200) {
    m_manager->Start();
    SetLimits(0, -3);
    for (int i = 0; i < 3; ++i)
        Add("http://host" + std::to_string(i));
    ASSERT_TRUE(m_tasks[0]->started.Wait(kLongWaitMs));
    SleepMilliseconds(100);
    EXPECT_EQ(CountRunning(), 1);

    SetLimits(201, 300);
    for (int i = 0; i < 200; ++i)
        Add("http://many");
    ASSERT_TRUE(WaitUntil([&] { return CountRunning() == 200; }));
    SleepMilliseconds(100);
    EXPECT_EQ(CountRunning(), 200);
    EXPECT_EQ(m_manager->GetQueue().GetListCount(kTaskQueued), 3);
}

TEST_F(TransferManagerTest, ObserversHearOfAdditionsAndRemovals) {
    CRecordingObserver staying;
    CRecordingObserver leaving(false);
    m_manager->AddObserver(&staying);
    m_manager->AddObserver(&leaving);
    m_manager->AddObserver(nullptr);
    m_manager->Start();
    CGateTask* task = Add("http://a");
    ASSERT_TRUE(WaitUntil([&] { return staying.added.load() >= 1; }));
    EXPECT_EQ(m_manager->GetQueueStamp(0), task->GetId());
    EXPECT_EQ(leaving.added.load(), 1);
    EXPECT_EQ(leaving.refs.load(), 1); // dropped and released

    task->gate.Set();
    ASSERT_TRUE(task->WaitForThread(kLongWaitMs, nullptr));
    task->Complete();
    m_manager->Wake();
    ASSERT_TRUE(WaitUntil([&] { return staying.removed.load() >= 1; }));
    EXPECT_EQ(m_manager->GetQueue().GetTaskCount(), 0);
    EXPECT_EQ(m_manager->GetQueueStamp(7), 0u);
    m_manager->RemoveObserver(&staying);
    EXPECT_EQ(staying.refs.load(), 1);
}

// A socket whose deadline has passed: the manager's sweep closes and forgets it, which shows
// whether a sweep ran.
class CPassedDeadline {
public:
    CPassedDeadline() {
        m_set = m_handle->GetSocket().Create() == 0 && GetSocketDeadlineTable()->Set(m_handle, 0);
    }
    ~CPassedDeadline() {
        GetSocketDeadlineTable()->Clear(m_handle);
        m_handle->Release();
    }
    CPassedDeadline(const CPassedDeadline&) = delete;
    CPassedDeadline& operator=(const CPassedDeadline&) = delete;

    bool IsSet() const { return m_set; }
    // The sweep closes the socket; looking leaves the deadline listed, so a test may look
    // until it has run.
    bool WasSwept() const { return !m_handle->IsValid(); }

private:
    CSocketHandle* m_handle = new CSocketHandle();
    bool m_set = false;
};

// Every task end wakes the scheduler; the once-a-second sweep must still run when wakes come
// many times a second.
TEST_F(TransferManagerTest, TheSweepRunsWhileWakesKeepComing) {
    CPassedDeadline deadline;
    ASSERT_TRUE(deadline.IsSet());
    m_manager->Start();
    CGateTask* task = Add("http://a");
    task->gate.Set();
    ASSERT_TRUE(task->WaitForThread(kLongWaitMs, nullptr));
    task->Complete();

    std::atomic<bool> waking{true};
    std::thread waker([&] {
        while (waking.load()) {
            m_manager->Wake();
            SleepMilliseconds(20);
        }
    });
    // The task leaves at the short interval, well before the sweep: each is waited for.
    const bool removed = WaitUntil([&] { return m_manager->GetQueue().GetTaskCount() == 0; });
    const bool swept = WaitUntil([&] { return deadline.WasSwept(); });
    waking.store(false);
    waker.join();
    EXPECT_TRUE(removed);
    EXPECT_TRUE(swept);
}

// While a transfer runs, a task its owner completed leaves the queue before the next sweep
// (a walk completes one for every file it fetched); the sweep's closing of the socket whose
// deadline passed shows whether it ran. With no connection open it waits for the sweep (above).
TEST_F(TransferManagerTest, ACompletedTaskLeavesBeforeTheSweepWhileATransferRuns) {
    CPassedDeadline deadline;
    ASSERT_TRUE(deadline.IsSet());
    m_manager->Start();
    CGateTask* running = Add("http://a");
    CGateTask* done = Add("http://b");
    ASSERT_TRUE(running->started.Wait(kLongWaitMs));
    done->gate.Set();
    ASSERT_TRUE(done->WaitForThread(kLongWaitMs, nullptr));
    done->Complete();

    const bool removed = WaitUntil([&] { return m_manager->GetQueue().GetTaskCount() == 1; });
    const bool swept = deadline.WasSwept();
    EXPECT_TRUE(removed);
    EXPECT_FALSE(swept);
    EXPECT_TRUE(running->HasThread());
}

TEST_F(TransferManagerTest, ATaskWaitingForItsRetryTimeStartsWithoutAWake) {
    m_manager->Start();
    m_tasks.push_back(MakeTask("http://a"));
    CGateTask* task = m_tasks.back().get();
    task->SetRetryDelay(1500);
    m_manager->AddTask(task);
    task->Queue();
    EXPECT_TRUE(task->started.Wait(kLongWaitMs));
}

TEST_F(TransferManagerTest, StopEndsEveryTaskAndTheScheduler) {
    m_manager->Start();
    for (int i = 0; i < 6; ++i)
        Add("http://host" + std::to_string(i % 2));
    ASSERT_TRUE(WaitUntil([&] { return CountRunning() == 6; }));
    const int64_t start = GetMillisecondsSinceStart();
    m_manager->Stop();
    EXPECT_LT(GetMillisecondsSinceStart() - start, kLongWaitMs);
    EXPECT_EQ(CountRunning(), 0);
    EXPECT_TRUE(m_manager->IsStopRequested());
    for (auto& task : m_tasks)
        EXPECT_EQ(task->GetState(), kTaskStopped);
}

// A wake only for room: tasks start while a connection is free, and one queued while every
// connection is taken is started by the end of a run.
TEST_F(TransferManagerTest, WakeIfRoomStartsTasksWhileThereIsRoomAndARunsEndStartsTheRest) {
    SetLimits(2, 2);
    m_manager->Start();
    CGateTask* first = Add("http://a", true);
    CGateTask* second = Add("http://b", true);
    ASSERT_TRUE(first->started.Wait(kLongWaitMs));
    ASSERT_TRUE(second->started.Wait(kLongWaitMs));
    CGateTask* third = Add("http://c", true);
    EXPECT_FALSE(third->started.Wait(50));
    first->gate.Set();
    ASSERT_TRUE(third->started.Wait(kLongWaitMs));
    EXPECT_EQ(CountRunning(), 2);
}

// The walker's WakeIfRoom makes the pass itself: the task has its worker before the call
// returns, with no wait for the scheduler thread. The observers still hear of the addition
// soon, not only at the sweep, even when nothing runs (which would make the scheduler look
// every 100 ms anyway).
TEST_F(TransferManagerTest, WakeIfRoomStartsTheTaskBeforeItReturnsAndObserversHearOfIt) {
    CRecordingObserver observer;
    m_manager->AddObserver(&observer);
    m_manager->Start();
    // A pass under way elsewhere (the scheduler's first, a worker's at a run's end) takes the
    // wish instead of this thread; so the calls are repeated until one found the pass free,
    // which is nearly always the first.
    bool startedBeforeReturn = false;
    for (int attempt = 0; attempt < 20 && !startedBeforeReturn; ++attempt) {
        SleepMilliseconds(50);
        CGateTask* task = Add("http://a" + std::to_string(attempt), true);
        startedBeforeReturn = task->GetState() == kTaskRunning;
        EXPECT_TRUE(task->started.Wait(kLongWaitMs));
        task->gate.Set();
        ASSERT_TRUE(task->WaitForThread(kLongWaitMs, nullptr));
    }
    EXPECT_TRUE(startedBeforeReturn);
    ASSERT_TRUE(WaitUntil([&] { return observer.added.load() >= 1; }));

    // Nothing can start and nothing runs: only a wake brings the observers the news before
    // the sweep, a second after the start.
    const int heard = observer.added.load();
    m_tasks.push_back(MakeTask("http://b"));
    CGateTask* later = m_tasks.back().get();
    later->SetRetryDelay(60000);
    m_manager->AddTask(later);
    later->Queue();
    const int64_t queuedAt = GetMillisecondsSinceStart();
    m_manager->WakeIfRoom();
    ASSERT_TRUE(WaitUntil([&] { return observer.added.load() > heard; }));
    EXPECT_LT(GetMillisecondsSinceStart() - queuedAt, 500);
    EXPECT_EQ(later->GetState(), kTaskQueued);
    m_manager->RemoveObserver(&observer);
}

// A run opened by a pass on another thread while the scheduler slept until the sweep (nothing
// was open) brings back the removal of completed tasks at the short interval, not the sweep's.
TEST_F(TransferManagerTest, CompletedTasksGoSoonOnceAPassElsewhereOpensARun) {
    CPassedDeadline deadline;
    ASSERT_TRUE(deadline.IsSet());
    m_manager->Start();
    SleepMilliseconds(50); // the scheduler found nothing open: it sleeps until the sweep
    CGateTask* open = Add("http://a", true);
    ASSERT_TRUE(open->started.Wait(kLongWaitMs));
    m_tasks.push_back(MakeTask("http://b"));
    CGateTask* done = m_tasks.back().get();
    m_manager->AddTask(done);
    done->Complete();
    ASSERT_EQ(m_manager->GetQueue().GetListCount(kTaskCompleted), 1);
    // Whether the sweep ran is read from the socket it closes, not from a clock.
    ASSERT_TRUE(WaitUntil([&] { return m_manager->GetQueue().GetTaskCount() == 1; }));
    EXPECT_FALSE(deadline.WasSwept());
    open->gate.Set();
    ASSERT_TRUE(open->WaitForThread(kLongWaitMs, nullptr));
}

// Runs that end at once make the next pass on their own worker, racing the scheduler's passes,
// added tasks and a stop: every task runs once within the limits, and the stop leaves the rest
// queued, never half started.
TEST_F(TransferManagerTest, QuickRunsStartTheNextTasksThemselvesWithinTheLimits) {
    class CQuickTask : public ITaskItem {
    public:
        CQuickTask(std::string host, std::atomic<int>& running, std::atomic<int>& most)
            : m_host(std::move(host)), m_running(running), m_most(most) {}
        std::string GetHostKey() override { return m_host; }
        void Run() override {
            const int now = m_running.fetch_add(1) + 1;
            for (int seen = m_most.load();
                 now > seen && !m_most.compare_exchange_weak(seen, now);) {
            }
            runs.fetch_add(1);
            m_running.fetch_sub(1);
            OnThreadEnd();
        }
        std::atomic<int> runs{0};

    private:
        std::string m_host;
        std::atomic<int>& m_running;
        std::atomic<int>& m_most;
    };
    SetLimits(3, 2);
    std::atomic<int> running{0};
    std::atomic<int> most{0};
    std::vector<CQuickTask*> tasks;
    m_manager->Start();
    for (int i = 0; i < 400; ++i) {
        auto* task = new CQuickTask("http://host" + std::to_string(i % 3), running, most);
        tasks.push_back(task);
        m_manager->AddTask(task);
        task->Queue();
        if (i % 7 == 0)
            m_manager->Wake();
    }
    m_manager->Wake();
    ASSERT_TRUE(WaitUntil([&] {
        return std::all_of(tasks.begin(), tasks.end(),
                           [](CQuickTask* task) { return task->GetState() == kTaskFinished; });
    }));
    EXPECT_LE(most.load(), 3);
    // Tasks added while the workers pass keep starting; a stop then leaves the queued ones so.
    std::vector<CQuickTask*> late;
    for (int i = 0; i < 100; ++i) {
        auto* task = new CQuickTask("http://late", running, most);
        late.push_back(task);
        m_manager->AddTask(task);
        task->Queue();
        m_manager->Wake();
    }
    m_manager->Stop();
    for (CQuickTask* task : tasks)
        EXPECT_EQ(task->runs.load(), 1);
    for (CQuickTask* task : late) {
        EXPECT_FALSE(task->HasThread());
        const int32_t state = task->GetState();
        EXPECT_TRUE(state == kTaskFinished || state == kTaskStopped) << state;
        EXPECT_EQ(task->runs.load(), state == kTaskFinished ? 1 : task->runs.load());
        EXPECT_LE(task->runs.load(), 1);
    }
    for (CQuickTask* task : tasks)
        task->Release();
    for (CQuickTask* task : late)
        task->Release();
}

TEST(TransferManagerSingletonTest, TheManagerIsOneAndStartsNothingWhenMade) {
    CTransferManager* manager = GetTransferManager();
    EXPECT_EQ(manager, GetTransferManager());
    EXPECT_TRUE(manager->IsStopRequested());
}

} // namespace
} // namespace tollaven
