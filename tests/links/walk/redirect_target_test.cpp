// The node a redirect to another server becomes: the target resolved against the redirected
// node, one level deeper, waiting to be fetched only where the walk fetches over the network.

#include <gtest/gtest.h>

#include <string>

#include "links/base/link_status.h"
#include "links/remote/remote_link_item.h"
#include "links/site/site_item.h"
#include "links/tree/link_item.h"
#include "links/walk/redirect_target.h"

namespace tollaven {
namespace {

TEST(RedirectTargetTest, OnlyNetworkAddressesWaitToBeFetched) {
    const struct {
        const char* location;
        const char* url;
        int32_t status;
        int32_t category;
    } cases[] = {
        {"http://other.test/x.html", "http://other.test/x.html", kLinkStatusWaiting,
         kLinkCategoryOtherSite},
        {"https://other.test/", "https://other.test/", kLinkStatusWaiting, kLinkCategoryOtherSite},
        {"ftp://files.test/a.bin", "ftp://files.test/a.bin", kLinkStatusWaiting,
         kLinkCategoryOtherSite},
        // A hostile server must not send the walk into the user's own files: a local target is
        // refused as a local link on a remote page is.
        {"file:///etc/passwd", nullptr, kLinkStatusNotSupported, kLinkCategoryUnsupported},
        {"mailto:someone@example.test", nullptr, kLinkStatusNotSupported, kLinkCategoryOtherSite},
    };
    CSiteItem* site = new CSiteItem("http://example.test/dir/page.html");
    site->SetInt(kSiteDownloadKind, kDownloadKindSite);
    CRemoteLinkItem* page = CRemoteLinkItem::Create(site, false, nullptr);
    page->SetUrl("http://example.test/dir/page.html");
    page->SetLevel(1, 1);
    page->SetCategory(kLinkCategorySameSite);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.location);
        CRemoteLinkItem* child = MakeRedirectTarget(*page, c.location, nullptr);
        EXPECT_EQ(child->GetStatus(), c.status);
        if (c.url != nullptr) {
            EXPECT_EQ(child->GetUrl(), c.url);
        }
        EXPECT_EQ(child->GetLevel(), 2);
        EXPECT_EQ(child->GetCategory(), c.category);
        child->Release();
    }
    page->Release();
    site->Release();
}

} // namespace
} // namespace tollaven
