#pragma once
// The small counted objects through which the link list observes nodes. Nodes tell their
// observers on whatever thread changed them, while holding the item lock; a forwarder passes the
// change to its list under the process-wide list lock, and the list clears the forwarder's back
// pointer under the same lock when it goes, so a late change finds no list and is dropped.
//
// Lock order: the item lock, the observer lock, then the list lock. Some notifiers (the
// loaders) hold only the observer lock: the list takes no item lock under the list lock.

#include <atomic>
#include <cstdint>

#include "core/items/data_item.h"

namespace tollaven {

class CLinkListCtrl;

// What the list observes a node for.
enum class ELinkListObserverRole { kVisible, kListed, kCurrent, kActive };

CCriticalSection& GetLinkListLock();

class CLinkListObserver final : public IDataItemObserver {
public:
    // Created with a reference count of 1, which the list holds.
    CLinkListObserver(CLinkListCtrl* owner, ELinkListObserverRole role);

    int32_t AddRef() override;
    int32_t Release() override;
    // Always stays registered: a forwarder without a list just drops the change.
    bool OnDataItemChanged(CBaseDataItem* item, int code) override;
    // No change reaches the list after this returns.
    void Detach();

private:
    ~CLinkListObserver() override = default;

    std::atomic<int32_t> m_references{1};
    CLinkListCtrl* m_owner; // guarded by the list lock
    const ELinkListObserverRole m_role;
};

} // namespace tollaven
