#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "core/tasks/thread_pool.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/event.h"
#include "tests/support/wait_until.h"

namespace tollaven {

using testing::WaitUntil;
namespace {

constexpr uint32_t kLongWaitMs = 10000;
// Short enough that idle exits happen within a test, long enough not to race the steps.
constexpr uint32_t kShortIdleMs = 150;

// A job that records where it ran and, when told to, holds until released.
struct SJob {
    std::atomic<int> runs{0};
    std::atomic<pid_t> ranOn{0};
    std::atomic<int> nice{0};
    CEvent release{true, true};

    static void Run(void* parameter) {
        auto* job = static_cast<SJob*>(parameter);
        job->ranOn.store(gettid());
        job->nice.store(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())));
        job->release.Wait(kLongWaitMs);
        job->runs.fetch_add(1);
    }
};

TEST(ThreadPool, RefusesJobsUntilStartedAndAfterStop) {
    CThreadPool pool(kShortIdleMs);
    SJob job;
    EXPECT_EQ(pool.Submit(&SJob::Run, &job), 0);
    pool.Start();
    EXPECT_NE(pool.Submit(&SJob::Run, &job), 0);
    pool.Stop();
    EXPECT_EQ(pool.Submit(&SJob::Run, &job), 0);
    pool.Shutdown();
    EXPECT_EQ(job.runs.load(), 1);
}

TEST(ThreadPool, BusyWorkersGetCompanyAndIdleOnesAreReusedInOrder) {
    CThreadPool pool(kLongWaitMs);
    pool.Start();
    SJob first;
    SJob second;
    first.release.Reset();
    second.release.Reset();
    const int ownNice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));

    const pid_t a = pool.Submit(&SJob::Run, &first);
    const pid_t b = pool.Submit(&SJob::Run, &second);
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(pool.GetWorkerCount(), 2);
    first.release.Set();
    second.release.Set();
    ASSERT_TRUE(WaitUntil([&] { return first.runs.load() == 1 && second.runs.load() == 1; }));
    EXPECT_EQ(first.ranOn.load(), a);
    EXPECT_EQ(second.ranOn.load(), b);
    EXPECT_GT(first.nice.load(), ownNice);

    // Both are idle now (a worker goes idle just after its job returns): the first in array
    // order takes the next job.
    SleepMilliseconds(100);
    SJob third;
    const pid_t c = pool.Submit(&SJob::Run, &third);
    EXPECT_EQ(c, a);
    EXPECT_EQ(pool.GetWorkerCount(), 2);
    pool.Shutdown();
    EXPECT_EQ(third.runs.load(), 1);
    EXPECT_EQ(pool.GetWorkerCount(), 0);
}

TEST(ThreadPool, AnIdleWorkerLeavesAfterTheIdleTime) {
    CThreadPool pool(kShortIdleMs);
    pool.Start();
    SJob job;
    ASSERT_NE(pool.Submit(&SJob::Run, &job), 0);
    EXPECT_EQ(pool.GetWorkerCount(), 1);
    ASSERT_TRUE(WaitUntil([&] { return pool.GetWorkerCount() == 0; }));
    // The pool goes on working with a new thread.
    SJob next;
    EXPECT_NE(pool.Submit(&SJob::Run, &next), 0);
    pool.Shutdown();
    EXPECT_EQ(next.runs.load(), 1);
}

// Workers made ahead take the first jobs without a new thread each and leave, unused, after
// the idle time; a stopped pool makes none.
TEST(ThreadPool, WorkersMadeAheadServeTheFirstJobsAndLeaveWhenIdle) {
    constexpr int kAhead = 3;
    CThreadPool pool(kShortIdleMs);
    pool.MakeIdleWorkers(kAhead);
    EXPECT_EQ(pool.GetWorkerCount(), 0);
    pool.Start();
    pool.MakeIdleWorkers(kAhead);
    pool.MakeIdleWorkers(kAhead); // as many are idle already
    EXPECT_EQ(pool.GetWorkerCount(), kAhead);

    SJob jobs[kAhead];
    std::set<pid_t> threads;
    for (SJob& job : jobs) {
        job.release.Reset();
        threads.insert(pool.Submit(&SJob::Run, &job));
    }
    EXPECT_EQ(threads.size(), static_cast<size_t>(kAhead));
    EXPECT_EQ(threads.count(0), 0U);
    EXPECT_EQ(pool.GetWorkerCount(), kAhead);
    for (SJob& job : jobs) {
        job.release.Set();
    }
    ASSERT_TRUE(WaitUntil([&] { return pool.GetWorkerCount() == 0; }));
    pool.MakeIdleWorkers(kAhead);
    ASSERT_TRUE(WaitUntil([&] { return pool.GetWorkerCount() == 0; }));
    pool.Shutdown();
    for (const SJob& job : jobs) {
        EXPECT_EQ(job.runs.load(), 1);
    }
}

