#pragma once
// Bytes moved in each of the last seconds, for the transfer-rate graph. Four process-wide
// samplers exist: 0 counts received payload, 1 sent payload, 2 raw received bytes, 3 raw sent
// bytes. Workers add samples; the user-interface thread advances and reads.
//
// Every worker adds to the same samplers several times a file, so a sample of the newest
// second is added without the lock: the slots are atomics. The lock guards moving the ring to
// a new second, which only it does, and the reads of the whole ring.

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/kernel/critical_section.h"

namespace tollaven {

class CThroughputSampler {
public:
    // A monotonic counter and its ticks per second; tests pass their own.
    using CounterFunction = std::function<int64_t()>;

    static constexpr int kDefaultSlots = 1000;
    static constexpr int64_t kMaxSlotBytes = 1000000000;

    // `slots` is clamped to 4..16384. Without a counter the process clock in microseconds is used.
    explicit CThroughputSampler(int slots, CounterFunction counter = nullptr,
                                int64_t frequency = 0);

    // Counts `bytes` moved at `timestamp` (a counter value) in the current second. Nothing for
    // 0 or fewer bytes or a timestamp from a later second; a sample and a slot each count at most
    // kMaxSlotBytes.
    void AddSample(int64_t bytes, int64_t timestamp);
    // As AddSample with the counter's current value.
    void AddSampleNow(int64_t bytes);
    // Moves the ring to the current second, so that idle seconds read as 0.
    void Advance();
    // Up to `count` slot values, oldest first; all 0 before the first sample. The number written.
    int GetHistory(int64_t* out, int count);
    std::vector<int64_t> GetHistory();
    // The largest slot value.
    int64_t GetPeak();
    int GetSlotCount() const { return static_cast<int>(m_slots.size()); }
    int64_t ReadCounter() const { return m_counter(); }

private:
    int64_t CurrentSecond() const;
    // With the lock held: clears the slots after the newest one up to `now` (at most one turn
    // of the ring).
    void ClearUpTo(int64_t now);
    // Adds to the slot of `second`, which never passes kMaxSlotBytes.
    void AddToSlot(int64_t second, int64_t bytes);

    std::vector<std::atomic<int64_t>> m_slots;
    CounterFunction m_counter;
    int64_t m_frequency;
    int64_t m_baseSecond;
    // Seconds since the base second of the newest slot written; changed under m_lock only.
    std::atomic<int64_t> m_lastSlot{-1};
    CCriticalSection m_lock;
};

// The process-wide sampler of index 0..3; any other index gives sampler 0.
CThroughputSampler* GetThroughputSampler(int index);

} // namespace tollaven
