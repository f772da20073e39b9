#pragma once
// Windows with handles: a widget that owns a handle receives private messages posted to that
// handle from any thread, messages sent to it on the user-interface thread, and timers by id.
//
// The handle is registered when the window is made and unregistered before the widget itself
// is destroyed, so a post racing the destruction either lands before (and Qt drops the queued
// event with the widget) or is refused.

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <map>

#include "platform/kernel/window_handle.h"

class QEvent;

namespace tollaven {

using LResult = intptr_t;

// The part of a window that does not depend on its widget class.
class CWindowCore {
public:
    explicit CWindowCore(QWidget* widget);
    virtual ~CWindowCore();
    CWindowCore(const CWindowCore&) = delete;
    CWindowCore& operator=(const CWindowCore&) = delete;

    WindowHandle GetHandle() const { return m_handle; }
    QWidget* GetWidget() const { return m_widget; }

    // Starts (or restarts) the timer with our id; OnTimer(id) runs every periodMs.
    void SetTimer(uint32_t id, int periodMs);
    // False when no such timer runs.
    bool KillTimer(uint32_t id);

    // Ends the handle early: no post or send reaches the window after this returns. Windows
    // whose destructors do real work call it first.
    void ReleaseHandle();

    // For the widget's event(): true when the event was one of our messages or timers.
    bool DispatchEvent(QEvent* event);

    // The message handler; what it returns is the result of a send.
    virtual LResult OnMessage(uint32_t message, WParam wParam, LParam lParam);
    virtual void OnTimer(uint32_t id);

private:
    // Posting threads call the sink while the window may be being destroyed, so it is an
    // object of its own: its type, unlike the window's, does not change during destruction.
    class CPostSink final : public IWindowMessageSink {
    public:
        explicit CPostSink(QWidget* widget) : m_widget(widget) {}
        bool QueuePostedMessage(WindowHandle window, uint32_t message, WParam wParam,
                                LParam lParam) override;

    private:
        QWidget* const m_widget;
    };

    QWidget* m_widget;
    CPostSink m_sink;
    WindowHandle m_handle;
    std::map<uint32_t, int> m_timers; // our timer id -> Qt's
};

// A window of a given widget class (QWidget, QMainWindow, QDialog ...).
template <class TWidget>
class CWindow : public TWidget, public CWindowCore {
public:
    template <class... TArgs>
    explicit CWindow(TArgs&&... args)
        : TWidget(std::forward<TArgs>(args)...), CWindowCore(static_cast<QWidget*>(this)) {}
    ~CWindow() override { ReleaseHandle(); }

protected:
    bool event(QEvent* event) override { return DispatchEvent(event) || TWidget::event(event); }
};

// The window behind a handle; null when it is gone. User-interface thread only.
CWindowCore* FindWindowCore(WindowHandle window);
// The window's message handler called directly (user-interface thread only); 0 when the
// window is gone.
LResult SendMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam);
// Drops the copies of the message still queued for the window ("handle this once").
// User-interface thread only, as is PostToThreadWindows.
void RemovePostedMessages(WindowHandle window, uint32_t message);
// Posts the message to every top-level window of the calling thread when window is kNoWindow,
// else to every window inside the given one; returns how many got it.
int PostToThreadWindows(WindowHandle window, uint32_t message, WParam wParam, LParam lParam);

} // namespace tollaven