// Threads that make workers ahead at once make no more than asked in all, and while jobs come
// and a stop follows, every worker joins the pool once and every job handed over runs once.
TEST(ThreadPool, WorkersMadeAheadFromSeveralThreadsJoinOnceAndLoseNoJob) {
    constexpr int kAhead = 5;
    constexpr int kMakers = 4;
    CThreadPool pool(kLongWaitMs);
    pool.Start();
    {
        std::vector<std::thread> makers;
        for (int i = 0; i < kMakers; ++i) {
            makers.emplace_back([&] { pool.MakeIdleWorkers(kAhead); });
        }
        for (auto& maker : makers) {
            maker.join();
        }
    }
    EXPECT_EQ(pool.GetWorkerCount(), kAhead);

    struct SCountingJob {
        std::atomic<int> runs{0};
        static void Run(void* parameter) {
            static_cast<SCountingJob*>(parameter)->runs.fetch_add(1);
        }
    } job;
    std::atomic<bool> submitting{true};
    std::vector<std::thread> makers;
    for (int i = 0; i < kMakers; ++i) {
        makers.emplace_back([&] {
            while (submitting.load()) {
                pool.MakeIdleWorkers(kAhead + 2);
            }
        });
    }
    int handed = 0;
    for (int i = 0; i < 2000; ++i) {
        if (pool.Submit(&SCountingJob::Run, &job) != 0) {
            ++handed;
        }
        if (i == 1500) {
            pool.Stop();
        }
    }
    submitting.store(false);
    for (auto& maker : makers) {
        maker.join();
    }
    pool.Shutdown();
    EXPECT_EQ(handed, 1501);
    EXPECT_EQ(job.runs.load(), handed);
    EXPECT_EQ(pool.GetWorkerCount(), 0);
}

TEST(ThreadPool, ShutdownWithoutWorkersReturnsAtOnce) {
    CThreadPool pool;
    pool.Start();
    const int64_t start = GetMillisecondsSinceStart();
    pool.Shutdown();
    EXPECT_LT(GetMillisecondsSinceStart() - start, 150);
}

// Stop alone must end every idle worker, not one per call: with a long idle time they would
// otherwise linger.
TEST(ThreadPool, StopWakesEveryIdleWorker) {
    CThreadPool pool(60000);
    pool.Start();
    SJob jobs[3];
    for (SJob& job : jobs) {
        job.release.Reset();
        ASSERT_NE(pool.Submit(&SJob::Run, &job), 0);
    }
    EXPECT_EQ(pool.GetWorkerCount(), 3);
    for (SJob& job : jobs) {
        job.release.Set();
    }
    ASSERT_TRUE(WaitUntil([&] { return jobs[0].runs + jobs[1].runs + jobs[2].runs == 3; }));
    pool.Stop();
    ASSERT_TRUE(WaitUntil([&] { return pool.GetWorkerCount() == 0; }));
}

// A job handed to an idle worker just before the pool stops still runs: the task it belongs
// to counts as running until then.
// A job that, as its last act, submits its follow-ups inside a follow-up scope.
struct SFollowUpJob {
    CThreadPool* pool = nullptr;
    SJob* first = nullptr;
    SJob* second = nullptr;
    std::atomic<pid_t> ranOn{0};
    std::atomic<pid_t> firstGoesTo{0};
    std::atomic<pid_t> secondGoesTo{0};
    std::atomic<bool> inScope{false};
    std::atomic<bool> outsideScope{true};

