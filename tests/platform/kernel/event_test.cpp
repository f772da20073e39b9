#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "platform/kernel/clock.h"
#include "platform/kernel/event.h"

namespace tollaven {
namespace {

// Bounds are generous: they only have to end a test that would otherwise hang.
constexpr uint32_t kLongWaitMs = 10000;

// Polls a condition that another thread makes true; false when it stays false for timeoutMs.
bool Eventually(const std::function<bool()>& condition, uint32_t timeoutMs = kLongWaitMs) {
    const int64_t deadline = GetMillisecondsSinceStart() + timeoutMs;
    while (!condition()) {
        if (GetMillisecondsSinceStart() >= deadline) {
            return false;
        }
        SleepMilliseconds(1);
    }
    return true;
}

// Runs a helper thread for the length of a test and always joins it.
class CJoiningThread {
public:
    explicit CJoiningThread(std::function<void()> body) : m_thread(std::move(body)) {}
    ~CJoiningThread() { m_thread.join(); }

private:
    std::thread m_thread;
};

TEST(Event, StateAfterConstructionSetAndWait) {
    struct Case {
        bool manualReset;
        bool initiallySet;
        bool firstPoll;
        bool secondPoll; // a successful wait resets an auto-reset event only
    } cases[] = {
        {false, false, false, false},
        {false, true, true, false},
        {true, false, false, false},
        {true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "manual " << c.manualReset << " set " << c.initiallySet);
        CEvent event(c.manualReset, c.initiallySet);
        EXPECT_EQ(event.Wait(0), c.firstPoll);
        EXPECT_EQ(event.Wait(0), c.secondPoll);
        event.Set();
        event.Set(); // setting a set event adds nothing
        EXPECT_TRUE(event.Wait(0));
        EXPECT_EQ(event.Wait(0), c.manualReset);
        event.Reset();
        EXPECT_FALSE(event.Wait(0));
    }
}

TEST(Event, AutoResetReleasesOneWaiterPerSetManualResetReleasesAll) {
    constexpr int kWaiters = 3;
    for (bool manualReset : {false, true}) {
        SCOPED_TRACE(manualReset ? "manual reset" : "auto reset");
        CEvent event(manualReset, false);
        std::atomic<int> released{0};
        std::vector<std::thread> waiters;
        for (int i = 0; i < kWaiters; ++i) {
            waiters.emplace_back([&] {
                if (event.Wait(kLongWaitMs)) {
                    ++released;
                }
            });
        }
        SleepMilliseconds(50); // let them block; the outcome does not depend on it
        event.Set();
        if (manualReset) {
            EXPECT_TRUE(Eventually([&] { return released.load() == kWaiters; }));
            EXPECT_TRUE(event.Wait(0));
        } else {
            EXPECT_TRUE(Eventually([&] { return released.load() == 1; }));
            SleepMilliseconds(100); // time for a wrongly released second waiter to show
            EXPECT_EQ(released.load(), 1);
            for (int expected = 2; expected <= kWaiters; ++expected) {
                event.Set();
                EXPECT_TRUE(Eventually([&] { return released.load() == expected; }));
            }
            EXPECT_FALSE(event.Wait(0));
        }
        for (std::thread& waiter : waiters) {
            waiter.join();
        }
        EXPECT_EQ(released.load(), kWaiters);
    }
}

TEST(Event, TimedWaitRunsOutWhenNothingSetsIt) {
    CEvent event(false, false);
    const int64_t start = GetMillisecondsSinceStart();
    EXPECT_FALSE(event.Wait(60));
    const int64_t elapsed = GetMillisecondsSinceStart() - start;
    EXPECT_GE(elapsed, 59);
    EXPECT_LT(elapsed, 5000);
}

TEST(Event, WaitReturnsWhenAnotherThreadSetsTheEvent) {
    for (uint32_t timeout : {kLongWaitMs, kInfinite}) {
        SCOPED_TRACE(timeout);
        CEvent event(false, false);
        CJoiningThread setter([&] {
            SleepMilliseconds(30);
            event.Set();
        });
        EXPECT_TRUE(event.Wait(timeout));
        EXPECT_FALSE(event.Wait(0));
    }
}

struct SEventSpec {
    bool manualReset;
    bool set;
};

TEST(WaitForEither, PicksTheSetEventAndConsumesOnlyThatOne) {
    struct Case {
        const char* name;
        SEventSpec first;
        SEventSpec second;
        int expected;
        bool firstSetAfter;
        bool secondSetAfter;
    } cases[] = {
        {"both auto, both set", {false, true}, {false, true}, 0, false, true},
        {"only second set", {false, false}, {false, true}, 1, false, false},
        {"only first set", {false, true}, {false, false}, 0, false, false},
        {"manual first stays set", {true, true}, {false, true}, 0, true, true},
        {"manual second untouched", {false, true}, {true, true}, 0, false, true},
        {"manual second picked", {true, false}, {true, true}, 1, false, true},
        {"neither set", {false, false}, {true, false}, -1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CEvent first(c.first.manualReset, c.first.set);
        CEvent second(c.second.manualReset, c.second.set);
        EXPECT_EQ(WaitForEither(first, second, 0), c.expected);
        EXPECT_EQ(first.Wait(0), c.firstSetAfter);
        EXPECT_EQ(second.Wait(0), c.secondSetAfter);
    }
}

TEST(WaitForEither, TimesOutWhenNeitherIsSet) {
    CEvent first(false, false);
    CEvent second(true, false);
    const int64_t start = GetMillisecondsSinceStart();
    EXPECT_EQ(WaitForEither(first, second, 60), -1);
    const int64_t elapsed = GetMillisecondsSinceStart() - start;
    EXPECT_GE(elapsed, 59);
    EXPECT_LT(elapsed, 5000);
    // The waiter left both events: setting them now must not touch freed memory.
    first.Set();
    second.Set();
}

TEST(WaitForEither, WakesForTheEventSetByAnotherThread) {
    for (int which : {0, 1}) {
        for (uint32_t timeout : {kLongWaitMs, kInfinite}) {
            SCOPED_TRACE(testing::Message() << "event " << which << " timeout " << timeout);
            CEvent first(false, false);
            CEvent second(false, false);
            CJoiningThread setter([&] {
                SleepMilliseconds(30);
                (which == 0 ? first : second).Set();
            });
            EXPECT_EQ(WaitForEither(first, second, timeout), which);
            EXPECT_FALSE(first.Wait(0));
            EXPECT_FALSE(second.Wait(0));
        }
    }
}

TEST(WaitForEither, SameEventTwiceActsAsOneWait) {
    CEvent event(false, true);
    EXPECT_EQ(WaitForEither(event, event, 0), 0);
    EXPECT_EQ(WaitForEither(event, event, 10), -1);
}

TEST(WaitForEither, TwoWaitersOnTheSamePairInOppositeOrderBothWake) {
    // Opposite argument order exercises the lock order between the two events.
    CEvent a(false, false);
    CEvent b(false, false);
    std::atomic<int> woken{0};
    std::thread one([&] {
        if (WaitForEither(a, b, kLongWaitMs) >= 0) {
            ++woken;
        }
    });
    std::thread two([&] {
        if (WaitForEither(b, a, kLongWaitMs) >= 0) {
            ++woken;
        }
    });
    a.Set();
    b.Set();
    one.join();
    two.join();
    EXPECT_EQ(woken.load(), 2);
}

// How a stress-test waiter waits for the shared work event.
enum class EWaitKind {
    kPlain,        // work.Wait
    kEitherFirst,  // WaitForEither(work, idle)
    kEitherSecond, // WaitForEither(idle, work)
};

struct SWaiterPlan {
    EWaitKind kind;
    uint32_t timeoutMs;
};

bool WaitForWork(CEvent& work, CEvent& idle, const SWaiterPlan& plan) {
    switch (plan.kind) {
    case EWaitKind::kPlain:
        return work.Wait(plan.timeoutMs);
    case EWaitKind::kEitherFirst:
        return WaitForEither(work, idle, plan.timeoutMs) == 0;
    case EWaitKind::kEitherSecond:
        return WaitForEither(idle, work, plan.timeoutMs) == 1;
    }
    return false;
}

// Several threads share one auto-reset event. Each Set() is made only after the previous one was
// taken, so every Set() must release exactly one of them: a lost wake-up stalls the loop, a
// double release makes the count too high. Where every waiter sleeps without a time-out, nothing
// else can rescue a lost wake-up, so those mixes show it; the mixed one adds time-outs that race
// with Set().
TEST(Event, StressEachSetReleasesExactlyOneWaiter) {
    constexpr int kSets = 2000;
    using enum EWaitKind;
    struct Case {
        const char* name;
        std::vector<SWaiterPlan> waiters;
    } cases[] = {
        {"plain", {{kPlain, kInfinite}, {kPlain, kInfinite}, {kPlain, kInfinite}}},
        {"either",
         {{kEitherFirst, kInfinite}, {kEitherSecond, kInfinite}, {kEitherFirst, kInfinite}}},
        {"plain and either",
         {{kPlain, kInfinite}, {kEitherFirst, kInfinite}, {kEitherSecond, kInfinite}}},
        {"with time-outs",
         {{kPlain, 1},
          {kPlain, 3},
          {kEitherFirst, 2},
          {kEitherSecond, 1},
          {kPlain, kInfinite},
          {kEitherFirst, kInfinite}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CEvent work(false, false);
        CEvent idle(true, false); // never set: the other half of each WaitForEither
        CEvent taken(false, false);
        std::atomic<bool> stopping{false};
        std::atomic<int> released{0};
        std::atomic<int> exited{0};
        std::vector<std::thread> threads;
        for (const SWaiterPlan& plan : c.waiters) {
            threads.emplace_back([&, plan] {
                for (;;) {
                    const bool got = WaitForWork(work, idle, plan);
                    if (stopping.load()) {
                        ++exited;
                        return;
                    }
                    if (got) {
                        ++released;
                        taken.Set();
                    }
                }
            });
        }
        int wrongCount = 0;
        for (int i = 0; i < kSets; ++i) {
            work.Set();
            if (!taken.Wait(kLongWaitMs)) {
                ADD_FAILURE() << "Set " << i << " released nobody";
                break;
            }
            if (released.load() != i + 1) {
                ++wrongCount;
            }
        }
        EXPECT_EQ(wrongCount, 0);
        EXPECT_FALSE(work.Wait(0));
        stopping.store(true);
        // Waiters without a time-out leave only when released; extra sets are not counted.
        const size_t count = threads.size();
        EXPECT_TRUE(Eventually([&] {
            work.Set();
            return exited.load() == static_cast<int>(count);
        }));
        for (std::thread& thread : threads) {
            thread.join();
        }
        EXPECT_EQ(released.load(), kSets);
    }
}

// Set() wakes a waiter on two events after it let go of the event's lock, by which time the
// waiter may have timed out or been released by the other event and left. Many short waits
// against a stream of Sets of both events: whatever Set() still wakes must be alive (the
// sanitizers see it), and every wait ends.
TEST(WaitForEither, AWaiterThatLeavesWhileASetStillWakesItIsLeftAlone) {
    constexpr int kWaitsPerThread = 3000;
    CEvent first(false, false);
    CEvent second(true, false);
    std::atomic<bool> waiting{true};
    std::atomic<int> ended{0};
    {
        CJoiningThread setter([&] {
            while (waiting.load()) {
                first.Set();
                second.Set();
                second.Reset();
            }
        });
        std::vector<std::thread> waiters;
        for (int thread = 0; thread < 3; ++thread) {
            waiters.emplace_back([&, thread] {
                for (int i = 0; i < kWaitsPerThread; ++i) {
                    if (thread == 0)
                        WaitForEither(first, second, 1);
                    else
                        WaitForEither(second, first, 1);
                    ended.fetch_add(1);
                }
            });
        }
        for (std::thread& waiter : waiters) {
            waiter.join();
        }
        waiting.store(false);
    }
    EXPECT_EQ(ended.load(), 3 * kWaitsPerThread);
}

} // namespace
} // namespace tollaven
