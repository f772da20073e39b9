/*
 * Runs the action at once or arms a single-shot timer for what is left of the interval; both ways
 * end in RunNow, which starts the next interval.
 */
#include "ui/queue/throttled_action.h"

#include <QTimer>

#include "platform/kernel/clock.h"

namespace tollaven {

// The last run is set one interval back so that the first request runs at once.
CThrottledAction::CThrottledAction(QObject* owner, int intervalMs, std::function<void()> action)
    : m_intervalMs(intervalMs), m_action(std::move(action)), m_timer(new QTimer(owner)),
      m_lastRunMs(GetMillisecondsSinceStart() - intervalMs) {
    m_timer->setSingleShot(true);
    QObject::connect(m_timer, &QTimer::timeout, m_timer, [this] { RunNow(); });
}

void CThrottledAction::Request() {
    const int64_t since = GetMillisecondsSinceStart() - m_lastRunMs;
    if (since >= m_intervalMs) {
        RunNow();
    } else if (!m_timer->isActive()) {
        m_timer->start(static_cast<int>(m_intervalMs - since));
    }
}

void CThrottledAction::RunNow() {
    m_timer->stop();
    // Taken before the action, so that a request made inside it counts from this run.
    m_lastRunMs = GetMillisecondsSinceStart();
    m_action();
}

} // namespace tollaven
