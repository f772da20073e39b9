#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <thread>

#include "core/tasks/worker_thread.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/event.h"
#include "tests/support/wait_until.h"

namespace tollaven {

using testing::WaitUntil;
namespace {

// Bounds only end a test that would otherwise hang.
constexpr uint32_t kLongWaitMs = 10000;

class CTestWorker : public CWorkerThread {
public:
    using Body = std::function<int32_t(CTestWorker&)>;

    explicit CTestWorker(Body body) : m_body(std::move(body)) {}
    ~CTestWorker() override { Stop(); }

    CEvent& StopEvent() { return GetStopEvent(); }

    std::atomic<int> runs{0};
    std::atomic<int> stopRequests{0};
    std::atomic<int> niceInRun{0};
    // Called from each stop request after it is counted (another thread's moves, say).
    std::function<void()> onStopRequested;

protected:
    void OnStopRequested() override {
        stopRequests.fetch_add(1);
        if (onStopRequested)
            onStopRequested();
    }
    int32_t Run() override {
        // The nice value is stored before the run is counted: tests wait for the count.
        niceInRun.store(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())));
        runs.fetch_add(1);
        return OnThreadExit(m_body(*this));
    }

private:
    Body m_body;
};

// A body that runs until a stop is asked, waiting on the stop event.
int32_t UntilStopped(CTestWorker& worker) {
    while (!worker.IsStopRequested()) {
        worker.StopEvent().Wait(kLongWaitMs);
    }
    return 0;
}

TEST(WorkerThread, StopBeforeAnyStartReturnsAtOnceAndTheObjectStartsStopped) {
    CTestWorker worker(UntilStopped);
    EXPECT_TRUE(worker.IsStopRequested());
    EXPECT_FALSE(worker.IsRunning());
    const int64_t start = GetMillisecondsSinceStart();
    worker.Stop();
    EXPECT_LT(GetMillisecondsSinceStart() - start, 50);
    EXPECT_EQ(worker.runs.load(), 0);
}

TEST(WorkerThread, StartRunsTheBodyAtLowPriorityAndStopEndsIt) {
    CTestWorker worker(UntilStopped);
    const int ownNice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    ASSERT_TRUE(worker.Start());
    EXPECT_FALSE(worker.IsStopRequested());
    EXPECT_TRUE(worker.IsRunning());
    // A second start while it runs changes nothing.
    EXPECT_FALSE(worker.Start());
    ASSERT_TRUE(WaitUntil([&] { return worker.runs.load() == 1; }));
    EXPECT_GT(worker.niceInRun.load(), ownNice);

    worker.Stop();
    EXPECT_FALSE(worker.IsRunning());
    EXPECT_TRUE(worker.IsStopRequested());
    EXPECT_EQ(worker.stopRequests.load(), 1);
    EXPECT_EQ(worker.runs.load(), 1);
}

TEST(WorkerThread, StartsAgainAfterItsRunEnded) {
    CEvent go(false, false);
    CTestWorker worker([&go](CTestWorker&) {
        go.Wait(kLongWaitMs);
        return 0;
    });
    for (int round = 1; round <= 3; ++round) {
        ASSERT_TRUE(worker.Start());
        go.Set();
        ASSERT_TRUE(WaitUntil([&] { return !worker.IsRunning(); }));
        EXPECT_EQ(worker.runs.load(), round);
    }
}

// The thread's body may go on after OnThreadExit (a walker tells its owner it ended): it no
// longer counts as running, and a new Start neither fails nor waits for that tail.
TEST(WorkerThread, ThreadCountsAsEndedFromOnThreadExitAndStartDoesNotWaitForItsTail) {
    CEvent exited(true, false);
    CEvent tailMayEnd(true, false);
    std::atomic<int> calls{0};
    struct CTailWorker : CWorkerThread {
        std::function<int32_t()> body;
        ~CTailWorker() override { Stop(); }
        void OnStopRequested() override {}
        int32_t Run() override { return body(); }
    } worker;
    worker.body = [&] {
        if (calls.fetch_add(1) == 0) {
            worker.OnThreadExit(0);
            exited.Set();
            tailMayEnd.Wait(kLongWaitMs);
        } else {
            worker.OnThreadExit(0);
        }
        return 0;
    };
    ASSERT_TRUE(worker.Start());
    ASSERT_TRUE(exited.Wait(kLongWaitMs));
    EXPECT_FALSE(worker.IsRunning());
    const int64_t start = GetMillisecondsSinceStart();
    ASSERT_TRUE(worker.Start());
    EXPECT_LT(GetMillisecondsSinceStart() - start, 1000);
    ASSERT_TRUE(WaitUntil([&] { return calls.load() == 2; }));
    tailMayEnd.Set();
    worker.Stop(); // joins both threads
    EXPECT_FALSE(worker.IsRunning());
}

TEST(WorkerThread, StopOnItsOwnThreadOnlyRequestsTheStop) {
    std::atomic<bool> returned{false};
    CTestWorker worker([&returned](CTestWorker& self) {
        self.Stop();
        returned.store(true);
        return 0;
    });
    ASSERT_TRUE(worker.Start());
    ASSERT_TRUE(WaitUntil([&] { return returned.load(); }));
    EXPECT_TRUE(worker.IsStopRequested());
    EXPECT_EQ(worker.stopRequests.load(), 1);
    worker.Stop();
    EXPECT_FALSE(worker.IsRunning());
}

// A body that only polls the flag, in steps longer than Stop's re-signal interval, still
// ends Stop's wait; Stop has no time limit of its own.
TEST(WorkerThread, StopWaitsForABodyThatPollsTheFlag) {
    std::atomic<bool> ended{false};
    CTestWorker worker([&ended](CTestWorker& self) {
        while (!self.IsStopRequested()) {
            SleepMilliseconds(150);
        }
        SleepMilliseconds(150);
        ended.store(true);
        return 0;
    });
    ASSERT_TRUE(worker.Start());
    worker.Stop();
    EXPECT_TRUE(ended.load());
    EXPECT_FALSE(worker.IsRunning());
}

// Another thread starts a new run just after Stop asked the last one to end (the previous run
// had already ended): Stop stops that run too instead of waiting for it to end by itself.
TEST(WorkerThread, StopAlsoEndsARunStartedJustAfterItsRequest) {
    CTestWorker worker(UntilStopped);
    ASSERT_TRUE(worker.Start());
    worker.Stop();
    ASSERT_EQ(worker.runs.load(), 1);
    std::atomic<bool> restarted{false};
    worker.onStopRequested = [&] {
        // Only the first request of the next Stop starts a run behind its back.
        if (!restarted.exchange(true)) {
            EXPECT_TRUE(worker.Start());
        }
    };
    CEvent stopReturned(true, false);
    std::thread stopper([&] {
        worker.Stop();
        stopReturned.Set();
    });
    const bool returned = stopReturned.Wait(kLongWaitMs);
    if (!returned)
        worker.RequestStop(); // lets the stopper end so that the test can report
    stopper.join();
    EXPECT_TRUE(returned);
    EXPECT_FALSE(worker.IsRunning());
    EXPECT_EQ(worker.runs.load(), 2);
}

} // namespace
} // namespace tollaven
