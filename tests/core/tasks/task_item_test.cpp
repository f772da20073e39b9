/*
 * Checks how a task moves between its states, what it tells its owner and listeners, how it is
 * started, waited for and released. The fixture starts a pool, brings tasks into a chosen state
 * through the public calls and holds their runs at a gate, so a test can look at a running task
 * before letting it end. One listener, one owner and one context are shared by the fixture's
 * tasks, so tests compare against a count taken just before the step they check. Threads are lined
 * up with events and bounded waits, and reference counts are read at the end to see that nothing
 * was kept.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "core/base/result_code.h"
#include "core/tasks/task_item.h"
#include "core/tasks/thread_pool.h"
#include "tests/core/tasks/task_item_test_support.h"

namespace tollaven {
namespace {

using namespace task_test;

// GoogleTest builds a new fixture for each test, so counts start at zero per test but add up over
// the tasks and table rows within one.
class TaskItemTest : public ::testing::Test {
protected:
    void SetUp() override { m_pool.Start(); }
    // Members are destroyed in reverse order, the context before the pool, so the pool is shut
    // down here while the context, listener and owner still exist. Locals of a test body are gone
    // before this runs, which is why tests with a context of their own wait for its references
    // themselves.
    void TearDown() override { m_pool.Shutdown(); }

    // A task with a listener and an owner attached, brought into `state` through the public
    // operations. A running task's run holds at its gate until the test opens it.
    CTestTask* MakeTaskIn(ETaskState state) {
        // The caller receives the creation reference and must release it, usually through
        // STaskRef. The listener is attached before the state changes, so it has already heard the
        // steps taken here.
        auto* task = new CTestTask;
        task->SetOwner(&m_owner);
        task->AddListener(&m_listener);
        switch (state) {
        case kTaskNew:
            break;
        case kTaskStopped:
            // Stop has no effect on a new task, so the task has to be queued first. It also leaves
            // kResultStopped as the result.
            task->Queue();
            task->Stop();
            break;
        case kTaskQueued:
            task->Queue();
            break;
        case kTaskRunning:
            // The gate starts open, so it must be closed before Start or the run could be over
            // before the state is checked.
            task->gate.Reset();
            task->Queue();
            EXPECT_TRUE(task->Start(&m_pool, &m_context));
            // Start returning does not mean that Run has begun. Waiting for `entered` makes a
            // later Stop or Complete meet a run that is really under way.
            EXPECT_TRUE(task->entered.Wait(kLongWaitMs));
            break;
        case kTaskFinished:
            // Closed so that EndRun can read the wake count before the run ends. With an open gate
            // the wake could come first, and EndRun would then wait for another that never comes.
            task->gate.Reset();
            task->Queue();
            EXPECT_TRUE(task->Start(&m_pool, &m_context));
            EndRun(task);
            break;
        case kTaskCompleted:
            task->Complete();
            break;
        }
        EXPECT_EQ(task->GetState(), state);
        return task;
    }

    // Opens the gate of a task started with m_context and waits until its run has ended and
    // told everybody: the context is woken only after that.
    void EndRun(CTestTask* task) {
        // Read before the gate opens, so this run's wake is sure to be counted as new. The context
        // does not say who woke it, so no other run started with m_context may end at the same
        // time.
        const int wakes = m_context.wakes.load();
        task->gate.Set();
        // The worker is detached before the context is woken, so the first wait alone would not
        // show that the listeners and the owner have been told.
        EXPECT_TRUE(task->WaitForThread(kLongWaitMs, nullptr));
        EXPECT_TRUE(WaitUntil([&] { return m_context.wakes.load() > wakes; }));
    }

    CThreadPool m_pool{kLongWaitMs};
    CRecordingOwner m_owner;
    CRecordingListener m_listener;
    CCountingContext m_context;
};

TEST_F(TaskItemTest, IdsCountUpFromAThousand) {
    STaskRef first(new CTestTask);
    STaskRef second(new CTestTask);
    // Only a lower bound, since earlier tests in the same process may have used up ids. The next
    // id is exact because nothing else creates tasks in between.
    EXPECT_GE(first->GetId(), kFirstTaskId);
    EXPECT_EQ(second->GetId(), first->GetId() + 1);
}

TEST_F(TaskItemTest, ANewTaskHasItsInitialFigures) {
    STaskRef task(new CTestTask);
    CTaskStatus status;
    // Fills the structure with a pattern that matches none of the expected values, so a field
    // GetStatus forgot to write would show.
    std::memset(static_cast<void*>(&status), 0x55, sizeof status);
    task->GetStatus(status);
    EXPECT_EQ(status.operation, kTaskOperationNone);
    EXPECT_EQ(status.state, kTaskNew);
    EXPECT_EQ(status.result, 0);
    EXPECT_EQ(status.reserved, 0);
    EXPECT_EQ(status.localBytes, 0);
    EXPECT_EQ(status.remoteBytes, -1);
    EXPECT_EQ(status.speed, -1);
    EXPECT_EQ(status.elapsedSeconds, 0);
    EXPECT_EQ(status.secondsLeft, -1);
    EXPECT_EQ(task->GetLogId(), 0u);
    EXPECT_FALSE(task->HasThread());
    EXPECT_EQ(task->GetThreadHandle(), 0);
    EXPECT_EQ(task->GetRetryDelayLeft(), 0);
    EXPECT_EQ(task->GetQueueLinks().listIndex, -1);
    EXPECT_EQ(task->GetOwner(), nullptr);
}

TEST_F(TaskItemTest, ProgressAndOperationReachTheStatusAndTheListeners) {
    STaskRef task(new CTestTask);
    task->AddListener(&m_listener);
    task->SetOperation(kTaskOperationUpload);
    task->SetProgress(5, 10, 100, 3, 7);
    CTaskStatus status;
    task->GetStatus(status);
    EXPECT_EQ(status.operation, kTaskOperationUpload);
    EXPECT_EQ(status.localBytes, 5);
    EXPECT_EQ(status.remoteBytes, 10);
    EXPECT_EQ(status.speed, 100);
    EXPECT_EQ(status.elapsedSeconds, 3);
    EXPECT_EQ(status.secondsLeft, 7);
    // Exactly one notice for two calls: SetOperation changes the status silently, and SetProgress
    // is what the listener hears.
    EXPECT_EQ(m_listener.Codes(), std::vector<int32_t>{kTaskChangedProgress});
    task->SetResult(kResultTimeout);
    EXPECT_EQ(task->GetResult(), kResultTimeout);
    EXPECT_EQ(m_listener.CountOf(kTaskChangedState), 1);
}

// One row of the state table: the state to start from, the call to make and what must hold right
// after it.
struct SOperationCase {
    ETaskState from;
    char operation; // 'Q'ueue, 'S'top, 'C'omplete
    ETaskState expectedState;
    int32_t expectedResult;
    // What the listeners hear (0: nothing, and the owner hears nothing either): a change, and
    // whether it is an end.
    int32_t told;
};

constexpr int32_t kChange = kTaskChangedState;
// CountOf and the comparisons match whole codes, so an end notice is not counted as a plain
// kTaskChangedState although it contains that flag.
constexpr int32_t kEnd = kTaskChangedState | kTaskChangedEnd;

TEST_F(TaskItemTest, QueueStopAndCompleteFollowTheStateTable) {
    // Six states times three operations. Queue does not clear an old result: a stopped task that
    // is queued again still answers kResultStopped. Completed is final, and a repeated operation
    // that changes nothing is told to nobody.
    const SOperationCase cases[] = {
        {kTaskNew, 'Q', kTaskQueued, 0, kChange},
        {kTaskStopped, 'Q', kTaskQueued, kResultStopped, kChange},
        {kTaskQueued, 'Q', kTaskQueued, 0, 0},
        {kTaskRunning, 'Q', kTaskRunning, 0, 0},
        {kTaskFinished, 'Q', kTaskQueued, 0, kChange},
        {kTaskCompleted, 'Q', kTaskCompleted, 0, 0},

        {kTaskNew, 'S', kTaskNew, 0, 0},
        {kTaskStopped, 'S', kTaskStopped, kResultStopped, 0},
        {kTaskQueued, 'S', kTaskStopped, kResultStopped, kEnd},
        {kTaskRunning, 'S', kTaskStopped, kResultStopped, kEnd},
        {kTaskFinished, 'S', kTaskFinished, 0, 0},
        {kTaskCompleted, 'S', kTaskCompleted, 0, 0},

        {kTaskNew, 'C', kTaskCompleted, 0, kEnd},
        {kTaskStopped, 'C', kTaskCompleted, kResultStopped, kEnd},
        {kTaskQueued, 'C', kTaskCompleted, 0, kEnd},
        {kTaskRunning, 'C', kTaskCompleted, 0, kEnd},
        {kTaskFinished, 'C', kTaskCompleted, 0, kEnd},
        {kTaskCompleted, 'C', kTaskCompleted, 0, 0},
    };
    for (const SOperationCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "from " << c.from << " op " << c.operation);
        STaskRef task(MakeTaskIn(c.from));
        const int ownerBefore = m_owner.calls.load();
        const size_t listenerBefore = m_listener.Codes().size();
        switch (c.operation) {
        case 'Q':
            task->Queue();
            break;
        case 'S':
            task->Stop();
            break;
        default:
            task->Complete();
            break;
        }
        EXPECT_EQ(task->GetState(), c.expectedState);
        EXPECT_EQ(task->GetResult(), c.expectedResult);
        EXPECT_EQ(m_owner.calls.load() - ownerBefore, c.told != 0 ? 1 : 0);
        EXPECT_EQ(m_listener.CodesSince(listenerBefore),
                  c.told != 0 ? std::vector<int32_t>{c.told} : std::vector<int32_t>{});
        // Stop and Complete change the state at once but leave the worker inside the closed gate,
        // so the run is let out before the next row.
        if (c.from == kTaskRunning) {
            EndRun(task.task);
        }
        // Removed by hand so that the final reference check does not depend on when the last
        // reference to the task goes.
        task->RemoveListener(&m_listener);
    }
    EXPECT_EQ(m_listener.Refs(), 1);
}

// One way for a run to end: the result it sets itself, what happens to the task meanwhile, and the
// state and result left afterwards.
struct SRunEndCase {
    int32_t runResult;
    char duringRun; // '-' nothing, 'S'top, 'C'omplete
    ETaskState expectedState;
    int32_t expectedResult;
};

TEST_F(TaskItemTest, TheEndOfARunSettlesStateAndResult) {
    // A run without a result finishes, and one with a result ends as stopped and keeps it. If the
    // task was completed during the run, it stays completed, but a run that set no result leaves
    // kResultStopped, though the result was still 0 right after Complete.
    const SRunEndCase cases[] = {
        {0, '-', kTaskFinished, 0},
        {kResultTimeout, '-', kTaskStopped, kResultTimeout},
        {0, 'S', kTaskStopped, kResultStopped},
        {0, 'C', kTaskCompleted, kResultStopped},
        {kResultTimeout, 'C', kTaskCompleted, kResultTimeout},
    };
    for (const SRunEndCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "result " << c.runResult << " " << c.duringRun);
        STaskRef task(MakeTaskIn(kTaskRunning));
        // Takes effect although the run has already begun, because Run reads this value only after
        // it has passed the gate.
        task->runResult.store(c.runResult);
        EXPECT_TRUE(task->HasThread());
        EXPECT_NE(task->GetThreadHandle(), 0);
        if (c.duringRun == 'S') {
            task->Stop();
        } else if (c.duringRun == 'C') {
            task->Complete();
        }
        // Taken after Stop or Complete, whose own notices would otherwise be counted with those of
        // the run's end.
        const int ownerBefore = m_owner.calls.load();
        const size_t listenerBefore = m_listener.Codes().size();
        EndRun(task.task);
        // The run's end is an end for the listeners even after a stop or completion; the result
        // the run set before is a change only.
        const std::vector<int32_t> heard =
            c.runResult != 0 ? std::vector<int32_t>{kChange, kEnd} : std::vector<int32_t>{kEnd};
        EXPECT_EQ(m_listener.CodesSince(listenerBefore), heard);
        EXPECT_EQ(task->GetState(), c.expectedState);
        EXPECT_EQ(task->GetResult(), c.expectedResult);
        EXPECT_FALSE(task->HasThread());
        EXPECT_EQ(task->GetThreadHandle(), 0);
        // One call even when the listener heard two codes: a result set by the run reaches the
        // listeners but not the owner.
        EXPECT_EQ(m_owner.calls.load() - ownerBefore, 1);
        // A task with a worker is not queued again until the run has ended.
        task->Queue();
        EXPECT_EQ(task->GetState(),
                  c.expectedState == kTaskCompleted ? kTaskCompleted : kTaskQueued);
        task->RemoveListener(&m_listener);
    }
}

TEST_F(TaskItemTest, QueueDoesNothingWhileAStoppedTaskStillHasItsWorker) {
    STaskRef task(MakeTaskIn(kTaskRunning));
    task->Stop();
    // The state table lets a stopped task be queued, but there it had no worker. Here the old run
    // is still at the gate, and queueing now could put a second run beside it.
    task->Queue();
    EXPECT_EQ(task->GetState(), kTaskStopped);
    EndRun(task.task);
    task->RemoveListener(&m_listener);
}

TEST_F(TaskItemTest, StartDoesNothingForTasksThatAreNotReady) {
    // Declared before the tasks, so it is destroyed after the one that points to it.
    CFakeClock clock;
    STaskRef fresh(new CTestTask);
    // True from Start means that nothing failed, not that a run was started, so the state has to
    // be checked as well.
    EXPECT_TRUE(fresh->Start(&m_pool, nullptr)); // not queued
    EXPECT_EQ(fresh->GetState(), kTaskNew);

    STaskRef skipped(new CTestTask);
    skipped->Queue();
    // A positive answer skips the task without an error, while a negative one makes Start fail. In
    // both cases the task stays queued and gets no worker.
    skipped->preStartAnswer.store(1);
    EXPECT_TRUE(skipped->Start(&m_pool, nullptr));
    EXPECT_EQ(skipped->GetState(), kTaskQueued);
    skipped->preStartAnswer.store(-1);
    EXPECT_FALSE(skipped->Start(&m_pool, nullptr));
    EXPECT_EQ(skipped->GetState(), kTaskQueued);
    EXPECT_FALSE(skipped->HasThread());

    STaskRef waiting(new CTestTask);
    waiting->SetClockSource(&clock);
    waiting->Queue();
    // The delay runs on the fake clock: after 499 ms one is left and Start passes the task by, and
    // after one more the delay is 0 and the same call starts it.
    waiting->SetRetryDelay(500);
    EXPECT_EQ(waiting->GetRetryDelayLeft(), 500);
    clock.Advance(499);
    EXPECT_TRUE(waiting->Start(&m_pool, nullptr));
    EXPECT_EQ(waiting->GetState(), kTaskQueued);
    clock.Advance(1);
    EXPECT_EQ(waiting->GetRetryDelayLeft(), 0);
    waiting->gate.Reset(); // hold the run so that its state can be seen
    EXPECT_TRUE(waiting->Start(&m_pool, nullptr));
    EXPECT_EQ(waiting->GetState(), kTaskRunning);
    waiting->gate.Set();
    EXPECT_TRUE(waiting->WaitForThread(kLongWaitMs, nullptr));
    EXPECT_EQ(fresh->runs.load() + skipped->runs.load(), 0);
    EXPECT_EQ(waiting->runs.load(), 1);
}

TEST_F(TaskItemTest, StartRunsTheTaskOnceAndWakesTheContext) {
    CCountingContext context;
    STaskRef task(MakeTaskIn(kTaskQueued));
    task->gate.Reset();
    // Queueing has already produced one notice with this code, so only the difference belongs to
    // Start.
    const int listenerBefore = m_listener.CountOf(kTaskChangedState);
    ASSERT_TRUE(task->Start(&m_pool, &context));
    EXPECT_EQ(task->GetState(), kTaskRunning);
    // Running is a change, not an end.
    EXPECT_EQ(m_listener.CountOf(kTaskChangedState) - listenerBefore, 1);
    EXPECT_EQ(m_listener.Codes().back(), kTaskChangedState);
    // A second start while the worker is attached changes nothing.
    EXPECT_TRUE(task->Start(&m_pool, &context));
    task->gate.Set();
    // The job gives back its references to the context and then to the task.
    ASSERT_TRUE(WaitUntil([&] {
        // Release returns the count that remains, so this pair reads it without changing it; 1
        // means that only the test's reference is left.
        task->AddRef();
        return task->Release() == 1;
    }));
    // Can be read without waiting, because the job returned the context's reference before the
    // task's.
    EXPECT_EQ(context.Refs(), 1);
    EXPECT_EQ(task->runs.load(), 1);
    EXPECT_EQ(context.wakes.load(), 1);
    task->RemoveListener(&m_listener);
}

TEST_F(TaskItemTest, AQuietStartLeavesTellingTheListenersToTheCaller) {
    STaskRef task(MakeTaskIn(kTaskQueued));
    task->gate.Reset();
    const size_t heard = m_listener.Codes().size();
    bool started = false;
    ASSERT_TRUE(task->StartQuietly(&m_pool, &m_context, started));
    EXPECT_TRUE(started);
    EXPECT_EQ(task->GetState(), kTaskRunning);
    EXPECT_TRUE(task->HasThread());
    EXPECT_EQ(m_listener.Codes().size(), heard);
    // Nothing to start a second time, so nothing to tell either.
    ASSERT_TRUE(task->StartQuietly(&m_pool, &m_context, started));
    // The flag was true from the first call, so this also shows that StartQuietly writes it when
    // nothing was started.
    EXPECT_FALSE(started);
    EndRun(task.task);
    // Only the start was quiet. The end of the run is still told by the task itself, and no late
    // notice of the start appears.
    EXPECT_EQ(m_listener.CodesSince(heard), std::vector<int32_t>{kEnd});
    task->RemoveListener(&m_listener);
}

// Holds in its start check, which runs under the task's state lock, until released.
class CHeldStartTask : public CTestTask {
public:
    int32_t PreStartCheck() override {
        inCheck.Set();
        release.Wait(kLongWaitMs);
        return 0;
    }
    CEvent inCheck{true, false};
    CEvent release{true, false};
};

// Holds in its first progress notice, under the notifying task's listener lock.
class CHeldListener : public ITaskListener {
public:
    // The listener lives on the test's stack, so nothing is counted; fixed answers are enough to
    // look like an object that stays alive.
    int32_t AddRef() override { return 2; }
    int32_t Release() override { return 1; }
    bool OnTaskChanged(ITaskItem*, int32_t code) override {
        // The exchange lets only the first progress notice block; later ones pass straight
        // through.
        if (code == kTaskChangedProgress && !held.exchange(true)) {
            inNotice.Set();
            release.Wait(kLongWaitMs);
        }
        return true;
    }
    std::atomic<bool> held{false};
    CEvent inNotice{true, false};
    CEvent release{true, false};
};

// The state and listener locks are each task's own: a task that holds one of its locks for a
// long time (a slow start check, a slow listener) holds up no other task, not even its run.
TEST_F(TaskItemTest, ATaskThatHoldsItsLocksHoldsUpNoOtherTask) {
    // Kept as its own type, because STaskRef hands out a CTestTask, which has no inCheck or
    // release.
    auto* checking = new CHeldStartTask;
    STaskRef checkingRef(checking);
    checking->Queue();
    // Start blocks inside the check, so it needs a thread of its own, as does the SetProgress call
    // below.
    std::thread starter([&] { EXPECT_TRUE(checking->Start(&m_pool, &m_context)); });
    STaskRef notifying(new CTestTask);
    CHeldListener held;
    notifying->AddListener(&held);
    std::thread reporter([&] { notifying->SetProgress(1, 2, 3, 4, 5); });
    // Both locks must be held before the third task begins, otherwise it could get through without
    // ever meeting them.
    ASSERT_TRUE(checking->inCheck.Wait(kLongWaitMs));
    ASSERT_TRUE(held.inNotice.Wait(kLongWaitMs));

    CEvent done{true, false};
    std::thread other([&] {
        // Goes through a whole run on the shared pool, then status, progress, completion and
        // waiting, all while the two other tasks are held.
        STaskRef task(MakeTaskIn(kTaskFinished));
        task->SetProgress(10, 20, 30, 1, 2);
        CTaskStatus status;
        task->GetStatus(status);
        EXPECT_EQ(status.localBytes, 10);
        task->Complete();
        EXPECT_TRUE(task->WaitForThread(kLongWaitMs, nullptr));
        task->RemoveListener(&m_listener);
        done.Set();
    });
    EXPECT_TRUE(done.Wait(kLongWaitMs));
    checking->release.Set();
    held.release.Set();
    other.join();
    starter.join();
    reporter.join();
    EXPECT_TRUE(checking->WaitForThread(kLongWaitMs, nullptr));
    EXPECT_EQ(checking->runs.load(), 1);
    // `held` was declared after `notifying` and is destroyed first, so it must leave the list
    // before the task's reference is released.
    notifying->RemoveListener(&held);
}

TEST_F(TaskItemTest, WithoutAThreadTheTaskStaysQueuedAndIsRetriedTenSecondsLater) {
    CFakeClock clock;
    CCountingContext context;
    // Never started, so it has no thread to give.
    CThreadPool stoppedPool;
    STaskRef task(new CTestTask);
    task->SetClockSource(&clock);
    task->Queue();
    EXPECT_FALSE(task->Start(&stoppedPool, &context));
    EXPECT_EQ(task->GetState(), kTaskQueued);
    EXPECT_FALSE(task->HasThread());
    EXPECT_EQ(task->GetRetryDelayLeft(), kTaskStartRetryMs);
    // The references meant for the job must come back when no thread is found: the context is at
    // 1, and the AddRef below gives 2, the test's own plus the new one.
    EXPECT_EQ(context.Refs(), 1);
    EXPECT_EQ(task->AddRef(), 2);
    task->Release();

    clock.Advance(kTaskStartRetryMs - 1);
    // Even a pool with free threads does not get the task 1 ms early, and this counts as passing
    // it by, not as a failure.
    EXPECT_TRUE(task->Start(&m_pool, &context));
    EXPECT_EQ(task->GetState(), kTaskQueued);
    clock.Advance(1);
    EXPECT_TRUE(task->Start(&m_pool, &context));
    EXPECT_TRUE(task->WaitForThread(kLongWaitMs, nullptr));
    EXPECT_EQ(task->GetState(), kTaskFinished);
    EXPECT_EQ(task->runs.load(), 1);
    // The job still holds the context for a moment after the run.
    ASSERT_TRUE(WaitUntil([&] { return context.Refs() == 1; }));
    EXPECT_EQ(context.wakes.load(), 1);
}

TEST_F(TaskItemTest, WithoutAPoolTheTaskRunsOnAThreadOfItsOwn) {
    CCountingContext context;
    for (int round = 0; round < 3; ++round) {
        std::atomic<int> deleted{0};
        auto* task = new CTestTask(&deleted);
        // Keeps the run going so that the thread handle can be checked before the thread ends.
        task->gate.Reset();
        task->Queue();
        ASSERT_TRUE(task->Start(nullptr, &context));
        EXPECT_NE(task->GetThreadHandle(), 0);
        task->gate.Set();
        EXPECT_TRUE(task->WaitForThread(kLongWaitMs, nullptr));
        EXPECT_EQ(task->GetState(), kTaskFinished);
        // The last reference may go on the task's own thread.
        task->Release();
        // The destructor writes to `deleted`, which goes out of scope with this round, so the task
        // must be gone before the round ends.
        ASSERT_TRUE(WaitUntil([&] { return deleted.load() == 1; }));
    }
    ASSERT_TRUE(WaitUntil([&] { return context.Refs() == 1; }));
    EXPECT_EQ(context.wakes.load(), 3);
}

TEST_F(TaskItemTest, WaitForThreadAnswersAtOnceWhenNothingIsToWaitFor) {
    STaskRef fresh(new CTestTask);
    EXPECT_TRUE(fresh->WaitForThread(0, nullptr));
    STaskRef queued(MakeTaskIn(kTaskQueued));
    const int64_t start = GetMillisecondsSinceStart();
    // A queued task has no worker yet but still counts as something to wait for, unlike a new one.
    EXPECT_FALSE(queued->WaitForThread(0, nullptr));
    EXPECT_LT(GetMillisecondsSinceStart() - start, 20);
    CStopFlag stop;
    stop.raised.store(true);
    // The stop signal is looked at first: the same new task answered true above, and with the
    // signal raised the answer is false.
    EXPECT_FALSE(fresh->WaitForThread(kInfinite, &stop));
    queued->RemoveListener(&m_listener);
}

TEST_F(TaskItemTest, WaitForThreadTimesOutOnAQueuedTask) {
    STaskRef queued(MakeTaskIn(kTaskQueued));
    const int64_t start = GetMillisecondsSinceStart();
    EXPECT_FALSE(queued->WaitForThread(100, nullptr));
    const int64_t took = GetMillisecondsSinceStart() - start;
    // A little under 100 to allow for coarse timers; the upper bound is wide so that a busy
    // machine does not fail the test.
    EXPECT_GE(took, 95);
    EXPECT_LT(took, 2000);
    queued->RemoveListener(&m_listener);
}

// An unlimited wait follows the task from queued through running to its end, and returns
// soon after the run ends.
TEST_F(TaskItemTest, WaitForThreadFollowsATaskUntilItsWorkerEnds) {
    STaskRef task(MakeTaskIn(kTaskQueued));
    task->gate.Reset();
    std::atomic<int64_t> released{0};
    std::thread scheduler([&] {
        // The pauses give the waiting thread time to see the task first queued and then running.
        SleepMilliseconds(50);
        EXPECT_TRUE(task->Start(&m_pool, nullptr));
        SleepMilliseconds(150);
        released.store(GetMillisecondsSinceStart());
        task->gate.Set();
    });
    EXPECT_TRUE(task->WaitForThread(kInfinite, nullptr));
    // Measured before the join, so that the time the scheduler thread needs to finish is not
    // included.
    const int64_t after = GetMillisecondsSinceStart() - released.load();
    scheduler.join();
    EXPECT_GT(released.load(), 0);
    EXPECT_LT(after, 1000);
    EXPECT_EQ(task->GetState(), kTaskFinished);
    task->RemoveListener(&m_listener);
}

TEST_F(TaskItemTest, WaitForThreadEndsSoonAfterTheStopSignal) {
    STaskRef task(MakeTaskIn(kTaskRunning));
    CStopFlag stop;
    std::atomic<int64_t> raisedAt{0};
    std::thread raiser([&] {
        SleepMilliseconds(100);
        // Stored before the signal is raised, so the time is there once the wait has ended because
        // of it.
        raisedAt.store(GetMillisecondsSinceStart());
        stop.raised.store(true);
    });
    EXPECT_FALSE(task->WaitForThread(kInfinite, &stop));
    const int64_t after = GetMillisecondsSinceStart() - raisedAt.load();
    raiser.join();
    EXPECT_LT(after, 1500); // asked every 300 ms
    // Giving up the wait leaves the run alone: it is still at the gate and has to be ended below.
    EXPECT_TRUE(task->HasThread());
    EndRun(task.task);
    task->RemoveListener(&m_listener);
}

TEST_F(TaskItemTest, WaitForTasksSharesOneTimeOutAndCountsTheEndedOnes) {
    STaskRef finished(MakeTaskIn(kTaskFinished));
    STaskRef running(MakeTaskIn(kTaskRunning));
    STaskRef fresh(MakeTaskIn(kTaskNew));
    ITaskItem* const tasks[] = {finished.task, running.task, fresh.task};

    EXPECT_EQ(WaitForTasks({}, 100, nullptr), 0);
    const int64_t start = GetMillisecondsSinceStart();
    // The finished and the new task count, the running one does not. It stands in the middle and
    // uses up the 100 ms, yet the new task after it is still counted.
    EXPECT_EQ(WaitForTasks(tasks, 100, nullptr), 2);
    const int64_t took = GetMillisecondsSinceStart() - start;
    EXPECT_GE(took, 95);
    EXPECT_LT(took, 2000);

    CStopFlag stop;
    stop.raised.store(true);
    // A raised signal gives 0 even though two of the tasks have nothing left to wait for.
    EXPECT_EQ(WaitForTasks(tasks, kInfinite, &stop), 0);

    std::thread ender([&] {
        SleepMilliseconds(50);
        running->gate.Set();
    });
    EXPECT_EQ(WaitForTasks(tasks, kLongWaitMs, nullptr), 3);
    ender.join();
    for (ITaskItem* task : tasks) {
        task->RemoveListener(&m_listener);
    }
}

TEST_F(TaskItemTest, ListenersAreCalledLastFirstAndDroppedWhenTheyAnswerNo) {
    std::vector<int> order;
    CRecordingListener first(true, &order, 1);
    CRecordingListener leaving(false, &order, 2);
    CRecordingListener last(true, &order, 3);
    std::atomic<int> deleted{0};
    auto* task = new CTestTask(&deleted);
    task->AddListener(&first);
    task->AddListener(&leaving);
    task->AddListener(&last);
    // A null listener is ignored; the orders checked below contain just the three real ones.
    task->AddListener(nullptr);
    EXPECT_EQ(leaving.Refs(), 2);

    task->NotifyListeners(kTaskChangedProgress);
    // Added as 1, 2, 3 and called as 3, 2, 1. The one that answers no is still called this time,
    // then dropped with its reference.
    EXPECT_EQ(order, (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(leaving.Refs(), 1);
    order.clear();
    task->NotifyListeners(kTaskChangedState);
    EXPECT_EQ(order, (std::vector<int>{3, 1}));
    EXPECT_EQ(leaving.Codes(), std::vector<int32_t>{kTaskChangedProgress});

    // Every entry of a listener goes, each with its reference.
    task->AddListener(&first);
    // The test's own reference plus one for each of the two entries, since adding a listener twice
    // is not merged.
    EXPECT_EQ(first.Refs(), 3);
    task->RemoveListener(&first);
    EXPECT_EQ(first.Refs(), 1);
    // The last reference releases what is left.
    task->Release();
    // No wait is needed, because the task was never started and this thread held the last
    // reference.
    EXPECT_EQ(deleted.load(), 1);
    EXPECT_EQ(last.Refs(), 1);
}

// The hand-off to a pool thread happens after Start let go of the state lock: runs that end
// before Start is back, and stops that come in between, must leave every task settled with no
// worker and every reference returned.
TEST_F(TaskItemTest, StartsRacingQuickEndsAndStopsSettleEveryTask) {
    constexpr int kTasks = 200;
    CCountingContext context;
    std::vector<CTestTask*> tasks;
    for (int i = 0; i < kTasks; ++i) {
        auto* task = new CTestTask;
        if (i % 3 == 0) {
            // Every third task ends its own run with the result a Stop would leave, so a stopped
            // task has the same result whichever way it got there.
            task->runResult.store(kResultStopped);
        }
        task->Queue();
        tasks.push_back(task);
    }
    std::atomic<bool> startsDone{false};
    std::thread stopper([&] {
        while (!startsDone.load()) {
            // Goes through the odd indices from 199 down to 1 while the starts go up from 0, so
            // stops hit tasks that are queued, running or already finished.
            for (int i = kTasks - 1; i >= 0; i -= 2) {
                tasks[static_cast<size_t>(i)]->Stop();
            }
            std::this_thread::yield();
        }
    });
    for (CTestTask* task : tasks) {
        // True also for a task that was stopped before its turn; Start then has nothing to do.
        EXPECT_TRUE(task->Start(&m_pool, &context));
    }
    startsDone.store(true);
    stopper.join();
    int runs = 0;
    for (CTestTask* task : tasks) {
        ASSERT_TRUE(task->WaitForThread(kLongWaitMs, nullptr));
        EXPECT_EQ(task->GetThreadHandle(), 0);
        const int32_t state = task->GetState();
        EXPECT_TRUE(state == kTaskFinished || state == kTaskStopped) << state;
        if (state == kTaskFinished) {
            EXPECT_EQ(task->GetResult(), 0);
            EXPECT_EQ(task->runs.load(), 1);
        } else {
            EXPECT_EQ(task->GetResult(), kResultStopped);
        }
        // A stopped task may have run once or not at all, depending on whether the stop came
        // before its run.
        EXPECT_LE(task->runs.load(), 1);
        runs += task->runs.load();
    }
    ASSERT_TRUE(WaitUntil([&] { return context.Refs() == 1; }));
    // One wake for each run that took place, so a task stopped before it ran must not wake the
    // context.
    EXPECT_EQ(context.wakes.load(), runs);
    for (CTestTask* task : tasks) {
        // A job may hold its task a moment longer than the worker is attached, so the count is
        // awaited before the last release.
        ASSERT_TRUE(WaitUntil([&] {
            task->AddRef();
            return task->Release() == 1;
        }));
        task->Release();
    }
}

// A listener that removes itself while it is called, and answers no as well, is released once.
TEST_F(TaskItemTest, AListenerMayRemoveItselfWhileCalled) {
    class CSelfRemoving : public CRecordingListener {
    public:
        CSelfRemoving() : CRecordingListener(false) {}
        bool OnTaskChanged(ITaskItem* task, int32_t code) override {
            CRecordingListener::OnTaskChanged(task, code);
            // Changes the list in the middle of the notification that is going through it, and the
            // false below asks for the same removal again.
            task->RemoveListener(this);
            return false;
        }
    } self;
    CRecordingListener other;
    STaskRef task(new CTestTask);
    task->AddListener(&other);
    task->AddListener(&self);
    task->NotifyListeners(kTaskChangedState);
    task->NotifyListeners(kTaskChangedState);
    // The list held one reference beside the test's own; releasing it twice would leave 0.
    EXPECT_EQ(self.Refs(), 1);
    EXPECT_EQ(self.Codes().size(), 1u);
    // `other` was added first and is called after `self`, so it would miss a notice if the removal
    // upset the rest of the round.
    EXPECT_EQ(other.Codes().size(), 2u);
    task->RemoveListener(&other);
}

} // namespace
} // namespace tollaven
