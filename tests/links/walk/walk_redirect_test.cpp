// Redirects to another server in a walk through nginx on loopback: a redirect to a local file
// never gets the walk to read it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/url/link_type.h"
#include "links/base/link_status.h"
#include "tests/links/support/walk_test_support.h"
#include "tests/peers/nginx_peer.h"

namespace tollaven {
namespace {

using testing::CNginxPeer;

class WalkRedirectTest : public testing::CWalkFixture {};

TEST_F(WalkRedirectTest, ARedirectToALocalFileIsNotFollowed) {
    CNginxPeer nginx;
    if (!CNginxPeer::IsInstalled())
        TOLLAVEN_MISSING_PEER("nginx");
    // A page of the user's with links of its own, which the walk must not read.
    const std::string local = (m_folder / "secret.html").string();
    std::ofstream(local) << "<a href=\"other.html\">other</a><img src=\"x.png\">";
    const std::vector<std::string> locations = {"file://" + local, "FILE://" + local};
    std::string config;
    for (size_t i = 0; i < locations.size(); ++i)
        config += "location = /to" + std::to_string(i) + " { return 302 " + locations[i] + "; }\n";
    ASSERT_TRUE(nginx.Start(config)) << nginx.GetError();
    for (size_t i = 0; i < locations.size(); ++i) {
        SCOPED_TRACE(locations[i]);
        m_project->Clear();
        ASSERT_EQ(Walk(MakeSite(nginx.Url("/to" + std::to_string(i)), kDownloadKindSite)),
                  kWalkDone);
        CLinkItem* start = StartItem();
        ASSERT_NE(start, nullptr);
        EXPECT_EQ(GetLinkStatusName(start->GetStatus()), GetLinkStatusName(kLinkStatusRedirected));
        ASSERT_EQ(start->GetChildCount(), 1);
        const auto* target = static_cast<CLinkItem*>(start->GetChild(0, false));
        EXPECT_EQ(GetLinkStatusName(target->GetStatus()),
                  GetLinkStatusName(kLinkStatusNotSupported));
        EXPECT_EQ(target->GetCategory(), kLinkCategoryUnsupported);
        EXPECT_EQ(target->GetName(), locations[i]);
        EXPECT_EQ(target->GetLocalPath(), "");
        EXPECT_EQ(target->GetChildCount(), 0);
    }
}

} // namespace
} // namespace tollaven
