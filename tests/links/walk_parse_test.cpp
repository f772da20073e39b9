// The parse of a fetched page as the parse threads run it: a stop that comes while the page is
// being read or parsed is kept, and none of the page's links join the tree.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "links/link_item.h"
#include "links/walk_project.h"
#include "tests/links/walk_test_support.h"

namespace tollaven {
namespace {

using testing::WaitUntil;

class WalkParseTest : public testing::CWalkFixture {};

// The page is a pipe, so the parse waits in its read until the test has stopped the node (or
// not) and writes the page.
TEST_F(WalkParseTest, AStopDuringTheReadEndsThePageWithoutItsLinks) {
    const struct {
        const char* name;
        bool stop;
        int32_t status;
        int32_t children;
    } cases[] = {
        {"kept", false, kLinkStatusParsed, 2},
        {"stopped", true, kLinkStatusStopped, 0},
    };
    // Parses ask the walk's stop too, which is up until a walk has run: one walk of an address
    // that answers nothing, then none while the test drives the parses itself.
    Walk(MakeSite("http://127.0.0.1:9/nothing.html", kDownloadKindSite));
    m_project->HoldWake(true);
    for (const auto& c : cases) {
        const std::string pipe = (m_folder / (std::string(c.name) + ".html")).string();
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
        CSiteItem* site =
            MakeSite("http://127.0.0.1:9/" + std::string(c.name) + ".html", kDownloadKindSite);
        site->SetInt(kSiteRecursion, 5);
        ASSERT_EQ(m_project->AddSite(site, false), 1);
        CLinkItem* page = StartItem();
        ASSERT_NE(page, nullptr);
        page->SetLocalPath(pipe);
        page->SetType(kLinkTypeHtml);
        page->SetStatus(kLinkStatusDownloaded);

        std::thread parse([&] { m_project->ParseContent(page); });
        EXPECT_TRUE(WaitUntil([&] { return page->GetStatus() == kLinkStatusParsing; }));
        if (c.stop)
            page->SetStatus(kLinkStatusStopped);
        const int out = ::open(pipe.c_str(), O_WRONLY);
        const std::string text = R"(<a href="x.html">x</a> <a href="y.html">y</a>)";
        EXPECT_EQ(::write(out, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        ::close(out);
        parse.join();
        EXPECT_EQ(page->GetStatus(), c.status) << c.name;
        EXPECT_EQ(page->GetChildCount(), c.children) << c.name;
    }
}

} // namespace
} // namespace tollaven
