#pragma once
// The link tree's observer of its nodes. Nodes tell their observers on the changing thread with
// the item lock held, so the forwarder only records the change codes and posts one message to
// the tree's window; the tree turns them into a delayed refresh on its own thread.
//
// The back pointer to the tree is read and cleared under g_TreeViewForwarderLock, a lock of its
// own (not the item lock of the data items, which is held while the forwarder is told): a change
// that races the tree's destruction finds no tree and is dropped. Lock order: the item lock, the
// observer lock, then g_TreeViewForwarderLock; nothing is taken under it.

#include <atomic>
#include <cstdint>

#include "core/items/data_item.h"
#include "platform/kernel/critical_section.h"
#include "platform/kernel/window_handle.h"

namespace tollaven {

// The message the forwarder posts; the codes wait in the forwarder until the tree takes them.
inline constexpr uint32_t kLinkTreeItemsChangedMessage = 2727;

CCriticalSection& GetTreeViewForwarderLock();
#define g_TreeViewForwarderLock (::tollaven::GetTreeViewForwarderLock())

// What the forwarder has seen since the tree last took it.
struct SLinkTreeChanges {
    bool childStatus = false; // code bit 64: a child's status or category
    bool children = false;    // code bit 2: the children
    bool data = false;        // any other change
    bool Any() const { return childStatus || children || data; }
};

class CLinkTreeForwarder final : public IDataItemObserver {
public:
    // With a reference count of 1 for the tree.
    explicit CLinkTreeForwarder(WindowHandle window) : m_window(window) {}

    int32_t AddRef() override { return m_references.fetch_add(1) + 1; }
    int32_t Release() override;
    // Records the code and posts the message once until the tree takes the changes.
    bool OnDataItemChanged(CBaseDataItem* item, int code) override;

    // The tree, on its thread: what changed since the last call.
    SLinkTreeChanges TakeChanges();
    // The tree is going: later changes are dropped.
    void Detach();

private:
    ~CLinkTreeForwarder() override = default;

    std::atomic<int32_t> m_references{1};
    WindowHandle m_window;      // guarded by g_TreeViewForwarderLock
    SLinkTreeChanges m_changes; // guarded by g_TreeViewForwarderLock
    bool m_posted = false;      // guarded by g_TreeViewForwarderLock
};

} // namespace tollaven
