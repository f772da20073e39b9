/*
 * Checks a lock that its holder may take again, both from the holding thread and from others.
 * Nested holds are counted down one release at a time, a contended counter shows whether two
 * threads were ever inside together, and the standard lock wrappers are run on the same type with
 * a condition variable.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/kernel/critical_section.h"

namespace tollaven {
namespace {

// Tells whether the lock is free for a thread other than the caller. The holder's own TryLock()
// would succeed again, so the probe needs its own thread, and it gives back what it took.
bool TryFromOtherThread(CCriticalSection& section) {
    bool taken = false;
    std::thread other([&] {
        taken = section.TryLock();
        if (taken)
            section.Unlock();
    });
    other.join();
    return taken;
}

TEST(CriticalSection, TheHolderTakesItAgainAndOthersOnlyAfterTheLastRelease) {
    CCriticalSection section;
    section.Lock();
    EXPECT_TRUE(section.TryLock());
    section.Lock();
    EXPECT_FALSE(TryFromOtherThread(section));
    section.Unlock();
    section.Unlock();
    // Lock(), TryLock() and Lock() made three holds, so two releases still leave one.
    EXPECT_FALSE(TryFromOtherThread(section));
    section.Unlock();
    EXPECT_TRUE(TryFromOtherThread(section));
    // Taken and released by another thread, it is free for this one again.
    EXPECT_TRUE(section.TryLock());
    section.Unlock();
}

TEST(CriticalSection, NestedHoldsOnManyThreadsExcludeEachOther) {
    CCriticalSection section;
    int64_t counter = 0;
    constexpr int kThreads = 6;
    constexpr int kRounds = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                CScopedLock outer(section);
                // Read and write are separate steps, so two threads inside together would lose an
                // increment and the total would miss 120000.
                const int64_t seen = counter;
                CScopedLock inner(section);
                counter = seen + 1;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(counter, int64_t{kThreads} * kRounds);
}

TEST(CriticalSection, ServesAConditionVariableWait) {
    CCriticalSection section;
    std::condition_variable_any changed;
    bool ready = false;
    std::thread other([&] {
        std::lock_guard lock(section);
        ready = true;
        changed.notify_all();
    });
    {
        std::unique_lock lock(section);
        changed.wait(lock, [&] { return ready; });
    }
    other.join();
    EXPECT_TRUE(ready);
}

} // namespace
} // namespace tollaven
