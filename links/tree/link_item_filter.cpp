// The walk filter's tests of a tree node: each reads the node's facts (GetFilterFactsLocked) and
// hands them to the filter's own tests. They live with the node rather than with the filter,
// which belongs to the site item and knows nothing of nodes.
#include "links/site/link_filter.h"
#include "links/tree/link_item.h"
#include "platform/kernel/critical_section.h"

namespace tollaven {

bool CLinkFilter::Accept(const CLinkItem& item) const {
    // One hold of the lock, so that the four tests see the same node.
    CScopedLock lock(GetDataItemLock());
    return Accept(item.GetFilterFactsLocked());
}

bool CLinkFilter::AcceptNew(const CLinkItem& item) const {
    return Accept(item.GetFilterFactsLocked());
}

bool CLinkFilter::AcceptProtocol(const CLinkItem& item) const {
    CScopedLock lock(GetDataItemLock());
    return AcceptsProtocol(item.GetFilterFactsLocked());
}

bool CLinkFilter::AcceptLinkKind(const CLinkItem& item) const {
    return HasMaskBit(m_kindMask, item.GetLinkKind());
}

bool CLinkFilter::AcceptType(const CLinkItem& item) const {
    return HasMaskBit(m_typeMask, item.GetType());
}

bool CLinkFilter::AcceptAddress(const CLinkItem& item) const {
    CScopedLock lock(GetDataItemLock());
    return AcceptsAddress(item.GetFilterFactsLocked());
}

} // namespace tollaven
