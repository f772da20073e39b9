#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <vector>

#include "links/walk/walk_queue.h"

namespace tollaven {
namespace {

// Random runs of appends and takes against a plain deque: the same ids come out in the same
// order and the indexes keep read <= write <= capacity throughout.
TEST(WalkQueue, KeepsOrderAndIndexesThroughGrowthAndCompaction) {
    std::mt19937 random(7);
    for (int run = 0; run < 4; ++run) {
        CWalkQueue queue;
        std::deque<uint32_t> expected;
        uint32_t next = 1;
        for (int step = 0; step < 400; ++step) {
            const bool append = (random() % 3) != 0 || expected.empty();
            const uint32_t amount = 1 + random() % 3000;
            if (append) {
                std::vector<uint32_t> ids;
                for (uint32_t i = 0; i < amount; ++i)
                    ids.push_back(next++);
                queue.Append(ids.data(), static_cast<uint32_t>(ids.size()));
                expected.insert(expected.end(), ids.begin(), ids.end());
            } else {
                for (uint32_t i = 0; i < amount && !expected.empty(); ++i) {
                    uint32_t id = 0;
                    ASSERT_TRUE(queue.Take(id));
                    ASSERT_EQ(id, expected.front());
                    expected.pop_front();
                }
            }
            ASSERT_LE(queue.GetRead(), queue.GetWrite());
            ASSERT_LE(queue.GetWrite(), queue.GetCapacity());
            ASSERT_EQ(queue.GetCount(), expected.size());
            // Consumed space never piles up past the compaction limit.
            ASSERT_LE(queue.GetRead(), CWalkQueue::kCompactLimit);
        }
    }
}

TEST(WalkQueue, EmptyingRewindsAndGrowthIsByTheStep) {
    CWalkQueue queue;
    uint32_t id = 0;
    EXPECT_FALSE(queue.Take(id));
    queue.Append(5);
    EXPECT_EQ(queue.GetCapacity(), CWalkQueue::kGrowStep + 1);
    EXPECT_TRUE(queue.Take(id));
    EXPECT_EQ(id, 5u);
    // Taking the last id rewinds both indexes.
    EXPECT_EQ(queue.GetRead(), 0u);
    EXPECT_EQ(queue.GetWrite(), 0u);
    queue.Clear();
    EXPECT_EQ(queue.GetCapacity(), 0u);
}

} // namespace
} // namespace tollaven
