#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/log/log_registry.h"

namespace tollaven {
namespace {

TEST(LogRegistry, NumbersSkipThoseInUse) {
    CLogRegistry registry;
    EXPECT_EQ(registry.GetLog(0), nullptr);
    EXPECT_EQ(registry.GetLog(0xFFFFFFFF), nullptr);
    EXPECT_FALSE(registry.RemoveLog(0));
    EXPECT_FALSE(registry.RemoveLog(0xFFFFFFFF));

    CLog* two = registry.GetLog(2); // unknown: made under that number
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->GetID(), 2u);
    two->Release();
    EXPECT_EQ(registry.CreateLog(), 1u);
    EXPECT_EQ(registry.CreateLog(), 3u);

    CLog* four = registry.GetLog(4); // the next number: it moves on past it
    four->Release();
    EXPECT_EQ(registry.CreateLog(), 5u);

    EXPECT_TRUE(registry.RemoveLog(1));
    EXPECT_FALSE(registry.RemoveLog(1));
    EXPECT_EQ(registry.CreateLog(), 6u);
}

// Several logs go under one hold of the lock: numbers it holds no log of, repeated ones and
// those that name none are passed over, and the logs it keeps are untouched.
TEST(LogRegistry, RemoveLogsLetsGoOfThoseItHolds) {
    CLogRegistry registry;
    std::vector<CLog*> logs;
    for (int i = 0; i < 4; ++i)
        logs.push_back(registry.GetLog(registry.CreateLog()));
    const std::vector<uint32_t> gone{logs[0]->GetID(), logs[2]->GetID(), logs[2]->GetID(), 99,
                                     kNoLogId,         kLogIdNone};
    registry.RemoveLogs(gone);
    registry.RemoveLogs({});
    for (size_t i = 0; i < logs.size(); ++i) {
        SCOPED_TRACE(i);
        // The registry's reference went with the removal; the caller's holds the log.
        EXPECT_EQ(registry.RemoveLog(logs[i]->GetID()), i % 2 == 1);
        logs[i]->AddLine(kLogStatus, "still here");
        EXPECT_EQ(logs[i]->Release(), 0);
    }
}

TEST(LogRegistry, GetLogAddsTheCallersReference) {
    CLogRegistry registry;
    const uint32_t id = registry.CreateLog();
    CLog* log = registry.GetLog(id);
    ASSERT_NE(log, nullptr);
    CLog* again = registry.GetLog(id);
    EXPECT_EQ(log, again);
    again->Release();
    // The caller's reference keeps the log alive after the registry lets go of it.
    EXPECT_TRUE(registry.RemoveLog(id));
    log->AddLine(kLogStatus, "still here");
    EXPECT_EQ(log->Release(), 0);
}

TEST(LogRegistry, TheProcessRegistryIsOne) {
    CLogRegistry* registry = GetLogRegistry();
    EXPECT_EQ(registry, GetLogRegistry());
    const uint32_t id = registry->CreateLog();
    EXPECT_NE(id, 0u);
    EXPECT_TRUE(registry->RemoveLog(id));
}

TEST(LogRegistry, ConcurrentUse) {
    CLogRegistry registry;
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                const uint32_t id = registry.CreateLog();
                CLog* log = registry.GetLog(id);
                if (log == nullptr || log->GetID() != id) {
                    ++failures;
                    continue;
                }
                log->AddLine(kLogStatus, "x");
                registry.RemoveLog(id);
                log->Release();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
}

} // namespace
} // namespace tollaven
