/*
 * Answers each edit with either colouring now or a wait measured on the clock. Schedule restarts
 * the wait but keeps one repeating tick, and OnTick compares the elapsed time with m_delayMs. Both
 * finish through ColourNow, which cancels the tick and lets paints colour again.
 */
#include "viewers/editor/edit_recolour.h"

#include <utility>

#include "core/tasks/clock_source.h"
#include "core/tasks/delayed_message_service.h"

namespace tollaven {

// The first bound above the count decides: 999 lines give 0, 1000 give 100, and 200000 or more
// give 2000.
int32_t GetRecolourDelay(int32_t lineCount) {
    static constexpr std::pair<int32_t, int32_t> kDelays[] = {
        {1000, 0},    {10000, 100},   {20000, 200},   {50000, 500},
        {80000, 800}, {100000, 1000}, {200000, 1500},
    };
    for (const auto& [below, delay] : kDelays) {
        if (lineCount < below)
            return delay;
    }
    return 2000;
}

CRecolourScheduler::CRecolourScheduler(IClockSource* clock, CDelayedMessageService* service)
    : m_clock(clock != nullptr ? clock : &GetSystemClockSource()), m_service(service) {}

CRecolourScheduler::~CRecolourScheduler() {
    Cancel();
}

int64_t CRecolourScheduler::Now() const {
    return m_clock->GetMillisecondsSinceStart();
}

bool CRecolourScheduler::Schedule(int32_t lineCount, bool hasRules) {
    // m_scheduling turns away a call that arrives while an earlier one is still running.
    if (!hasRules || m_scheduling)
        return false;
    m_scheduling = true;
    const int32_t delay = GetRecolourDelay(lineCount);
    m_autoColor = false;
    bool waiting = false;
    if (delay > 0) {
        m_startMs = Now();
        m_delayMs = delay;
        // A tick to no window would be dropped, and the wait would never end.
        if (m_tickId == 0 && IsWindow(m_window)) {
            m_tickId =
                m_service != nullptr
                    ? m_service->Schedule(m_window, kRecolourTickMessage, 0, 0, kRecolourTickMs, -1)
                    : PostDelayedMessage(m_window, kRecolourTickMessage, 0, 0, kRecolourTickMs, -1);
        }
        // Without a tick nothing would ever end the wait: colour now instead.
        waiting = m_tickId != 0;
    }
    const bool now = !waiting && ColourNow();
    m_scheduling = false;
    return now;
}

bool CRecolourScheduler::OnTick() {
    // A tick already queued when the wait ended finds m_autoColor set and is ignored.
    if (m_autoColor || Now() - m_startMs < m_delayMs)
        return false;
    return ColourNow();
}

bool CRecolourScheduler::ColourNow() {
    Cancel();
    m_autoColor = true;
    return true;
}

void CRecolourScheduler::Cancel() {
    if (m_tickId == 0)
        return;
    if (m_service != nullptr)
        m_service->Cancel(m_tickId);
    else
        CancelDelayedMessage(m_tickId);
    // Zero means no tick, so a second Cancel does nothing and the next wait can start a new one.
    m_tickId = 0;
}

} // namespace tollaven
