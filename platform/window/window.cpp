/*
 * Carries messages and timers between window handles and widgets. A post goes through the window's
 * sink, which queues a CMessageEvent on the widget; DispatchEvent later unpacks it and calls
 * OnMessage. SendMessage skips the queue and calls OnMessage directly. The handle map and the
 * timers belong to the user-interface thread, while the sink may be called from other threads.
 * ReleaseHandle ends all of this while the widget still exists.
 */
#include "platform/window/window.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimerEvent>
#include <cassert>
#include <unordered_map>
#include <vector>

#include "platform/window/window_message.h"

namespace tollaven {
namespace {

// Handle -> window, for sends and thread-wide posts. Only the user-interface thread makes,
// destroys and looks up windows, so this needs no lock.
std::unordered_map<WindowHandle, CWindowCore*>& Windows() {
    static auto* windows = new std::unordered_map<WindowHandle, CWindowCore*>;
    return *windows;
}

// Only asserts ask, and release builds drop them.
[[maybe_unused]] bool IsGuiThread() {
    // Before the application object exists there is no thread to compare with, so the check
    // passes.
    return QCoreApplication::instance() == nullptr ||
           QThread::currentThread() == QCoreApplication::instance()->thread();
}

} // namespace

// Members are set in declaration order, so the sink is complete before its address is registered.
// Posts can arrive from that moment on.
CWindowCore::CWindowCore(QWidget* widget)
    : m_widget(widget), m_sink(widget), m_handle(RegisterWindow(&m_sink)) {
    assert(IsGuiThread());
    Windows().emplace(m_handle, this);
}

// CWindow's destructor has already released the handle, so for such a window this call returns at
// once; it serves other derived classes.
CWindowCore::~CWindowCore() {
    ReleaseHandle();
}

void CWindowCore::ReleaseHandle() {
    if (m_handle == kNoWindow) {
        return;
    }
    assert(IsGuiThread());
    // Unregistering comes first, so that new posts are refused before the rest is taken down.
    UnregisterWindow(m_handle);
    Windows().erase(m_handle);
    // Clearing the handle makes a second call harmless, stops SetTimer from starting timers and
    // makes DispatchEvent discard messages still queued.
    m_handle = kNoWindow;
    for (const auto& [id, qtId] : m_timers) {
        m_widget->killTimer(qtId);
    }
    m_timers.clear();
}

bool CWindowCore::CPostSink::QueuePostedMessage(WindowHandle, uint32_t message, WParam wParam,
                                                LParam lParam) {
    if (message > kLastWindowMessage) {
        return false;
    }
    auto* event = new CMessageEvent(message, wParam, lParam);
    // Must come before the post, because the receiving thread may take the event as soon as it is
    // queued. DispatchEvent makes the matching call first. Qt owns the event once it is posted.
    MarkEventHandOver();
    // Thread-safe and non-blocking: exactly what a sink may do under the registry's lock.
    QCoreApplication::postEvent(m_widget, event);
    return true;
}

void CWindowCore::SetTimer(uint32_t id, int periodMs) {
    // The old timer is stopped first, so an id never has two Qt timers running, and a failed
    // restart leaves none.
    KillTimer(id);
    if (m_handle == kNoWindow) {
        return;
    }
    const int qtId = m_widget->startTimer(periodMs);
    // startTimer returns 0 on failure; nothing is recorded then, and KillTimer will report false
    // for the id.
    if (qtId != 0) {
        m_timers[id] = qtId;
    }
}

bool CWindowCore::KillTimer(uint32_t id) {
    auto found = m_timers.find(id);
    if (found == m_timers.end()) {
        return false;
    }
    m_widget->killTimer(found->second);
    m_timers.erase(found);
    return true;
}

bool CWindowCore::DispatchEvent(QEvent* event) {
    AcceptEventHandOver();
    if (event->type() == QEvent::Timer) {
        const int qtId = static_cast<QTimerEvent*>(event)->timerId();
        for (const auto& [id, ours] : m_timers) {
            if (ours == qtId) {
                OnTimer(id);
                // Returns without touching the iterator again, since OnTimer may have stopped or
                // restarted timers and so changed the map.
                return true;
            }
        }
        // A timer that is not ours belongs to the widget class, so the event goes on to its own
        // handler.
        return false;
    }
    // Built-in events are turned away by number, which spares them the dynamic_cast; the cast then
    // sorts out user events of other types.
    if (event->type() < QEvent::User) {
        return false;
    }
    auto* message = dynamic_cast<CMessageEvent*>(event);
    if (message == nullptr) {
        return false;
    }
    // A message queued before ReleaseHandle is still consumed, but its handler no longer runs.
    if (m_handle != kNoWindow) {
        OnMessage(message->Message(), message->GetWParam(), message->GetLParam());
    }
    return true;
}

LResult CWindowCore::OnMessage(uint32_t, WParam, LParam) {
    return 0;
}

void CWindowCore::OnTimer(uint32_t) {}

CWindowCore* FindWindowCore(WindowHandle window) {
    auto found = Windows().find(window);
    return found == Windows().end() ? nullptr : found->second;
}

LResult SendMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) {
    assert(IsGuiThread());
    CWindowCore* target = FindWindowCore(window);
    // The handler runs inside this call, so a sent message overtakes posted ones that are still
    // queued.
    return target == nullptr ? 0 : target->OnMessage(message, wParam, lParam);
}

void RemovePostedMessages(WindowHandle window, uint32_t message) {
    CWindowCore* target = FindWindowCore(window);
    const QEvent::Type type = EventTypeOfMessage(message);
    // The None test matters: removePostedEvents takes type 0 to mean all events, and would empty
    // the widget's queue.
    if (target != nullptr && type != QEvent::None) {
        QCoreApplication::removePostedEvents(target->GetWidget(), type);
    }
}

int PostToThreadWindows(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) {
    QWidget* parent = nullptr;
    if (window != kNoWindow) {
        CWindowCore* found = FindWindowCore(window);
        if (found == nullptr) {
            return 0;
        }
        parent = found->GetWidget();
    }
    // Collect first: a post may not change the map, but keep the walk independent of it.
    std::vector<WindowHandle> targets;
    for (const auto& [handle, core] : Windows()) {
        QWidget* widget = core->GetWidget();
        if (widget->thread() != QThread::currentThread()) {
            continue;
        }
        // isAncestorOf stays within one top-level window, so a dialog parented to the given window
        // is not reached, nor is the given window itself.
        const bool wanted = parent == nullptr ? widget->isWindow()
                                              : widget != parent && parent->isAncestorOf(widget);
        if (wanted) {
            targets.push_back(handle);
        }
    }
    int count = 0;
    for (WindowHandle target : targets) {
        // Refused posts are not counted: three targets with one refusal return 2.
        count += PostMessage(target, message, wParam, lParam) ? 1 : 0;
    }
    return count;
}

} // namespace tollaven
