#include "platform/window/window_message.h"

#include <mutex>
#include <vector>

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#endif

namespace tollaven {

#if defined(__SANITIZE_THREAD__)
namespace {
char g_handOver;
}
void MarkEventHandOver() {
    __tsan_release(&g_handOver);
}
void AcceptEventHandOver() {
    __tsan_acquire(&g_handOver);
}
#else
void MarkEventHandOver() {}
void AcceptEventHandOver() {}
#endif

QEvent::Type EventTypeOfMessage(uint32_t message) {
    if (message > kLastWindowMessage) {
        return QEvent::None;
    }
    const int type = QEvent::User + static_cast<int>(message);
    // Reserving is only bookkeeping: Qt then never hands this type to another registrant.
    // A type some other code reserved first is still ours to post; Qt just says so once.
    static std::mutex lock;
    static std::vector<bool>* reserved = new std::vector<bool>(kLastWindowMessage + 1);
    {
        std::lock_guard guard(lock);
        if (!(*reserved)[message]) {
            (*reserved)[message] = true;
            QEvent::registerEventType(type);
        }
    }
    return static_cast<QEvent::Type>(type);
}

uint32_t MessageOfEventType(QEvent::Type type) {
    if (type < QEvent::User || type > QEvent::MaxUser) {
        return 0;
    }
    return static_cast<uint32_t>(type - QEvent::User);
}

CMessageEvent::CMessageEvent(uint32_t message, WParam wParam, LParam lParam)
    : QEvent(EventTypeOfMessage(message)), m_message(message), m_wParam(wParam), m_lParam(lParam) {}

CMessageEvent::~CMessageEvent() {
    AcceptEventHandOver();
}

} // namespace tollaven
