// The node that a redirect to another server becomes.
#include "links/walk/redirect_target.h"

#include "core/url/url_resolve.h"
#include "links/remote/remote_link_item.h"
#include "links/site/site_item.h"
#include "links/tree/link_item.h"

namespace tollaven {

CRemoteLinkItem* MakeRedirectTarget(CLinkItem& node, const std::string& location,
                                    ILinkProject* project) {
    const std::string base = node.GetUrl();
    std::string target = ResolveUrl(base, location, false);
    if (target.empty())
        target = location;

    CSiteItem* site = node.GetSiteItem();
    CRemoteLinkItem* child = CRemoteLinkItem::Create(site, false, project);
    child->SetUri(location);
    child->SetName(target);
    child->SetUrl(target);
    child->SetReferrer(base);
    child->SetLevel(node.GetLevel() + 1, node.GetSiteLevel() + 1);
    const int32_t category = node.GetCategory();
    child->SetCategory(category == kLinkCategoryOtherSite || category == kLinkCategoryExternal
                           ? kLinkCategoryExternal
                           : kLinkCategoryOtherSite);
    const int32_t kind = site != nullptr ? site->GetIntOption(kSiteDownloadKind) : 0;
    if (kind == kDownloadKindFile || kind == kDownloadKindPage || kind == kDownloadKindSite) {
        child->ChangeFlags(kLinkItemFullDownload, 0);
        child->SetStatus(kLinkStatusWaiting);
    } else {
        child->ChangeFlags(kLinkItemInfoOnly, 0);
        const bool follow = site != nullptr && site->GetFilter().GetFollowExternal();
        child->SetStatus(follow ? kLinkStatusWaiting : kLinkStatusExternal);
    }
    // A server may name any address: one the walk does not fetch over the network (a local
    // file, a mail address) is shown, never fetched, so that no server sends the walk into the
    // user's own files.
    const int32_t protocol = child->GetProtocol();
    if (protocol != kLinkProtocolHttp && protocol != kLinkProtocolHttps &&
        protocol != kLinkProtocolFtp)
        child->SetStatus(kLinkStatusNotSupported);
    return child;
}

} // namespace tollaven
