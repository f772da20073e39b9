/*
 * Maps a link's status to a pale row colour, with broken children taking precedence over the
 * status itself. The item overload reads the node and passes its values to the plain one.
 */
#include "ui/links/link_status_color.h"

#include "core/items/data_item.h"
#include "links/tree/link_item.h"

namespace tollaven {

uint32_t GetLinkStatusColor(int32_t status, bool hasBrokenChildren) {
    if (hasBrokenChildren) {
        return 0x00DCFAFA;
    }
    switch (status) {
    case kLinkStatusUnknown:
        return 0x00DCDCFA;
    case kLinkStatusWaiting:
    case kLinkStatusProcessing:
    case kLinkStatusParsing:
        return 0x00E6FAE6;
    case kLinkStatusBroken:
        // The low byte is red, so this is a light red and the redirect colour below a light blue.
        return 0x00C8C8FF;
    case kLinkStatusRedirected:
        return 0x00FFC8C8;
    case kLinkStatusNotSupported:
    case kLinkStatusOffline:
        return 0x00F0FAFA;
    case kLinkStatusFiltered:
        return 0x00F5F0F0;
    case kLinkStatusStopped:
        return 0x00F0D2FF;
    case kLinkStatusMaxRecursion:
        return 0x00EBEBEB;
    case kLinkStatusExternal:
        return 0x00F0F0F5;
    default:
        return kNoStatusColor;
    }
}

// One lock covers both reads, so status and broken count belong together.
uint32_t GetLinkStatusColor(const CLinkItem& item) {
    CScopedLock lock(GetDataItemLock());
    return GetLinkStatusColor(item.GetStatus(), item.GetBrokenChildren() > 0);
}

} // namespace tollaven
