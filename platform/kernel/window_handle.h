#pragma once
// Window handles and posted messages, without a window system: worker threads and services
// below the user interface address a window by its handle and post it private messages.
//
// A window registers itself with a sink that queues a posted message for the window's own
// thread (the Qt binding turns it into an event posted to the widget; tests record it). A post
// to a handle that was never registered or has been unregistered is dropped, so a thread may
// post to a window that is closing without knowing it. Handles are never reused: a stale handle
// cannot reach a window that was created later.

#include <cstdint>

namespace tollaven {

using WindowHandle = uint64_t;
inline constexpr WindowHandle kNoWindow = 0;

// The two message parameters: one unsigned and one signed, each as wide as a pointer.
using WParam = uintptr_t;
using LParam = intptr_t;

// Receives the messages posted to the windows it was registered for.
class IWindowMessageSink {
public:
    virtual ~IWindowMessageSink() = default;
    // Runs on the posting thread with the handle registry locked, so that unregistering waits
    // for a post in progress; posters may hold locks of their own meanwhile (the delayed-message
    // service does). So it only queues the message: it never runs window code, never blocks and
    // never calls anything that schedules, posts or registers. True when it was queued.
    virtual bool QueuePostedMessage(WindowHandle window, uint32_t message, WParam wParam,
                                    LParam lParam) = 0;
};

// A new handle whose posts go to the sink; kNoWindow for a null sink.
WindowHandle RegisterWindow(IWindowMessageSink* sink);
// Once this returns, no post reaches the window's sink any more and the sink may be destroyed.
// Unknown handles are ignored.
void UnregisterWindow(WindowHandle window);
// True while the handle is registered.
bool IsWindow(WindowHandle window);
// Safe from any thread. False when the window is gone or its sink refused the message.
bool PostMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam);

} // namespace tollaven
