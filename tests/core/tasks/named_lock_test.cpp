#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "core/tasks/named_lock.h"

namespace tollaven {
namespace {

TEST(NamedLock, OneHolderPerKeyAndEntriesGoWhenUnused) {
    CNamedLockTable table;
    const char* keys[] = {"ftp://a", "ftp://b", "ftp://c"};
    std::atomic<int> inside[3] = {0, 0, 0};
    std::atomic<bool> overlap{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                int k = (t + i) % 3;
                table.Lock(keys[k]);
                if (inside[k].fetch_add(1) != 0)
                    overlap = true;
                inside[k].fetch_sub(1);
                table.Unlock(keys[k]);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_FALSE(overlap);
    EXPECT_EQ(table.GetKeyCount(), 0u);
}

TEST(NamedLock, ReentrantAndIndependentKeys) {
    CNamedLockTable table;
    table.Lock("a");
    table.Lock("a"); // a login retried while the key is held must not deadlock
    EXPECT_EQ(table.GetKeyCount(), 1u);

    // Another key is free while "a" is held.
    std::atomic<bool> otherDone{false};
    std::thread other([&] {
        CNamedLockHolder hold(table, "b");
        otherDone = true;
    });
    other.join();
    EXPECT_TRUE(otherDone);

    // "a" is still held after one Unlock: a second thread waits until the last one.
    table.Unlock("a");
    std::atomic<bool> got{false};
    std::thread waiter([&] {
        table.Lock("a");
        got = true;
        table.Unlock("a");
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(got);
    table.Unlock("a");
    waiter.join();
    EXPECT_TRUE(got);
    EXPECT_EQ(table.GetKeyCount(), 0u);
    table.Unlock("never locked");
}

} // namespace
} // namespace tollaven
