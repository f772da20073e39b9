/*
 * Counts bytes per second in a ring of atomic slots, where a second's slot is its number modulo
 * the ring size. A sample for the newest second goes in without the lock; the first one of a later
 * second takes the lock, clears the slots passed over and then adds. Reading the history or the
 * peak does not move the ring, so Advance must come first if idle seconds are to show as 0.
 */
#include "net/transfer/throughput_sampler.h"

#include <algorithm>

#include "core/tasks/singleton.h"
#include "platform/kernel/clock.h"

namespace tollaven {

CThroughputSampler::CThroughputSampler(int slots, CounterFunction counter, int64_t frequency)
    : m_slots(static_cast<size_t>(std::clamp(slots, 4, 16384))), m_counter(std::move(counter)),
      m_frequency(frequency) {
    if (!m_counter) {
        m_counter = [] { return GetMicrosecondsSinceStart(); };
        m_frequency = 1000000;
    }
    // Seconds count from the one in which the sampler was made, so they begin at 0 and -1 can mean
    // that no sample came yet.
    m_baseSecond = m_frequency > 0 ? m_counter() / m_frequency : 0;
}

int64_t CThroughputSampler::CurrentSecond() const {
    if (m_frequency <= 0)
        return 0;
    return m_counter() / m_frequency - m_baseSecond;
}

void CThroughputSampler::ClearUpTo(int64_t now) {
    const int64_t last = m_lastSlot.load();
    if (last >= now)
        return;
    if (last >= 0) {
        auto count = static_cast<int64_t>(m_slots.size());
        // With 4 slots, going from second 2 to 4 clears seconds 3 and 4; going from 2 to 9 clears
        // only 6 to 9, which is already every slot.
        int64_t first = std::max(last + 1, now - count + 1);
        for (int64_t second = first; second <= now; ++second)
            m_slots[static_cast<size_t>(second % count)].store(0);
    }
    // Stored after the clearing: a sample that sees the new second finds its slot cleared.
    m_lastSlot.store(now);
}

void CThroughputSampler::AddToSlot(int64_t second, int64_t bytes) {
    std::atomic<int64_t>& slot =
        m_slots[static_cast<size_t>(second % static_cast<int64_t>(m_slots.size()))];
    int64_t value = slot.load(std::memory_order_relaxed);
    // A failed exchange loads the slot's present value, so the capped sum is worked out again and
    // no other worker's bytes are lost. The sum cannot overflow, as both parts are at most
    // kMaxSlotBytes.
    while (!slot.compare_exchange_weak(value, std::min(value + bytes, kMaxSlotBytes),
                                       std::memory_order_relaxed)) {
    }
}

void CThroughputSampler::AddSample(int64_t bytes, int64_t timestamp) {
    if (m_frequency <= 0 || bytes <= 0)
        return;
    bytes = std::min(bytes, kMaxSlotBytes);
    const int64_t now = CurrentSecond();
    // The timestamp serves only this check: a transfer that began in second 5 and is reported in
    // second 7 counts wholly in 7.
    if (timestamp / m_frequency - m_baseSecond > now)
        return;
    // The second is the newest already, so its slot was cleared: no lock needed. A slot is
    // cleared again only a whole turn of the ring later.
    if (m_lastSlot.load() == now) {
        AddToSlot(now, bytes);
        return;
    }
    CScopedLock lock(m_lock);
    // Another sample may have moved the ring on meanwhile; the ring never moves back.
    ClearUpTo(now);
    AddToSlot(now, bytes);
}

void CThroughputSampler::AddSampleNow(int64_t bytes) {
    AddSample(bytes, m_counter());
}

void CThroughputSampler::Advance() {
    CScopedLock lock(m_lock);
    if (m_lastSlot.load() < 0)
        return;
    ClearUpTo(CurrentSecond());
}

int CThroughputSampler::GetHistory(int64_t* out, int count) {
    if (out == nullptr || count <= 0)
        return 0;
    CScopedLock lock(m_lock);
    auto slots = static_cast<int64_t>(m_slots.size());
    const int64_t last = m_lastSlot.load();
    int written = 0;
    for (; written < count && written < slots; ++written) {
        // The slot after the newest is the oldest. With 4 slots and newest second 9, the slots
        // read are 2, 3, 0, 1, which hold seconds 6 to 9. A count below the ring size therefore
        // gets the oldest values, not the latest.
        out[written] =
            last < 0 ? 0
                     : m_slots[static_cast<size_t>((last % slots + 1 + written) % slots)].load();
    }
    return written;
}

std::vector<int64_t> CThroughputSampler::GetHistory() {
    std::vector<int64_t> history(m_slots.size());
    history.resize(static_cast<size_t>(GetHistory(history.data(), GetSlotCount())));
    return history;
}

int64_t CThroughputSampler::GetPeak() {
    // Read once a second by the graph; samples come in without the lock, so nothing is cached.
    CScopedLock lock(m_lock);
    int64_t largest = 0;
    for (const std::atomic<int64_t>& slot : m_slots)
        largest = std::max(largest, slot.load(std::memory_order_relaxed));
    return largest;
}

namespace {

// The index is read nowhere; it makes each sampler a type of its own.
template <int Index>
struct CThroughputSamplerInstance : CThroughputSampler {
    CThroughputSamplerInstance() : CThroughputSampler(kDefaultSlots) {}
};

constinit CLazySingleton<CThroughputSamplerInstance<0>> g_sampler0;
constinit CLazySingleton<CThroughputSamplerInstance<1>> g_sampler1;
constinit CLazySingleton<CThroughputSamplerInstance<2>> g_sampler2;
constinit CLazySingleton<CThroughputSamplerInstance<3>> g_sampler3;

} // namespace

CThroughputSampler* GetThroughputSampler(int index) {
    switch (index) {
    case 1:
        return g_sampler1.Get();
    case 2:
        return g_sampler2.Get();
    case 3:
        return g_sampler3.Get();
    default:
        return g_sampler0.Get();
    }
}

} // namespace tollaven
