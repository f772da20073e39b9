// The listener array of ITaskItem.
#include "core/tasks/task_item.h"

namespace tollaven {

void ITaskItem::AddListener(ITaskListener* listener) {
    if (listener == nullptr) {
        return;
    }
    CScopedLock lock(m_listenerLock);
    listener->AddRef();
    m_listeners.push_back(listener);
}

void ITaskItem::RemoveListener(ITaskListener* listener) {
    if (listener == nullptr) {
        return;
    }
    CScopedLock lock(m_listenerLock);
    for (size_t i = m_listeners.size(); i-- > 0;) {
        if (m_listeners[i] == listener) {
            m_listeners.erase(m_listeners.begin() + static_cast<std::ptrdiff_t>(i));
            listener->Release();
        }
    }
}

void ITaskItem::RemoveAllListeners() {
    CScopedLock lock(m_listenerLock);
    while (!m_listeners.empty()) {
        ITaskListener* listener = m_listeners.back();
        m_listeners.pop_back();
        listener->Release();
    }
}

void ITaskItem::NotifyListeners(int32_t code) {
    CScopedLock lock(m_listenerLock);
    // A listener may remove itself or others while it is called: every index is checked
    // against the array as it is now.
    for (size_t i = m_listeners.size(); i-- > 0;) {
        if (i >= m_listeners.size()) {
            continue;
        }
        ITaskListener* listener = m_listeners[i];
        if (listener->OnTaskChanged(this, code)) {
            continue;
        }
        if (i < m_listeners.size() && m_listeners[i] == listener) {
            m_listeners.erase(m_listeners.begin() + static_cast<std::ptrdiff_t>(i));
            listener->Release();
        }
    }
}

} // namespace tollaven
