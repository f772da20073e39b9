#pragma once
// When the editor colours its text again after an edit: at once for a small text, after a pause
// in typing for a larger one (the wait grows with the line count), so that typing in a long
// file repaints with the colours the edited lines kept until the user stops.
//
// While a wait runs the view's window gets message 2725 every 100 ms from the delayed-message
// service; each edit restarts the wait, and the tick that finds it over ends the ticking.
// User-interface thread only.

#include <cstdint>

#include "platform/kernel/window_handle.h"

namespace tollaven {

class CDelayedMessageService;
class IClockSource;

inline constexpr uint32_t kRecolourTickMessage = 2725;
inline constexpr int32_t kRecolourTickMs = 100;

// The wait after an edit, in milliseconds, for a text of `lineCount` lines.
int32_t GetRecolourDelay(int32_t lineCount);

class CRecolourScheduler {
public:
    // Null for the process clock and the process-wide service.
    explicit CRecolourScheduler(IClockSource* clock = nullptr,
                                CDelayedMessageService* service = nullptr);
    // Cancels the ticking.
    ~CRecolourScheduler();
    CRecolourScheduler(const CRecolourScheduler&) = delete;
    CRecolourScheduler& operator=(const CRecolourScheduler&) = delete;

    void SetWindow(WindowHandle window) { m_window = window; }
    // Whether a paint may colour the text now; off while a wait runs.
    bool IsAutoColor() const { return m_autoColor; }
    bool IsTickPending() const { return m_tickId != 0; }

    // After an edit of a text of `lineCount` lines. True when the text is to be coloured now
    // (the caller redraws everything); false while waiting, or without rules.
    bool Schedule(int32_t lineCount, bool hasRules);
    // On message 2725: true when the wait is over and the text is to be coloured now.
    bool OnTick();
    // Ends the ticking without colouring (the window goes away).
    void Cancel();

private:
    int64_t Now() const;
    bool ColourNow();

    IClockSource* const m_clock;
    CDelayedMessageService* const m_service;
    WindowHandle m_window = kNoWindow;
    bool m_autoColor = true;
    bool m_scheduling = false;
    int64_t m_startMs = 0;
    int32_t m_delayMs = 0;
    uint32_t m_tickId = 0;
};

} // namespace tollaven
