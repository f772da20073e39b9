// Many threads at once queue, stop, complete, start and read tasks while others submit plain
// jobs to the same pool and restart it. Run under ThreadSanitizer (./test --tsan); here it also
// checks that every task can still be stopped and waited for, and that every reference given
// out came back.
#include <gtest/gtest.h>

#include <random>
#include <thread>
#include <vector>

#include "core/tasks/task_item.h"
#include "core/tasks/thread_pool.h"
#include "tests/core/tasks/task_item_test_support.h"

namespace tollaven {
namespace {

using namespace task_test;

constexpr int kTasks = 24;
constexpr int kTaskThreads = 8;
constexpr int kOperationsPerThread = 50000;
constexpr int kSubmitThreads = 2;

// A short run that reports progress and sometimes fails.
class CBusyTask : public ITaskItem {
public:
    std::string GetHostKey() override { return "http://stress"; }
    void Run() override {
        runs.fetch_add(1);
        SetOperation(kTaskOperationDownload);
        for (int step = 0; step < 3; ++step) {
            SetProgress(step, 3, 10, step, 3 - step);
            std::this_thread::yield();
        }
        if (runs.load() % 5 == 0) {
            SetResult(1009);
        }
        OnThreadEnd();
    }
    std::atomic<int> runs{0};
};

struct SCountedJob {
    static void Run(void* parameter) { static_cast<std::atomic<int>*>(parameter)->fetch_add(1); }
};

TEST(TaskItemStress, ConcurrentOperationsLeaveEveryTaskStoppableAndBalanced) {
    CThreadPool pool(50);
    pool.Start();
    CFakeClock clock;
    CCountingContext context;
    CRecordingOwner owner;
    CRecordingListener listener;
    std::vector<CBusyTask*> tasks;
    for (int i = 0; i < kTasks; ++i) {
        tasks.push_back(new CBusyTask);
        tasks.back()->SetOwner(&owner);
        tasks.back()->SetClockSource(&clock);
    }

    std::atomic<bool> done{false};
    std::atomic<int> jobsRun{0};
    std::atomic<int> jobsSubmitted{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kTaskThreads; ++t) {
        threads.emplace_back([&, t] {
            std::mt19937 random(static_cast<uint32_t>(t) * 7919u + 1u);
            for (int i = 0; i < kOperationsPerThread; ++i) {
                CBusyTask* task = tasks[random() % kTasks];
                CTaskStatus status;
                switch (random() % 20) {
                case 0:
                case 1:
                case 2:
                case 3:
                    task->Queue();
                    break;
                case 4:
                case 5:
                    task->Stop();
                    break;
                case 6:
                    // Rarely: a completed task is never queued again.
                    if (random() % 4000 == 0) {
                        task->Complete();
                    }
                    break;
                case 7:
                case 8:
                case 9:
                case 10:
                case 11:
                    task->Start(&pool, &context);
                    break;
                case 12:
                case 13:
                    task->GetStatus(status);
                    EXPECT_GE(status.state, kTaskNew);
                    EXPECT_LE(status.state, kTaskCompleted);
                    break;
                case 14:
                case 15:
                    task->AddListener(&listener);
                    task->RemoveListener(&listener);
                    break;
                case 16:
                    // Lets tasks that found no thread be retried.
                    clock.Advance(kTaskStartRetryMs / 10);
                    break;
                default:
                    task->WaitForThread(0, nullptr);
                    break;
                }
            }
        });
    }
    for (int t = 0; t < kSubmitThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; !done.load(); ++i) {
                if (pool.Submit(&SCountedJob::Run, &jobsRun) != 0) {
                    jobsSubmitted.fetch_add(1);
                }
                // One of them now and then stops and restarts the pool, as the scheduler does.
                if (t == 0 && i % 50 == 49) {
                    pool.Stop();
                    pool.Start();
                }
                std::this_thread::yield();
            }
        });
    }
    for (int t = 0; t < kTaskThreads; ++t) {
        threads[t].join();
    }
    done.store(true);
    for (size_t t = kTaskThreads; t < threads.size(); ++t) {
        threads[t].join();
    }

    // What the transfer manager does at exit: stop the pool, stop every task and wait for its
    // worker, then shut the pool down. None of this may hang.
    pool.Stop();
    for (CBusyTask* task : tasks) {
        task->Stop();
        EXPECT_TRUE(task->WaitForThread(kLongWaitMs, nullptr));
        EXPECT_FALSE(task->HasThread());
    }
    pool.Shutdown();
    EXPECT_EQ(pool.GetWorkerCount(), 0);
    EXPECT_EQ(jobsRun.load(), jobsSubmitted.load());

    int runs = 0;
    for (CBusyTask* task : tasks) {
        runs += task->runs.load();
        EXPECT_EQ(task->AddRef(), 2);
        task->Release();
        task->Release();
    }
    EXPECT_GT(runs, 0);
    EXPECT_EQ(context.wakes.load(), runs);
    EXPECT_EQ(context.Refs(), 1);
    EXPECT_EQ(listener.Refs(), 1);
}

} // namespace
} // namespace tollaven
