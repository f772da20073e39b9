/*
 * Drives CThread through its whole life: normal and suspended start, resume, waiting, joining,
 * destruction and priority. The bodies report through atomics captured by reference, which must
 * outlive the thread; they are declared before it, or the thread is destroyed explicitly first.
 * SHeldBody keeps a body running for as long as a test needs to look at it. The priority tests
 * read nice values for single threads, which relies on Linux keeping one for each thread.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>

#include "platform/kernel/clock.h"
#include "platform/kernel/event.h"
#include "platform/kernel/thread.h"

namespace tollaven {
namespace {

// Bounds are generous: they only have to end a test that would otherwise hang.
constexpr uint32_t kLongWaitMs = 10000;

// On Linux a thread id given with PRIO_PROCESS selects that one thread, and a process id selects
// its main thread.
int NiceOf(pid_t tid) {
    return getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
}

// /proc/self/task has one directory for each thread of this process.
bool TaskExists(pid_t tid) {
    struct stat info {};
    return stat(("/proc/self/task/" + std::to_string(tid)).c_str(), &info) == 0;
}

// A body that records that it ran and then holds until the test lets it end.
struct SHeldBody {
    std::atomic<bool> ran{false};
    CEvent release{true, false};

    // The function holds a pointer to this object, so the SHeldBody must be declared before the
    // CThread: it is then destroyed after the thread has been joined.
    std::function<void()> Body() {
        return [this] {
            ran.store(true);
            // The time limit lets the thread end, and so be joined, even when a failed assertion
            // leaves the test before release is set.
            release.Wait(kLongWaitMs);
        };
    }
};

TEST(Thread, StartedSuspendedRunsOnlyAfterResume) {
    SHeldBody held;
    CThread thread(held.Body());
    EXPECT_EQ(thread.GetThreadId(), 0);
    ASSERT_TRUE(thread.Start(kPriorityNormal, true));
    // The id is there as soon as Start returns, before the body runs.
    EXPECT_NE(thread.GetThreadId(), 0);
    EXPECT_NE(thread.GetThreadId(), gettid());
    EXPECT_FALSE(thread.IsCurrentThread());
    // Gives a body that wrongly started at once the time to show itself.
    SleepMilliseconds(100);
    EXPECT_FALSE(held.ran.load());
    EXPECT_TRUE(thread.IsRunning());
    EXPECT_FALSE(thread.WaitForEnd(0));
    thread.Resume();
    // The body may not have reached its Wait yet; the event stays set until it does.
    held.release.Set();
    EXPECT_TRUE(thread.WaitForEnd(kLongWaitMs));
    EXPECT_TRUE(held.ran.load());
    EXPECT_FALSE(thread.IsRunning());
    thread.Join();
}

TEST(Thread, WaitForEndIsFalseWhileTheBodyRunsAndTrueAfter) {
    SHeldBody held;
    CThread thread(held.Body());
    EXPECT_FALSE(thread.WaitForEnd(0)); // never started: never ends
    EXPECT_FALSE(thread.IsRunning());
    ASSERT_TRUE(thread.Start());
    EXPECT_TRUE(thread.IsRunning());
    const int64_t start = GetMillisecondsSinceStart();
    EXPECT_FALSE(thread.WaitForEnd(60));
    // Asks for 59 and not 60, because two readings in whole milliseconds can lose one to rounding.
    EXPECT_GE(GetMillisecondsSinceStart() - start, 59);
    EXPECT_TRUE(held.ran.load());
    held.release.Set();
    EXPECT_TRUE(thread.WaitForEnd(kLongWaitMs));
    EXPECT_TRUE(thread.WaitForEnd(0));
    EXPECT_FALSE(thread.IsRunning());
}

TEST(Thread, StartsOnlyOnce) {
    CThread thread([] {});
    ASSERT_TRUE(thread.Start());
    EXPECT_FALSE(thread.Start());
    thread.Join();
    // A finished and joined thread object cannot be used again either.
    EXPECT_FALSE(thread.Start());
}

TEST(Thread, SuspendedThreadDestroyedWithoutResumeEndsWithoutRunningItsBody) {
    std::atomic<bool> ran{false};
    pid_t tid = 0;
    {
        CThread thread([&ran] { ran.store(true); });
        ASSERT_TRUE(thread.Start(kPriorityLowest, true));
        // Kept outside the block, because the task is looked up after the thread object is gone.
        tid = thread.GetThreadId();
        ASSERT_TRUE(TaskExists(tid));
    }
    EXPECT_FALSE(ran.load());
    // Joined, so the kernel task is gone (allowing a moment for the kernel's bookkeeping).
    const int64_t deadline = GetMillisecondsSinceStart() + kLongWaitMs;
    while (TaskExists(tid) && GetMillisecondsSinceStart() < deadline) {
        SleepMilliseconds(1);
    }
    EXPECT_FALSE(TaskExists(tid));
}

TEST(Thread, DestructorJoinsARunningThread) {
    std::atomic<bool> finished{false};
    {
        CThread thread([&finished] {
            SleepMilliseconds(100);
            finished.store(true);
        });
        ASSERT_TRUE(thread.Start());
    }
    EXPECT_TRUE(finished.load());
}

TEST(Thread, CallsFromTheThreadItselfDoNotBlock) {
    std::unique_ptr<CThread> thread;
    std::atomic<bool> isCurrent{false};
    // Starts as true so that the check below fails if the body never gets to store its result.
    std::atomic<bool> waitedForItself{true};
    std::atomic<pid_t> seenTid{0};
    // The body uses the pointer itself. That works because the assignment is complete before Start
    // lets the body run.
    thread = std::make_unique<CThread>([&] {
        seenTid.store(gettid());
        isCurrent.store(thread->IsCurrentThread());
        thread->Join();
        // Must come back with false at once. If it waited its full time, the outer wait, which has
        // the same limit and began at about the same moment, could run out first.
        waitedForItself.store(thread->WaitForEnd(kLongWaitMs));
    });
    ASSERT_TRUE(thread->Start());
    EXPECT_TRUE(thread->WaitForEnd(kLongWaitMs));
    EXPECT_TRUE(isCurrent.load());
    EXPECT_FALSE(waitedForItself.load());
    EXPECT_EQ(seenTid.load(), thread->GetThreadId());
    EXPECT_FALSE(thread->IsCurrentThread());
    // The pointer is declared before the atomics and would otherwise be destroyed after them, so
    // the thread is ended here while they still exist.
    thread.reset();
}

TEST(Thread, PriorityLowersTheNewThreadOnly) {
    const pid_t self = gettid();
    const int ownNice = NiceOf(self);
    struct Case {
        EThreadPriority priority;
        int raise;
    } cases[] = {
        {kPriorityNormal, 0},
        {kPriorityBelowNormal, 5},
        {kPriorityLowest, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.priority);
        // -100 lies outside the nice range of -20 to 19, so a body that never ran cannot match by
        // chance.
        std::atomic<int> threadNice{-100};
        CThread thread([&threadNice] { threadNice.store(NiceOf(gettid())); });
        ASSERT_TRUE(thread.Start(c.priority, false));
        ASSERT_TRUE(thread.WaitForEnd(kLongWaitMs));
        // Linux caps nice at 19: started from 12, the lowest priority gives min(12 + 10, 19) = 19.
        EXPECT_EQ(threadNice.load(), std::min(ownNice + c.raise, 19));
        EXPECT_EQ(NiceOf(self), ownNice);
    }
}

// A priority is the process's, whoever starts the thread: a pool's workers are started by the
// scheduler, itself at the lowest priority, and must not sink below it.
TEST(Thread, PriorityIsRelativeToTheProcessNotToTheStartingThread) {
    const int processNice = NiceOf(getpid());
    // With a process value of 0 the outer thread runs at 10. An inner thread of lowest priority
    // must also be at 0 + 10 = 10, not at 10 + 10, and the two higher priorities stay at the 10
    // they inherit.
    struct Case {
        EThreadPriority inner;
        int expectedRaise; // over the process's value
    } cases[] = {
        {kPriorityLowest, 10},
        {kPriorityBelowNormal, 10}, // a thread is never raised above its creator
        {kPriorityNormal, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inner);
        std::atomic<int> innerNice{-100};
        CThread outer([&] {
            CThread inner([&innerNice] { innerNice.store(NiceOf(gettid())); });
            // A failed start needs no report here: innerNice then keeps -100 and the comparison
            // below fails.
            if (inner.Start(c.inner, false))
                inner.WaitForEnd(kLongWaitMs);
        });
        ASSERT_TRUE(outer.Start(kPriorityLowest, false));
        ASSERT_TRUE(outer.WaitForEnd(kLongWaitMs));
        EXPECT_EQ(innerNice.load(), std::min(processNice + c.expectedRaise, 19));
    }
}

} // namespace
} // namespace tollaven
