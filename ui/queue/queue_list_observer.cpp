#include "ui/queue/queue_list_observer.h"

#include "platform/kernel/critical_section.h"

namespace tollaven {
namespace {

// One lock for every queue list's observer. Created on first use and never destroyed, so that a
// worker that notifies during the program's exit still finds it.
CCriticalSection& GetQueueObserverLock() {
    static auto* lock = new CCriticalSection;
    return *lock;
}

} // namespace

CQueueListObserver::CQueueListObserver(WindowHandle list) : m_list(list) {}

int32_t CQueueListObserver::AddRef() {
    return m_refCount.fetch_add(1) + 1;
}

int32_t CQueueListObserver::Release() {
    const int32_t count = m_refCount.fetch_sub(1) - 1;
    if (count == 0) {
        delete this;
    }
    return count;
}

bool CQueueListObserver::OnQueueChanged(int32_t code) {
    return Post(kQueueTasksChangedMessage, static_cast<WParam>(code), 0);
}

bool CQueueListObserver::OnTaskChanged(ITaskItem* task, int32_t) {
    if (task == nullptr) {
        return true;
    }
    return Post(kQueueTaskChangedMessage, task->GetId(), task->GetState());
}

void CQueueListObserver::Detach() {
    CScopedLock lock(GetQueueObserverLock());
    m_list = kNoWindow;
}

bool CQueueListObserver::Post(uint32_t message, WParam wParam, LParam lParam) {
    CScopedLock lock(GetQueueObserverLock());
    if (m_list == kNoWindow) {
        return false;
    }
    PostMessage(m_list, message, wParam, lParam);
    return true;
}

} // namespace tollaven
