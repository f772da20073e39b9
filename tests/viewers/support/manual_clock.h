#pragma once
// A clock the test moves by hand.

#include <atomic>
#include <cstdint>

#include "core/tasks/clock_source.h"

namespace tollaven {

class CManualClock : public IClockSource {
public:
    int64_t GetMillisecondsSinceStart() override { return m_now.load(); }
    void Advance(int64_t ms) { m_now.fetch_add(ms); }

private:
    std::atomic<int64_t> m_now{1000000};
};

} // namespace tollaven
