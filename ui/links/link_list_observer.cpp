/*
 * Carries node changes from whichever thread reports them to the list, under one process-wide
 * lock, so that a change being delivered and the list letting go cannot overlap.
 */
#include "ui/links/link_list_observer.h"

#include "ui/links/link_list_ctrl.h"

namespace tollaven {

CCriticalSection& GetLinkListLock() {
    // Never destroyed: a loader thread may still tell a node's observers at exit.
    static auto* lock = new CCriticalSection();
    return *lock;
}

CLinkListObserver::CLinkListObserver(CLinkListCtrl* owner, ELinkListObserverRole role)
    : m_owner(owner), m_role(role) {}

int32_t CLinkListObserver::AddRef() {
    return m_references.fetch_add(1) + 1;
}

int32_t CLinkListObserver::Release() {
    const int32_t left = m_references.fetch_sub(1) - 1;
    // fetch_sub gives the count before the subtraction, so exactly one caller arrives at 0 and
    // deletes.
    if (left == 0)
        delete this;
    return left;
}

bool CLinkListObserver::OnDataItemChanged(CBaseDataItem* item, int code) {
    CScopedLock lock(GetLinkListLock());
    if (m_owner != nullptr)
        m_owner->OnItemChanged(m_role, item, code);
    return true;
}

void CLinkListObserver::Detach() {
    CScopedLock lock(GetLinkListLock());
    m_owner = nullptr;
}

} // namespace tollaven
