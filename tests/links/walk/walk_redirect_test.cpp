// Redirects to another server in a walk through nginx on loopback: each becomes the Redirected
// node's child, a chain of them ends where one request's redirects end, and a redirect to a local
// file never gets the walk to read it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/base/result_code.h"
#include "core/url/link_type.h"
#include "links/base/link_status.h"
#include "net/http/http_session.h"
#include "tests/links/support/walk_test_support.h"
#include "tests/peers/nginx_peer.h"

namespace tollaven {
namespace {

using testing::CNginxPeer;

class WalkRedirectTest : public testing::CWalkFixture {
protected:
    // The start node and every node below it through first children.
    std::vector<CLinkItem*> Chain() {
        std::vector<CLinkItem*> chain;
        for (CLinkItem* node = StartItem(); node != nullptr;
             node = static_cast<CLinkItem*>(node->GetChild(0, false)))
            chain.push_back(node);
        return chain;
    }
};

// "localhost" and "127.0.0.1" are two servers to the walk, so every hop below leaves its server
// and becomes a node of its own. "/a/xxx" and "/b/xxx" send the walk to the other name with one
// 'x' less, down to the page "/a/" or "/b/"; "/p/..." and "/q/..." send it back and forth for
// ever, to a longer address each time.
constexpr const char* kHops =
    "location ~ ^/a/x(x*)$ { return 302 http://localhost:$server_port/b/$1; }\n"
    "location ~ ^/b/x(x*)$ { return 302 http://127.0.0.1:$server_port/a/$1; }\n"
    "location ~ ^/p/(.*)$ { return 302 http://localhost:$server_port/q/$1x; }\n"
    "location ~ ^/q/(.*)$ { return 302 http://127.0.0.1:$server_port/p/$1x; }\n";

TEST_F(WalkRedirectTest, AChainOfRedirectsEndsAtTheRedirectLimit) {
    CNginxPeer nginx;
    if (!CNginxPeer::IsInstalled())
        TOLLAVEN_MISSING_PEER("nginx");
    ASSERT_TRUE(nginx.Start(kHops)) << nginx.GetError();
    nginx.WriteFile("a/index.html", "<html>a</html>");
    nginx.WriteFile("b/index.html", "<html>b</html>");
    constexpr int kLimit = CHttpSession::kMaxRedirects;
    struct {
        const char* name;
        std::string path;
        int32_t lastStatus; // of the node after the Redirected ones
        int32_t lastError;
    } const cases[] = {
        {"as many hops as one request follows", "/a/" + std::string(kLimit, 'x'), kLinkStatusParsed,
         0},
        {"one hop more", "/a/" + std::string(kLimit + 1, 'x'), kLinkStatusBroken,
         kResultTooManyRedirects},
        {"two servers sending the walk to each other", "/p/", kLinkStatusBroken,
         kResultTooManyRedirects},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_project->Clear();
        CSiteItem* site = MakeSite(nginx.Url(c.path), kDownloadKindSite);
        site->SetInt(kSiteRecursion, 1);
        ASSERT_EQ(Walk(site), kWalkDone);
        const std::vector<CLinkItem*> chain = Chain();
        ASSERT_EQ(chain.size(), static_cast<size_t>(kLimit + 1));
        for (int i = 0; i < kLimit; ++i) {
            SCOPED_TRACE(chain[i]->GetUrl());
            EXPECT_EQ(GetLinkStatusName(chain[i]->GetStatus()),
                      GetLinkStatusName(kLinkStatusRedirected));
            EXPECT_EQ(chain[i]->GetLevel(), i);
        }
        EXPECT_EQ(GetLinkStatusName(chain.back()->GetStatus()), GetLinkStatusName(c.lastStatus));
        EXPECT_EQ(chain.back()->GetError(), c.lastError);
    }
}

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