    static void Run(void* parameter) {
        auto* job = static_cast<SFollowUpJob*>(parameter);
        job->ranOn.store(gettid());
        job->outsideScope.store(job->pool->IsFollowUpThread());
        CThreadPool::CFollowUpScope followUp;
        job->inScope.store(job->pool->IsFollowUpThread());
        job->firstGoesTo.store(job->pool->Submit(&SJob::Run, job->first));
        if (job->second != nullptr)
            job->secondGoesTo.store(job->pool->Submit(&SJob::Run, job->second));
        // The follow-up waits for this job to return, however long that takes.
        SleepMilliseconds(20);
        EXPECT_EQ(job->first->runs.load(), 0);
    }
};

TEST(ThreadPool, AFollowUpJobRunsOnTheWorkerThatSubmittedIt) {
    CThreadPool pool(kLongWaitMs);
    pool.Start();
    EXPECT_FALSE(pool.IsFollowUpThread());
    {
        // Outside a pool the scope changes nothing.
        CThreadPool::CFollowUpScope followUp;
        EXPECT_FALSE(pool.IsFollowUpThread());
    }
    SJob first;
    SJob second;
    SFollowUpJob job{&pool, &first, &second};
    ASSERT_NE(pool.Submit(&SFollowUpJob::Run, &job), 0);
    ASSERT_TRUE(WaitUntil([&] { return first.runs.load() == 1 && second.runs.load() == 1; }));
    EXPECT_FALSE(job.outsideScope.load());
    EXPECT_TRUE(job.inScope.load());
    EXPECT_EQ(job.firstGoesTo.load(), job.ranOn.load());
    EXPECT_EQ(first.ranOn.load(), job.ranOn.load());
    // Only the first is kept; the second goes to another thread at once.
    EXPECT_NE(job.secondGoesTo.load(), 0);
    EXPECT_NE(second.ranOn.load(), job.ranOn.load());
    EXPECT_EQ(second.ranOn.load(), job.secondGoesTo.load());
}

// A run that has opened its follow-up scope and holds there until released, as a worker does
// whose run has ended while another thread starts the next tasks.
struct SFinishingJob {
    std::atomic<pid_t> ranOn{0};
    CEvent inScope{true, false};
    CEvent release{true, false};

    static void Run(void* parameter) {
        auto* job = static_cast<SFinishingJob*>(parameter);
        job->ranOn.store(gettid());
        CThreadPool::CFollowUpScope followUp;
        job->inScope.Set();
        job->release.Wait(kLongWaitMs);
    }
};

TEST(ThreadPool, AJobFromAnotherThreadGoesToAWorkerAboutToBeFreeBeforeAnIdleOne) {
    CThreadPool pool(kLongWaitMs);
    pool.Start();
    SJob holding;
    holding.release.Reset();
    const pid_t idle = pool.Submit(&SJob::Run, &holding);
    SFinishingJob finishing;
    const pid_t free = pool.Submit(&SFinishingJob::Run, &finishing);
    ASSERT_NE(idle, 0);
    ASSERT_NE(free, 0);
    ASSERT_NE(idle, free);
    ASSERT_TRUE(finishing.inScope.Wait(kLongWaitMs));
    holding.release.Set();
    ASSERT_TRUE(WaitUntil([&] { return holding.runs.load() == 1; }));
    SleepMilliseconds(50); // the first worker is idle now

    // The worker in its scope takes the job as its follow-up; it runs once that run returns.
    SJob next;
    EXPECT_EQ(pool.Submit(&SJob::Run, &next), free);
    SleepMilliseconds(20);
    EXPECT_EQ(next.runs.load(), 0);
    // It has a follow-up now: the next job wakes the idle worker.
    SJob other;
    EXPECT_EQ(pool.Submit(&SJob::Run, &other), idle);
    ASSERT_TRUE(WaitUntil([&] { return other.runs.load() == 1; }));
    EXPECT_EQ(pool.GetWorkerCount(), 2);

    finishing.release.Set();
    ASSERT_TRUE(WaitUntil([&] { return next.runs.load() == 1; }));
    EXPECT_EQ(next.ranOn.load(), free);
    // Its scope ended with its run: busy again with a run that opened none, it takes no
    // follow-up from others, and a third job gets a thread of its own.
    SleepMilliseconds(50);
    SJob busy[3];
    for (SJob& job : busy) {
        job.release.Reset();
    }
    EXPECT_EQ(pool.Submit(&SJob::Run, &busy[0]), idle);
    EXPECT_EQ(pool.Submit(&SJob::Run, &busy[1]), free);
    const pid_t third = pool.Submit(&SJob::Run, &busy[2]);
    EXPECT_NE(third, idle);
    EXPECT_NE(third, free);
    EXPECT_EQ(pool.GetWorkerCount(), 3);
    for (SJob& job : busy) {
        job.release.Set();
    }
    pool.Shutdown();
    EXPECT_EQ(busy[0].runs + busy[1].runs + busy[2].runs, 3);
}

