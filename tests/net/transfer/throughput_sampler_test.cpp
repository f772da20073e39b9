/*
 * Drives the sampler from a hand-set clock, so the second a sample lands in is known exactly.
 * AddSample takes an amount with its time, Advance moves the slots up to the clock, and GetHistory
 * and GetPeak read back sums per second, newest last. The single-threaded tests cover sharing,
 * ageing and limits; the threaded one checks totals while the clock moves, and the last one the
 * shared instances.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <numeric>
#include <thread>
#include <vector>

#include "net/transfer/throughput_sampler.h"

namespace tollaven {
namespace {

// A sampler on a hand-driven clock counting whole seconds (frequency 1).
struct SamplerOnManualClock {
    // Declared before the sampler, so it is set before the sampler can read the clock. The lambda
    // holds this, so the struct must stay where it was built.
    int64_t now = 100;
    CThroughputSampler sampler{10, [this] { return now; }, 1};
};

TEST(ThroughputSampler, SamplesInOneSecondShareASlot) {
    SamplerOnManualClock s;
    s.sampler.AddSample(600, s.now);
    s.sampler.AddSample(600, s.now);
    std::vector<int64_t> history = s.sampler.GetHistory();
    ASSERT_EQ(history.size(), 10u);
    EXPECT_EQ(history.back(), 1200);
    // The sum over all ten slots shows that the 1200 was not also counted in another second.
    EXPECT_EQ(std::accumulate(history.begin(), history.end(), int64_t{0}), 1200);
    EXPECT_EQ(s.sampler.GetPeak(), 1200);
}

TEST(ThroughputSampler, IdleSecondsReadAsZeroAfterAdvance) {
    SamplerOnManualClock s;
    s.sampler.AddSample(10, s.now);
    s.now += 1;
    s.sampler.AddSample(20, s.now);
    s.now += 5;
    s.sampler.Advance();
    std::vector<int64_t> history = s.sampler.GetHistory();
    // Seconds 100 to 106: 10, then 20, then the five idle seconds 102 to 106.
    std::vector<int64_t> newest(history.end() - 7, history.end());
    EXPECT_EQ(newest, (std::vector<int64_t>{10, 20, 0, 0, 0, 0, 0}));
    // A whole turn later nothing of the old samples is left, and the peak follows.
    s.now += 50;
    s.sampler.Advance();
    EXPECT_EQ(s.sampler.GetPeak(), 0);
}

TEST(ThroughputSampler, LimitsAndIgnoredSamples) {
    SamplerOnManualClock s;
    EXPECT_EQ(s.sampler.GetHistory(), std::vector<int64_t>(10, 0)); // never sampled
    s.sampler.AddSample(0, s.now);
    s.sampler.AddSample(-5, s.now);
    s.sampler.AddSample(7, s.now + 1); // from a later second
    EXPECT_EQ(s.sampler.GetPeak(), 0);
    s.sampler.AddSample(2000000000, s.now);
    EXPECT_EQ(s.sampler.GetPeak(), 1000000000);
    // Added to the full slot this would make 1900000000; the sum is capped, not just the single
    // sample.
    s.sampler.AddSample(900000000, s.now);
    EXPECT_EQ(s.sampler.GetPeak(), 1000000000);
    // Slot counts are kept within 4..16384.
    EXPECT_EQ(CThroughputSampler(
                  1, [] { return int64_t{0}; }, 1)
                  .GetSlotCount(),
              4);
    EXPECT_EQ(CThroughputSampler(
                  100000, [] { return int64_t{0}; }, 1)
                  .GetSlotCount(),
              16384);
    EXPECT_EQ(s.sampler.GetHistory(nullptr, 3), 0);
}

TEST(ThroughputSampler, ConcurrentSamplesAreAllCountedWhileTheSecondsMoveOn) {
    // Workers add to one sampler while its clock moves on: no sample may be lost to a slot
    // cleared under it or to two adds at once, and none may be counted twice.
    std::atomic<int64_t> now{100};
    // The clock runs from 100 to 108, nine seconds in 16 slots, so no sample ages out and the
    // history must hold the full total.
    CThroughputSampler sampler(
        16, [&now] { return now.load(); }, 1);
    constexpr int kThreads = 4;
    constexpr int kSamplesPerThread = 20000;
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            ready.fetch_add(1);
            for (int i = 0; i < kSamplesPerThread; ++i)
                sampler.AddSample(1 + i % 3, now.load());
        });
    }
    // Time starts moving only once each worker runs; otherwise all the steps could be over before
    // the first add.
    while (ready.load() < kThreads)
        std::this_thread::yield();
    for (int second = 0; second < 8; ++second) {
        std::this_thread::yield();
        now.fetch_add(1);
        sampler.Advance();
    }
    for (std::thread& thread : threads)
        thread.join();
    // 6666 rounds of 1+2+3 plus a last 1 and 2 make 39999 per thread, 159996 for four.
    int64_t expected = 0;
    for (int i = 0; i < kSamplesPerThread; ++i)
        expected += 1 + i % 3;
    expected *= kThreads;
    const std::vector<int64_t> history = sampler.GetHistory();
    EXPECT_EQ(std::accumulate(history.begin(), history.end(), int64_t{0}), expected);
    EXPECT_EQ(sampler.GetPeak(), *std::max_element(history.begin(), history.end()));
}

TEST(ThroughputSampler, ProcessWideInstancesByIndex) {
    EXPECT_EQ(GetThroughputSampler(7), GetThroughputSampler(0));
    EXPECT_NE(GetThroughputSampler(1), GetThroughputSampler(0));
    EXPECT_EQ(GetThroughputSampler(3)->GetSlotCount(), CThroughputSampler::kDefaultSlots);
    // The instance outlives the test, so the peak is 5 only while nothing else feeds index 2.
    GetThroughputSampler(2)->AddSampleNow(5);
    EXPECT_EQ(GetThroughputSampler(2)->GetPeak(), 5);
}

} // namespace
} // namespace tollaven
