#pragma once
// Panes tell their owner when they gain or lose the focus (message 2733, wParam the pane's
// handle, lParam 1 gained or 0 lost), so that the main view knows which pane its commands
// act on.

#include <QEvent>
#include <cstdint>

#include "platform/kernel/window_handle.h"

namespace tollaven {

inline constexpr uint32_t kFocusChangedMessage = 2733;

// Posts the notice for a focus event to the notify window, when there is one; false (and
// nothing posted) for any other event.
bool PostFocusNotice(WindowHandle notify, WindowHandle pane, const QEvent& event);

} // namespace tollaven