TEST(ThreadPool, AWakeBatchWakesItsIdleWorkersOnlyAsItCloses) {
    CThreadPool pool(kLongWaitMs);
    pool.Start();
    SJob warmUp;
    const pid_t idle = pool.Submit(&SJob::Run, &warmUp);
    ASSERT_TRUE(WaitUntil([&] { return warmUp.runs.load() == 1; }));
    SleepMilliseconds(50); // the worker is idle now
    SJob woken;
    SJob fresh;
    fresh.release.Reset();
    {
        CThreadPool::CWakeBatch batch;
        EXPECT_EQ(pool.Submit(&SJob::Run, &woken), idle);
        // A new thread needs no wake: its job starts at once.
        const pid_t started = pool.Submit(&SJob::Run, &fresh);
        EXPECT_NE(started, 0);
        EXPECT_NE(started, idle);
        ASSERT_TRUE(WaitUntil([&] { return fresh.ranOn.load() != 0; }));
        SleepMilliseconds(20);
        EXPECT_EQ(woken.runs.load(), 0);
    }
    ASSERT_TRUE(WaitUntil([&] { return woken.runs.load() == 1; }));
    EXPECT_EQ(woken.ranOn.load(), idle);
    fresh.release.Set();
    pool.Shutdown();
    EXPECT_EQ(fresh.runs.load(), 1);
}

// A worker whose job just returned looks for the next one before it sleeps: a job submitted
// meanwhile goes to it, not to a sleeping worker earlier in order, and runs there without a
// wake. A worker that found nothing sleeps and is woken as ever.
TEST(ThreadPool, AJobGoesToAWorkerStillLookingRatherThanToASleepingOne) {
    constexpr auto kLongLook = std::chrono::milliseconds(300);
    CThreadPool pool(kLongWaitMs, kLongLook);
    pool.Start();
    SJob early;
    SJob late;
    early.release.Reset();
    late.release.Reset();
    const pid_t sleeping = pool.Submit(&SJob::Run, &early);
    const pid_t looking = pool.Submit(&SJob::Run, &late);
    ASSERT_NE(sleeping, 0);
    ASSERT_NE(looking, 0);
    ASSERT_NE(sleeping, looking);
    early.release.Set();
    ASSERT_TRUE(WaitUntil([&] { return early.runs.load() == 1; }));
    SleepMilliseconds(2 * kLongLook.count()); // the first worker sleeps now
    late.release.Set();
    ASSERT_TRUE(WaitUntil([&] { return late.runs.load() == 1; }));
    SleepMilliseconds(20); // the second worker is idle and still looks

    SJob next;
    EXPECT_EQ(pool.Submit(&SJob::Run, &next), looking);
    ASSERT_TRUE(WaitUntil([&] { return next.runs.load() == 1; }));
    EXPECT_EQ(next.ranOn.load(), looking);

    // Both sleep once the look is over: the first in order takes a job again.
    SleepMilliseconds(2 * kLongLook.count());
    SJob again;
    EXPECT_EQ(pool.Submit(&SJob::Run, &again), sleeping);
    ASSERT_TRUE(WaitUntil([&] { return again.runs.load() == 1; }));
    EXPECT_EQ(pool.GetWorkerCount(), 2);
    pool.Shutdown();
}

