#include "net/transfer/throughput_sampler.h"

#include <algorithm>

#include "core/tasks/singleton.h"
#include "platform/kernel/clock.h"

namespace tollaven {

CThroughputSampler::CThroughputSampler(int slots, CounterFunction counter, int64_t frequency)
    : m_slots(static_cast<size_t>(std::clamp(slots, 4, 16384)), 0), m_counter(std::move(counter)),
      m_frequency(frequency) {
    if (!m_counter) {
        m_counter = [] { return GetMicrosecondsSinceStart(); };
        m_frequency = 1000000;
    }
    m_baseSecond = m_frequency > 0 ? m_counter() / m_frequency : 0;
}

int64_t CThroughputSampler::CurrentSecond() const {
    if (m_frequency <= 0)
        return 0;
    return m_counter() / m_frequency - m_baseSecond;
}

void CThroughputSampler::ClearUpTo(int64_t now) {
    if (m_lastSlot >= 0) {
        auto count = static_cast<int64_t>(m_slots.size());
        int64_t first = std::max(m_lastSlot + 1, now - count + 1);
        for (int64_t second = first; second <= now; ++second)
            m_slots[static_cast<size_t>(second % count)] = 0;
    }
    m_lastSlot = now;
}

void CThroughputSampler::AddSample(int64_t bytes, int64_t timestamp) {
    if (m_frequency <= 0 || bytes <= 0)
        return;
    bytes = std::min(bytes, kMaxSlotBytes);
    CScopedLock lock(m_lock);
    int64_t now = CurrentSecond();
    if (timestamp / m_frequency - m_baseSecond > now)
        return;
    ClearUpTo(now);
    int64_t& slot = m_slots[static_cast<size_t>(now % static_cast<int64_t>(m_slots.size()))];
    slot = std::min(slot + bytes, kMaxSlotBytes);
    m_largest = -1;
    m_smallest = -1;
}

void CThroughputSampler::AddSampleNow(int64_t bytes) {
    AddSample(bytes, m_counter());
}

void CThroughputSampler::Advance() {
    CScopedLock lock(m_lock);
    if (m_lastSlot < 0)
        return;
    ClearUpTo(CurrentSecond());
    m_largest = -1;
    m_smallest = -1;
}

int CThroughputSampler::GetHistory(int64_t* out, int count) {
    if (out == nullptr || count <= 0)
        return 0;
    CScopedLock lock(m_lock);
    auto slots = static_cast<int64_t>(m_slots.size());
    int written = 0;
    for (; written < count && written < slots; ++written) {
        out[written] =
            m_lastSlot < 0
                ? 0
                : m_slots[static_cast<size_t>((m_lastSlot % slots + 1 + written) % slots)];
    }
    return written;
}

std::vector<int64_t> CThroughputSampler::GetHistory() {
    std::vector<int64_t> history(m_slots.size());
    history.resize(static_cast<size_t>(GetHistory(history.data(), GetSlotCount())));
    return history;
}

int64_t CThroughputSampler::GetPeak() {
    CScopedLock lock(m_lock);
    if (m_largest < 0) {
        auto [smallest, largest] = std::minmax_element(m_slots.begin(), m_slots.end());
        m_smallest = *smallest;
        m_largest = *largest;
    }
    return m_largest;
}

namespace {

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
