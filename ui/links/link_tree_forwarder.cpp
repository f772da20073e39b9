/*
 * Merges item changes from the threads that report them into three flags and wakes the tree's
 * window with one message; TakeChanges then empties the flags and lets the next change post again.
 */
#include "ui/links/link_tree_forwarder.h"

#include "links/tree/link_item.h"

namespace tollaven {

CCriticalSection& GetTreeViewForwarderLock() {
    // Made on first use and never destroyed: a late change at exit still finds it.
    static CCriticalSection* lock = new CCriticalSection();
    return *lock;
}

int32_t CLinkTreeForwarder::Release() {
    const int32_t count = m_references.fetch_sub(1) - 1;
    if (count == 0) {
        delete this;
    }
    return count;
}

bool CLinkTreeForwarder::OnDataItemChanged(CBaseDataItem*, int code) {
    CScopedLock lock(g_TreeViewForwarderLock);
    if (m_window == kNoWindow) {
        return true;
    }
    // The first match wins: 66, which is 64 and 2 together, sets childStatus and leaves children
    // alone.
    if ((code & kLinkItemChildChanged) != 0) {
        m_changes.childStatus = true;
    } else if ((code & 2) != 0) {
        m_changes.children = true;
    } else {
        m_changes.data = true;
    }
    if (!m_posted) {
        // A post that fails leaves m_posted false, so the next change tries again.
        m_posted = PostMessage(m_window, kLinkTreeItemsChangedMessage, 0, 0);
    }
    return true;
}

SLinkTreeChanges CLinkTreeForwarder::TakeChanges() {
    CScopedLock lock(g_TreeViewForwarderLock);
    const SLinkTreeChanges changes = m_changes;
    m_changes = {};
    m_posted = false;
    return changes;
}

void CLinkTreeForwarder::Detach() {
    CScopedLock lock(g_TreeViewForwarderLock);
    m_window = kNoWindow;
    m_changes = {};
}

} // namespace tollaven
