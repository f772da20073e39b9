/*
 * Turns focus events into a posted message; the result tells whether it was a focus event, even
 * with no window to notify.
 */
#include "ui/controls/focus_notice.h"

namespace tollaven {

bool PostFocusNotice(WindowHandle notify, WindowHandle pane, const QEvent& event) {
    if (event.type() != QEvent::FocusIn && event.type() != QEvent::FocusOut) {
        return false;
    }
    if (notify != kNoWindow) {
        PostMessage(notify, kFocusChangedMessage, pane, event.type() == QEvent::FocusIn ? 1 : 0);
    }
    return true;
}

} // namespace tollaven