// Jobs handed over at every moment of a worker's end (running, looking, falling asleep,
// asleep), from outside the pool and with a stop at the end: each runs once, none is lost.
TEST(ThreadPool, JobsHandedOverWhileWorkersLookOrSleepAllRun) {
    struct SCountingJob {
        std::atomic<int>* runs;
        static void Run(void* parameter) {
            static_cast<SCountingJob*>(parameter)->runs->fetch_add(1);
        }
    };
    constexpr int kJobs = 3000;
    std::atomic<int> runs{0};
    SCountingJob job{&runs};
    CThreadPool pool(kLongWaitMs);
    pool.Start();
    std::minstd_rand random(17);
    int handed = 0;
    for (int i = 0; i < kJobs; ++i) {
        if (pool.Submit(&SCountingJob::Run, &job) != 0) {
            ++handed;
        }
        // Pauses around the look time and beyond, so that workers are caught in each state.
        const auto pause = std::chrono::microseconds(random() % 400);
        const auto end = std::chrono::steady_clock::now() + pause;
        while (std::chrono::steady_clock::now() < end) {
        }
    }
    pool.Stop();
    ASSERT_TRUE(WaitUntil([&] { return runs.load() == handed; }));
    pool.Shutdown();
    EXPECT_EQ(handed, kJobs);
    EXPECT_EQ(runs.load(), kJobs);
}

TEST(ThreadPool, AFollowUpJobRunsEvenWhenThePoolStopsMeanwhile) {
    for (int round = 0; round < 20; ++round) {
        CThreadPool pool(kLongWaitMs);
        pool.Start();
        SJob first;
        SFollowUpJob job{&pool, &first, nullptr};
        ASSERT_NE(pool.Submit(&SFollowUpJob::Run, &job), 0);
        ASSERT_TRUE(WaitUntil([&] { return job.firstGoesTo.load() != 0; }));
        pool.Shutdown();
        EXPECT_EQ(first.runs.load(), 1);
        EXPECT_EQ(first.ranOn.load(), job.ranOn.load());
    }
}

TEST(ThreadPool, AJobHandedOverJustBeforeAStopStillRuns) {
    for (int round = 0; round < 50; ++round) {
        CThreadPool pool(kLongWaitMs);
        pool.Start();
        SJob warmUp;
        ASSERT_NE(pool.Submit(&SJob::Run, &warmUp), 0);
        ASSERT_TRUE(WaitUntil([&] { return warmUp.runs.load() == 1; }));
        SleepMilliseconds(1);
        SJob handedOver;
        ASSERT_NE(pool.Submit(&SJob::Run, &handedOver), 0);
        if (round % 2 == 0) {
            pool.Stop();
            ASSERT_TRUE(WaitUntil([&] { return handedOver.runs.load() == 1; }));
        } else {
            pool.Shutdown();
            EXPECT_EQ(handedOver.runs.load(), 1);
        }
    }
}

TEST(ThreadPool, ShutdownWaitsForRunningJobsAndARestartedPoolWorks) {
    CThreadPool pool(kLongWaitMs);
    pool.Start();
    SJob slow;
    slow.release.Reset();
    ASSERT_NE(pool.Submit(&SJob::Run, &slow), 0);
    std::atomic<bool> shutDown{false};
    std::thread releaser([&] {
        SleepMilliseconds(100);
        EXPECT_FALSE(shutDown.load());
        slow.release.Set();
    });
    pool.Shutdown();
    shutDown.store(true);
    releaser.join();
    EXPECT_EQ(slow.runs.load(), 1);

    pool.Start();
    SJob again;
    ASSERT_NE(pool.Submit(&SJob::Run, &again), 0);
    pool.Shutdown();
    EXPECT_EQ(again.runs.load(), 1);
}

// A job may shut its own pool down (a worker cannot wait for itself): the pool stops and
// the call returns.
TEST(ThreadPool, ShutdownFromOneOfItsJobsOnlyStops) {
    struct SShutdownJob {
        CThreadPool* pool;
        std::atomic<bool> returned{false};
        static void Run(void* parameter) {
            auto* job = static_cast<SShutdownJob*>(parameter);
            job->pool->Shutdown();
            job->returned.store(true);
        }
    };
    CThreadPool pool(kLongWaitMs);
    pool.Start();
    SShutdownJob job{&pool};
    ASSERT_NE(pool.Submit(&SShutdownJob::Run, &job), 0);
    ASSERT_TRUE(WaitUntil([&] { return job.returned.load(); }));
    SJob refused;
    EXPECT_EQ(pool.Submit(&SJob::Run, &refused), 0);
    ASSERT_TRUE(WaitUntil([&] { return pool.GetWorkerCount() == 0; }));
}

} // namespace
} // namespace tollaven
