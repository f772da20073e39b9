// The node that a redirect to another server becomes.
#include "links/walk/redirect_target.h"

#include "core/files/local_path.h"
#include "core/url/url_resolve.h"
#include "links/extract/link_collector.h"
#include "links/remote/remote_link_item.h"
#include "links/site/site_item.h"
#include "links/tree/link_item.h"

namespace tollaven {
namespace {

// What the job makes of a redirect's remote target: fetched as the job fetches, or another
// site's address.
void SetTargetState(CLinkItem& child, const CSiteItem* site, int32_t redirectedCategory) {
    child.SetCategory(redirectedCategory == kLinkCategoryOtherSite ||
                              redirectedCategory == kLinkCategoryExternal
                          ? kLinkCategoryExternal
                          : kLinkCategoryOtherSite);
    const int32_t kind = site != nullptr ? site->GetIntOption(kSiteDownloadKind) : 0;
    if (kind == kDownloadKindFile || kind == kDownloadKindPage || kind == kDownloadKindSite) {
        child.ChangeFlags(kLinkItemFullDownload, 0);
        child.SetStatus(kLinkStatusWaiting);
    } else {
        child.ChangeFlags(kLinkItemInfoOnly, 0);
        const bool follow = site != nullptr && site->GetFilter().GetFollowExternal();
        child.SetStatus(follow ? kLinkStatusWaiting : kLinkStatusExternal);
    }
}

} // namespace

CRemoteLinkItem* MakeRedirectTarget(CLinkItem& node, const std::string& location,
                                    ILinkProject* project) {
    const std::string base = node.GetUrl();
    std::string target = ResolveUrl(base, location, false);
    if (target.empty())
        target = location;

    CSiteItem* site = node.GetSiteItem();
    CRemoteLinkItem* child = CRemoteLinkItem::Create(site, false, project);
    child->SetUri(location);
    child->SetReferrer(base);
    child->SetLevel(node.GetLevel() + 1, node.GetSiteLevel() + 1);
    // A remote server no more gets the walk to read a local file than a remote page does.
    if (IsLocalPathString(target)) {
        CLinkCollector::RefuseLocalLink(child, location);
        return child;
    }
    child->SetName(target);
    child->SetUrl(target);
    SetTargetState(*child, site, node.GetCategory());
    // A server may name any address: one the walk does not fetch over the network (a mail
    // address, a scheme it does not speak) is shown, never fetched.
    const int32_t protocol = child->GetProtocol();
    if (protocol != kLinkProtocolHttp && protocol != kLinkProtocolHttps &&
        protocol != kLinkProtocolFtp)
        child->SetStatus(kLinkStatusNotSupported);
    return child;
}

} // namespace tollaven
