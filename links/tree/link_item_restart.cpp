// Which ended nodes a restarted walk takes up again.
#include <algorithm>
#include <initializer_list>

#include "links/site/link_filter.h"
#include "links/site/site_item.h"
#include "links/tree/link_item.h"

namespace tollaven {
namespace {

bool AcceptOnRestart(const CLinkItem& item, std::initializer_list<int32_t> statuses) {
    CScopedLock lock(GetDataItemLock());
    if (item.GetCategory() == kLinkCategoryExternal)
        return false;
    const bool ended =
        std::find(statuses.begin(), statuses.end(), item.GetStatus()) != statuses.end();
    // Without a site item there is no walk filter to ask.
    const CSiteItem* site = item.GetSiteItem();
    return ended && site != nullptr && site->GetFilter().Accept(item);
}

} // namespace

bool CLinkItem::AcceptOnRestartStopped() const {
    return AcceptOnRestart(*this, {kLinkStatusStopped, kLinkStatusMaxRecursion});
}

bool CLinkItem::AcceptOnRestartExternal() const {
    return AcceptOnRestart(*this, {kLinkStatusStopped, kLinkStatusExternal});
}

} // namespace tollaven
