// The parse pool of the walker thread: every node handed over is parsed once and released once,
// on no more threads than the pool has, each parse is told to the owner, and a pool that goes
// away first parses what it was given.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "links/tree/link_item.h"
#include "links/walk/walk_parse_pool.h"

namespace tollaven {
namespace {

struct SParseRecord {
    std::mutex mutex;
    std::map<CLinkItem*, int> parsed;
    std::set<std::thread::id> threads;
    std::atomic<int> running{0};
    std::atomic<int> mostRunning{0};
    std::atomic<int> done{0};
};

CWalkParsePool::ParseProcedure RecordingParse(SParseRecord& record) {
    return [&record](CLinkItem* node) {
        const int now = record.running.fetch_add(1) + 1;
        int most = record.mostRunning.load();
        while (now > most && !record.mostRunning.compare_exchange_weak(most, now)) {
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        {
            std::lock_guard lock(record.mutex);
            ++record.parsed[node];
            record.threads.insert(std::this_thread::get_id());
        }
        record.running.fetch_sub(1);
    };
}

// Nodes with one reference for the pool and one held here.
std::vector<CLinkItem*> MakeNodes(int count) {
    std::vector<CLinkItem*> nodes;
    for (int i = 0; i < count; ++i) {
        auto* node = new CLinkItem(nullptr, false);
        node->AddRef();
        nodes.push_back(node);
    }
    return nodes;
}

// The references left on each node once the pool let go (1: the test's own).
void ExpectReleasedByThePool(std::vector<CLinkItem*>& nodes) {
    for (CLinkItem* node : nodes) {
        node->AddRef();
        EXPECT_EQ(node->Release(), 1);
        node->Release();
    }
    nodes.clear();
}

TEST(WalkParsePool, EveryNodeIsParsedOnceOnTheOwnThreadsAndToldToTheOwner) {
    SParseRecord record;
    std::vector<CLinkItem*> nodes = MakeNodes(60);
    {
        CWalkParsePool pool(3, RecordingParse(record), [&record] { record.done.fetch_add(1); });
        EXPECT_TRUE(pool.IsIdle());
        for (CLinkItem* node : nodes)
            pool.Submit(node);
        ASSERT_TRUE(pool.WaitIdle(10000));
        EXPECT_TRUE(pool.IsIdle());
        // Every parse was told before the pool showed itself idle.
        EXPECT_EQ(record.done.load(), 60);
    }
    EXPECT_EQ(record.parsed.size(), nodes.size());
    for (const auto& [node, times] : record.parsed)
        EXPECT_EQ(times, 1);
    EXPECT_LE(record.threads.size(), 3u);
    EXPECT_LE(record.mostRunning.load(), 3);
    EXPECT_EQ(record.threads.count(std::this_thread::get_id()), 0u);
    ExpectReleasedByThePool(nodes);
}

// Only a thread that waits is woken: a node handed over while the threads are idle, or while one
// is busy and the other waits, must still be taken at once rather than left until the next one.
TEST(WalkParsePool, NodesHandedToIdleOrHalfBusyThreadsAreTakenWithoutAnotherSubmit) {
    SParseRecord record;
    std::vector<CLinkItem*> nodes = MakeNodes(40);
    {
        CWalkParsePool pool(2, RecordingParse(record), [] {});
        size_t next = 0;
        for (const size_t burst : {1, 2, 1, 3, 1, 1, 5, 2, 1, 4, 1, 2, 1, 3, 1, 1, 5, 2, 1, 3}) {
            for (size_t i = 0; i < burst && next < nodes.size(); ++i)
                pool.Submit(nodes[next++]);
            // The threads are asleep again before the next burst comes.
            ASSERT_TRUE(pool.WaitIdle(5000)) << "after node " << next;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(next, nodes.size());
    }
    EXPECT_EQ(record.parsed.size(), nodes.size());
    ExpectReleasedByThePool(nodes);
}

TEST(WalkParsePool, APoolThatGoesAwayFirstParsesWhatItWasGiven) {
    SParseRecord record;
    std::vector<CLinkItem*> nodes = MakeNodes(25);
    {
        CWalkParsePool pool(2, RecordingParse(record), [&record] { record.done.fetch_add(1); });
        for (CLinkItem* node : nodes)
            pool.Submit(node);
    }
    EXPECT_EQ(record.parsed.size(), nodes.size());
    EXPECT_EQ(record.done.load(), 25);
    ExpectReleasedByThePool(nodes);
}

} // namespace
} // namespace tollaven
