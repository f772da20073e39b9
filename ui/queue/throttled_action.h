#pragma once
// An action run at most once per interval however often it is asked for: asked within the
// interval after its last run, it runs once at the interval's end. User-interface thread only.

#include <QObject>
#include <cstdint>
#include <functional>

class QTimer;

namespace tollaven {

class CThrottledAction {
public:
    // The timer is a child of `owner`.
    CThrottledAction(QObject* owner, int intervalMs, std::function<void()> action);
    CThrottledAction(const CThrottledAction&) = delete;
    CThrottledAction& operator=(const CThrottledAction&) = delete;

    // Runs the action now, or at the end of the interval since its last run.
    void Request();
    // Runs the action now (a waiting run is dropped).
    void RunNow();

private:
    const int m_intervalMs;
    const std::function<void()> m_action;
    QTimer* m_timer;
    int64_t m_lastRunMs;
};

} // namespace tollaven
