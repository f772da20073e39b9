/*
 * Decides whether a view shows a node by a series of tests, the first decisive one winning:
 * duplicates, then the mode of the node's type group, then the masks. The fields are read under
 * one hold of the item lock, so they belong together.
 */
#include "links/tree/link_view_filter.h"

#include "core/url/link_type.h"
#include "links/site/link_filter.h"
#include "links/tree/link_item.h"
#include "platform/kernel/critical_section.h"

namespace tollaven {

CLinkViewFilter::CLinkViewFilter() {
    m_modes.fill(kLinkViewByMasks);
    m_masks.fill(kLinkFilterAllBits);
}

ELinkViewGroup CLinkViewFilter::GetTypeGroup(int32_t type) {
    switch (type) {
    case kLinkTypeUnknown:
        return kLinkViewGroupUnknown;
    case kLinkTypeFtpList:
    case kLinkTypeLocalFolder:
    case kLinkTypeHttpRedirect:
    case kLinkTypeVirtualFolder:
        return kLinkViewGroupFolder;
    case kLinkTypeHtml:
    case kLinkTypeUrlList:
    case kLinkTypeForm:
    case kLinkTypeGenericUrl:
        return kLinkViewGroupPage;
    // Values outside the known types land here as well.
    default:
        return kLinkViewGroupOther;
    }
}

bool CLinkViewFilter::Accept(const CLinkItem& item) const {
    CScopedLock lock(GetDataItemLock());
    if (m_hideDuplicates && item.GetOccurrence() != 1)
        return false;
    const int32_t type = item.GetType();
    const ELinkViewMode mode = m_modes[GetTypeGroup(type)];
    // A group that is shown or hidden outright never reaches the masks, so a broken child does not
    // bring back a node of a hidden group.
    if (mode == kLinkViewShow || mode == kLinkViewHide)
        return mode == kLinkViewShow;
    // Broken children stand in for the status bit alone; the other four masks must still pass.
    const bool statusPasses = HasMaskBit(m_masks[kLinkViewMaskStatus], item.GetStatus()) ||
                              (m_showBrokenParents && item.GetBrokenChildren() > 0);
    return statusPasses && HasMaskBit(m_masks[kLinkViewMaskType], type) &&
           HasMaskBit(m_masks[kLinkViewMaskKind], item.GetLinkKind()) &&
           HasMaskBit(m_masks[kLinkViewMaskCategory], item.GetCategory()) &&
           HasMaskBit(m_masks[kLinkViewMaskProtocol], item.GetProtocol());
}

} // namespace tollaven
