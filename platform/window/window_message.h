#pragma once
// Private window messages as Qt events: message N travels as event type QEvent::User + N, with
// its two pointer-wide parameters.

#include <QEvent>
#include <cstdint>

#include "platform/kernel/window_handle.h"

namespace tollaven {

// The highest message number that has an event type.
inline constexpr uint32_t kLastWindowMessage = QEvent::MaxUser - QEvent::User;

// The event type of a message, reserved with Qt the first time it is asked for so that no
// other code registers it; QEvent::None for numbers past kLastWindowMessage.
QEvent::Type EventTypeOfMessage(uint32_t message);
// The message of an event type, or 0 when the event is no message.
uint32_t MessageOfEventType(QEvent::Type type);

// Qt hands posted events to the user-interface thread under its own locks, which
// ThreadSanitizer cannot see in a Qt not built for it, so it would take every event posted from
// another thread for a race. Posters mark the hand-over before posting and the first of our
// code to look at an event accepts it; both do nothing outside ThreadSanitizer builds.
void MarkEventHandOver();
void AcceptEventHandOver();

class CMessageEvent : public QEvent {
public:
    CMessageEvent(uint32_t message, WParam wParam, LParam lParam);
    // Accepts the hand-over: a message drained unhandled (RemovePostedMessages) is deleted by Qt
    // without any of our code looking at it first.
    ~CMessageEvent() override;

    uint32_t Message() const { return m_message; }
    WParam GetWParam() const { return m_wParam; }
    LParam GetLParam() const { return m_lParam; }

private:
    uint32_t m_message;
    WParam m_wParam;
    LParam m_lParam;
};

} // namespace tollaven
