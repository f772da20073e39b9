/*
 * Puts CPropertyMap under concurrent use, with maps that own their lock. One test copies between
 * two maps in opposite directions, where locking source before target in both threads could leave
 * each waiting for the other. The other test lets one writer race three readers and counts text
 * values that mix two writes.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/settings/property_map.h"

namespace tollaven {
namespace {

// Copies between two locked maps in both directions at once must not deadlock; run under
// ThreadSanitizer, this also checks every map access is under the map's lock.
TEST(PropertyMapThreads, CopiesInBothDirectionsDoNotDeadlock) {
    CPropertyMap a(true);
    CPropertyMap b(true);
    for (uint16_t id = 0; id < 50; ++id) {
        a.SetInt(id, id + 1);
        b.SetText(id, "b" + std::to_string(id));
    }
    constexpr int kRounds = 2000;
    std::thread forward([&] {
        for (int i = 0; i < kRounds; ++i) {
            b.Copy(a, i % 2 == 0);
            a.CopyTo(b);
        }
    });
    std::thread backward([&] {
        for (int i = 0; i < kRounds; ++i) {
            // The flag alternates opposite to the other thread's, so replacing and merging can
            // meet. The filter drops multiples of 3 but passes id 1, which is checked at the end.
            a.Copy(b, i % 2 == 1, [](uint16_t id) { return id % 3 != 0; });
            b.CopyTo(a);
        }
    });
    forward.join();
    backward.join();
    EXPECT_TRUE(a.Has(1));
    EXPECT_TRUE(b.Has(1));
}

TEST(PropertyMapThreads, ReadersSeeWholeValuesWhileWritersChangeThem) {
    CPropertyMap map(true);
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
        for (int i = 0; !stop.load(); ++i) {
            map.SetText(1, i % 2 == 0 ? std::string(100, 'a') : std::string(100, 'b'));
            map.AddInt(2, 1);
            map.SetBit(3, i % 32, i % 3 == 0);
        }
    });
    std::atomic<int> torn{0};
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([&] {
            std::string text;
            int32_t number = 0;
            for (int i = 0; i < 5000; ++i) {
                map.GetText(1, text);
                if (!text.empty() && text != std::string(100, 'a') && text != std::string(100, 'b'))
                    ++torn;
                map.GetInt(2, number);
                map.TestBit(3, i);
                CPropertyMap copy(map);
            }
        });
    }
    // The readers run a fixed number of rounds and are joined first; stopping the writer at index
    // 0 any earlier would leave them nothing to race against.
    for (size_t i = 1; i < threads.size(); ++i)
        threads[i].join();
    stop = true;
    threads[0].join();
    EXPECT_EQ(torn.load(), 0);
}

} // namespace
} // namespace tollaven
